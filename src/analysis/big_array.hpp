#pragma once
// Zeroed arrays for the records of large files. A record of a file of hundreds of megabytes
// holds tens of megabytes, and on a virtual machine faulting fresh memory in 4 KB at a time costs
// as much as reading the file: the kernel is asked for huge pages and to map the pages in one
// call before they are first written. Either request may be refused; the array is the same.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/energy.hpp"

namespace orvalis {

// `v` holding `n` zeros.
void zero_fill(std::vector<double>& v, std::size_t n);
// The memory [begin, end) mapped at once, in huge pages where they fit, before it is first
// written.
void map_now(const void* begin, const void* end);

Array2 zero_array(std::size_t a, std::size_t b);
Array3 zero_array(std::size_t a, std::size_t b, std::size_t c);
Array4 zero_array(std::size_t a, std::size_t b, std::size_t c, std::size_t d);

}  // namespace orvalis
