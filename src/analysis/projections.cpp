/*
 * Stores a four-index array of projections either as plain doubles or as packed rows of codes, and
 * converts between the two. In the packed form `rows` holds one entry per state, either `zero_row`
 * or the place of its bytes within `pages`. Writing goes through set_state to set_state_packed,
 * which appends to the last page. Reading goes through unpack_row, which must walk a row from its
 * start because groups vary in length. The flat pair turns the pages into one run of bytes and
 * back, checking rows on the way in.
 */
#include <algorithm>
#include <cstring>

#include "analysis/big_array.hpp"
#include "analysis/energy.hpp"
#include "analysis/packed_rows.hpp"
#include "common/error.hpp"

namespace orvalis {

// A packed row: the n2 groups of n3 codes of a state (one per ion, or per grid point of a
// density), each written as packed_rows.hpp describes.
namespace {

// Reads the packed row of `groups` x `width` codes at `p` (not beyond `end`), calling
// put(c, code) for each code that is not 0; gives the end of the row, or nullptr when it does
// not read within the bytes.
template <class Put>
const std::uint8_t* unpack_row(const std::uint8_t* p, const std::uint8_t* end, std::size_t groups,
                               std::size_t width, Put put) {
    // A failed group makes `p` null and ends the loop, by which time `put` may already have been
    // called for earlier groups.
    for (std::size_t g = 0; g < groups && p; ++g)
        p = packed::unpack(p, end, width,
                           [&](std::size_t c, std::int32_t v) { put(g * width + c, v); });
    return p;
}

// Passed to unpack_row when just the end of a row is wanted.
void no_code(std::size_t, std::int32_t) {}

}  // namespace

Projections Projections::packed(std::size_t a, std::size_t b, std::size_t c, std::size_t d) {
    Projections p;
    p.n0 = a;
    p.n1 = b;
    p.n2 = c;
    p.n3 = d;
    // States start out as all zero and take no page room until they are set.
    p.rows.assign(a * b, zero_row);
    return p;
}

void Projections::set_state(std::size_t s, const std::int32_t* codes) {
    thread_local std::vector<std::uint8_t> buffer;
    // Sized for the longest packing of all n2 groups, so pack can write without checking for room.
    // The buffer is kept per thread to avoid an allocation per state.
    buffer.resize(n2 * packed::largest(n3));
    std::uint8_t* out = buffer.data();
    bool nonzero = false;
    for (std::size_t g = 0; g < n2; ++g) {
        std::uint8_t* end = packed::pack(codes + g * n3, n3, out);
        nonzero = nonzero || packed::any_nonzero(n3, static_cast<std::size_t>(end - out));
        out = end;
    }
    set_state_packed(s, buffer.data(), static_cast<std::size_t>(out - buffer.data()), nonzero);
}

void Projections::set_state_packed(std::size_t s, const std::uint8_t* bytes, std::size_t length,
                                   bool nonzero) {
    // Zero states are marked by their entry alone. Setting a state again just redirects its entry;
    // bytes stored for it earlier stay in their page.
    if (!nonzero) {
        rows[s] = zero_row;
        return;
    }
    // A page is not grown beyond its capacity: a row that does not fit starts a new page, so a row
    // lies whole within one page and stored bytes do not move. For example, 3,200,000 numbers give
    // pages of 100,000 bytes.
    if (pages.empty() || pages.back().capacity() - pages.back().size() < length) {
        // Pages of about a 32nd of the numbers' count in bytes (a small store wastes little
        // room), 64 KB to a huge page of 2 MB; a smaller one is mapped at once.
        const std::size_t room =
            std::max(length, std::clamp(size() / 32, std::size_t{64} << 10, huge_page_bytes));
        Page& page = pages.emplace_back();
        page.reserve(room);
        if (room < huge_page_bytes) map_now(page.data(), page.data() + room);
    }
    Page& page = pages.back();
    const std::size_t at = page.size();
    page.insert(page.end(), bytes, bytes + length);
    // The page index goes in the upper 32 bits and the offset in the lower 32: offset 100 of page
    // 2 is stored as 2 * 2^32 + 100.
    rows[s] = (static_cast<std::uint64_t>(pages.size() - 1) << 32) | at;
}

void Projections::state(std::size_t s, double* out) const {
    const std::size_t r = row();
    if (!is_packed()) {
        std::copy_n(doubles.data() + s * r, r, out);
        return;
    }
    // Unpacking reports nonzero codes alone, so the zeros have to be in place first.
    std::fill_n(out, r, 0.0);
    const std::uint64_t at = rows[s];
    if (at == zero_row) return;
    const Page& page = pages[at >> 32];
    unpack_row(page.data() + (at & 0xFFFFFFFFu), page.data() + page.size(), n2, n3,
               [out](std::size_t c, std::int32_t v) { out[c] = decode(v); });
}

// In packed form one number costs the reading of its whole row; loops over a state do better with
// state().
double Projections::operator()(std::size_t i, std::size_t j, std::size_t k, std::size_t l) const {
    // The last index runs fastest: in a 4 x 5 x 2 x 9 array, (1, 2, 0, 3) is at ((1 * 5 + 2) * 2 +
    // 0) * 9 + 3 = 129.
    if (!is_packed()) return doubles[((i * n1 + j) * n2 + k) * n3 + l];
    const std::uint64_t at = rows[i * n1 + j];
    double v = 0.0;
    if (at == zero_row) return v;
    const Page& page = pages[at >> 32];
    const std::size_t want = k * n3 + l;
    unpack_row(page.data() + (at & 0xFFFFFFFFu), page.data() + page.size(), n2, n3,
               [&](std::size_t c, std::int32_t code) {
                   if (c == want) v = decode(code);
               });
    return v;
}

std::vector<double> Projections::values() const {
    if (!is_packed()) return doubles;
    std::vector<double> out(size());
    for (std::size_t s = 0; s < states(); ++s) state(s, out.data() + s * row());
    return out;
}

void Projections::to_doubles() {
    if (!is_packed()) return;
    std::vector<double> d;
    zero_fill(d, size());
    // state() still reads the packed rows here, so they are released after the last one is
    // decoded, and both forms are in memory for a while.
    for (std::size_t s = 0; s < states(); ++s) state(s, d.data() + s * row());
    doubles = std::move(d);
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<std::uint64_t>().swap(rows);
    std::vector<Page>().swap(pages);
}

// `keep` lists indices below n1, in the order wanted; repeats are copied again. With n1 = 6 and
// keep = {4, 0}, new row 2 * 2 + 0 = 4 is old row 2 * 6 + 4 = 16.
Projections Projections::kpoints(const std::vector<std::size_t>& keep) const {
    const std::size_t r = row(), n = keep.size();
    if (!is_packed()) {
        Projections out(n0, n, n2, n3);
        for (std::size_t b = 0; b < n0; ++b)
            for (std::size_t k = 0; k < n; ++k)
                std::copy_n(doubles.begin() + static_cast<std::ptrdiff_t>((b * n1 + keep[k]) * r),
                            r, out.doubles.begin() + static_cast<std::ptrdiff_t>((b * n + k) * r));
        return out;
    }
    // The rows' bytes copied as they are: their ends found by reading them.
    Projections out = packed(n0, n, n2, n3);
    for (std::size_t b = 0; b < n0; ++b)
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint64_t at = rows[b * n1 + keep[k]];
            if (at == zero_row) continue;
            const Page& page = pages[at >> 32];
            const std::uint8_t* start = page.data() + (at & 0xFFFFFFFFu);
            const std::uint8_t* end = unpack_row(start, page.data() + page.size(), n2, n3, no_code);
            out.set_state_packed(b * n + k, start, static_cast<std::size_t>(end - start), true);
        }
    return out;
}

