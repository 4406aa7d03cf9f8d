#pragma once
// Memory for large buffers filled once from the front. A block of 2 MB or more comes aligned to
// 2 MB with the kernel asked for huge pages: on a virtual machine, faulting fresh memory in 4 KB
// pages costs about ten times as much as in 2 MB ones. A smaller block comes as usual.
#include <cstddef>

namespace orvalis {

inline constexpr std::size_t huge_page_bytes = std::size_t{2} << 20;

void* allocate_large(std::size_t bytes);
void free_large(void* p, std::size_t bytes);

template <class T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U>
    LargeAllocator(const LargeAllocator<U>&) {}  // NOLINT(google-explicit-constructor)
    T* allocate(std::size_t n) { return static_cast<T*>(allocate_large(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { free_large(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const LargeAllocator<U>&) const {
        return true;
    }
};

}  // namespace orvalis
