/*
 * Allocates large buffers so that their pages can be mapped in bulk, in huge pages where possible,
 * instead of one fault at a time. The zeroed arrays all go through zero_fill, which calls map_now
 * between reserving and writing; raw blocks come from allocate_large and go back through
 * free_large.
 */
#include "analysis/big_array.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "analysis/large_allocator.hpp"

namespace orvalis {

void map_now(const void* begin, const void* end) {
    constexpr std::uintptr_t page = 4096, huge = huge_page_bytes;
    const auto b = reinterpret_cast<std::uintptr_t>(begin);
    const auto e = reinterpret_cast<std::uintptr_t>(end);
    if (e - b < 16 * page) return;
    // The start rounds up and the end down, so that the request covers only huge pages lying
    // wholly inside the range.
    const auto huge_b = (b + huge - 1) & ~(huge - 1), huge_e = e & ~(huge - 1);
    if (huge_e > huge_b) ::madvise(reinterpret_cast<void*>(huge_b), huge_e - huge_b, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    const auto page_b = (b + page - 1) & ~(page - 1), page_e = e & ~(page - 1);
    if (page_e > page_b)
        ::madvise(reinterpret_cast<void*>(page_b), page_e - page_b, MADV_POPULATE_WRITE);
#endif
}

void zero_fill(std::vector<double>& v, std::size_t n) {
    // Frees the old buffer first, so that old and new never coexist and reserve has no elements to
    // move.
    std::vector<double>().swap(v);
    v.reserve(n);
    map_now(v.data(), v.data() + n);
    // Stays within the reserved capacity, so the zeros land in the pages just mapped.
    v.resize(n, 0.0);
}

void* allocate_large(std::size_t bytes) {
    if (bytes < huge_page_bytes) return ::operator new(bytes);
    const std::size_t whole = (bytes + huge_page_bytes - 1) / huge_page_bytes * huge_page_bytes;
    void* p = std::aligned_alloc(huge_page_bytes, whole);
    if (!p) throw std::bad_alloc();
    ::madvise(p, whole, MADV_HUGEPAGE);
    return p;
}

void free_large(void* p, std::size_t bytes) {
    // Must be given the size passed to allocate_large, since the size alone tells which allocator
    // the block came from.
    if (bytes < huge_page_bytes)
        ::operator delete(p);
    else
        std::free(p);
}

Array2 zero_array(std::size_t a, std::size_t b) {
    Array2 r;
    r.n0 = a;
    r.n1 = b;
    zero_fill(r.data, a * b);
    return r;
}

Array3 zero_array(std::size_t a, std::size_t b, std::size_t c) {
    Array3 r;
    r.n0 = a;
    r.n1 = b;
    r.n2 = c;
    zero_fill(r.data, a * b * c);
    return r;
}

Array4 zero_array(std::size_t a, std::size_t b, std::size_t c, std::size_t d) {
    Array4 r;
    r.n0 = a;
    r.n1 = b;
    r.n2 = c;
    r.n3 = d;
    zero_fill(r.data, a * b * c * d);
    return r;
}

}  // namespace orvalis