// Bands are the outermost index, so appending them is plain concatenation. Both sides must agree
// in n1, n2 and n3.
void Projections::append_bands(Projections&& more) {
    if (more.empty()) return;
    if (empty()) {
        *this = std::move(more);
        return;
    }
    if (is_packed() != more.is_packed()) {
        to_doubles();
        more.to_doubles();
    }
    if (is_packed()) {
        // Taken before any page is added: with 3 pages here, page 1 of `more` becomes page 4.
        // `zero_row` is left unshifted, as it is a mark and not a place.
        const std::uint64_t shift = static_cast<std::uint64_t>(pages.size()) << 32;
        for (std::uint64_t at : more.rows) rows.push_back(at == zero_row ? at : at + shift);
        for (auto& page : more.pages) pages.push_back(std::move(page));
    } else {
        doubles.insert(doubles.end(), more.doubles.begin(), more.doubles.end());
    }
    n0 += more.n0;
}

std::size_t Projections::memory() const {
    std::size_t bytes = doubles.size() * sizeof(double) + rows.size() * sizeof(std::uint64_t);
    for (const auto& page : pages) bytes += page.size();
    return bytes;
}

// An entry becomes the start of its page in the joined bytes plus its offset: after a first page
// of 100 bytes, offset 8 of page 1 becomes 108.
void Projections::flat(std::vector<std::uint64_t>& starts, std::vector<std::uint8_t>& bytes) const {
    starts.assign(rows.size(), zero_row);
    bytes.clear();
    std::vector<std::uint64_t> page_start(pages.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
        page_start[p] = bytes.size();
        bytes.insert(bytes.end(), pages[p].begin(), pages[p].end());
    }
    for (std::size_t s = 0; s < rows.size(); ++s)
        if (rows[s] != zero_row) starts[s] = page_start[rows[s] >> 32] + (rows[s] & 0xFFFFFFFFu);
}

Projections Projections::from_flat(std::size_t a, std::size_t b, std::size_t c, std::size_t d,
                                   const std::vector<std::uint64_t>& starts,
                                   const std::vector<std::uint8_t>& bytes) {
    std::size_t states = 0, row = 0, all = 0;
    // The products are checked for overflow before they size anything, so wrapped dimensions
    // cannot match a short `starts`.
    if (__builtin_mul_overflow(a, b, &states) || __builtin_mul_overflow(c, d, &row) ||
        __builtin_mul_overflow(states, row, &all) || starts.size() != states)
        throw Error("packed projections of " + std::to_string(a) + " x " + std::to_string(b) +
                    " states hold " + std::to_string(starts.size()) + " rows");
    Projections p = packed(a, b, c, d);
    for (std::size_t s = 0; s < states; ++s) {
        if (starts[s] == zero_row || row == 0) continue;
        // Each row read through once (its bytes within the copy, every group's bits at least
        // there), then copied as it is.
        const bool within =
            starts[s] < bytes.size() && c * packed::bitmap_bytes(d) <= bytes.size() - starts[s];
        // The start is compared with the size first, so the subtraction in the room test cannot
        // wrap below zero.
        const std::uint8_t* start = within ? bytes.data() + starts[s] : nullptr;
        const std::uint8_t* end =
            within ? unpack_row(start, bytes.data() + bytes.size(), c, d, no_code) : nullptr;
        if (!end)
            throw Error("packed projections: row " + std::to_string(s + 1) + " does not read as " +
                        std::to_string(row) + " numbers");
        p.set_state_packed(s, start, static_cast<std::size_t>(end - start), true);
    }
    return p;
}

}  // namespace orvalis
