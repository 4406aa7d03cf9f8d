#pragma once
// One PROCAR file as read: k-points, and per band and k-point the energy, occupation and
// projections on ions, orbital columns and species.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "analysis/large_allocator.hpp"

namespace orvalis {

// Dense row-major arrays, band index first, then k-point, then ion/orbital/species.
struct Array2 {
    std::size_t n0 = 0, n1 = 0;
    std::vector<double> data;
    Array2() = default;
    Array2(std::size_t a, std::size_t b) : n0(a), n1(b), data(a * b, 0.0) {}
    double& operator()(std::size_t i, std::size_t j) { return data[i * n1 + j]; }
    double operator()(std::size_t i, std::size_t j) const { return data[i * n1 + j]; }
};

struct Array3 {
    std::size_t n0 = 0, n1 = 0, n2 = 0;
    std::vector<double> data;
    Array3() = default;
    Array3(std::size_t a, std::size_t b, std::size_t c)
        : n0(a), n1(b), n2(c), data(a * b * c, 0.0) {}
    double& operator()(std::size_t i, std::size_t j, std::size_t k) {
        return data[(i * n1 + j) * n2 + k];
    }
    double operator()(std::size_t i, std::size_t j, std::size_t k) const {
        return data[(i * n1 + j) * n2 + k];
    }
};

// Bands x k-points x ions x orbital columns of doubles.
struct Array4 {
    std::size_t n0 = 0, n1 = 0, n2 = 0, n3 = 0;
    std::vector<double> data;
    Array4() = default;
    Array4(std::size_t a, std::size_t b, std::size_t c, std::size_t d)
        : n0(a), n1(b), n2(c), n3(d), data(a * b * c * d, 0.0) {}
    double& operator()(std::size_t i, std::size_t j, std::size_t k, std::size_t l) {
        return data[((i * n1 + j) * n2 + k) * n3 + l];
    }
    double operator()(std::size_t i, std::size_t j, std::size_t k, std::size_t l) const {
        return data[((i * n1 + j) * n2 + k) * n3 + l];
    }
};

// Bands x k-points x ions x orbital columns: the projection of every state on every ion and
// lm column, as the files give them, kept only when a reader is asked for them. VASP writes
// them with four decimals ("0.0123"), most of them "0.0000" or small; a store of such numbers
// is `packed`: each state's row (its ions' columns, n2 x n3 numbers) is held as whole numbers
// of ten-thousandths, written short per ion (a bit per number that is not 0, then one byte for
// most numbers, two or five for others; packed_rows.hpp), often about a byte a number. A number
// comes back as i / 10000, the double nearest to the decimal text: the very number a reader of the
// text gets, so nothing is lost. A store holding any other number (more decimals) holds doubles, as
// the PROCAR readers' stores do. States are numbered band * n1 + k-point.
struct Projections {
    std::size_t n0 = 0, n1 = 0, n2 = 0, n3 = 0;
    std::vector<double> doubles;  // the numbers, when the store is not packed
    // Packed: where the row of each state starts, (page << 32) | byte in `pages`, or
    // `zero_row` for a row of zeros; the rows themselves.
    std::vector<std::uint64_t> rows;
    using Page = std::vector<std::uint8_t, LargeAllocator<std::uint8_t>>;
    std::vector<Page> pages;
    static constexpr std::uint64_t zero_row = UINT64_MAX;
    static constexpr double unit = 10000.0;
    // -0.0 (VASP's "-0.0000"): the one code that no number of the range takes.
    static constexpr std::int32_t negative_zero = INT32_MIN;

    Projections() = default;
    // Zeros, held as doubles.
    Projections(std::size_t a, std::size_t b, std::size_t c, std::size_t d)
        : n0(a), n1(b), n2(c), n3(d), doubles(a * b * c * d, 0.0) {}
    Projections(Array4&& a)  // NOLINT(google-explicit-constructor): a store of doubles
        : n0(a.n0), n1(a.n1), n2(a.n2), n3(a.n3), doubles(std::move(a.data)) {}
    // Zeros, packed (rows are then given by set_state).
    static Projections packed(std::size_t a, std::size_t b, std::size_t c, std::size_t d);

    bool empty() const { return doubles.empty() && rows.empty(); }
    bool is_packed() const { return !rows.empty(); }
    std::size_t states() const { return n0 * n1; }
    std::size_t row() const { return n2 * n3; }  // numbers of one state
    std::size_t size() const { return n0 * n1 * n2 * n3; }

    double operator()(std::size_t i, std::size_t j, std::size_t k, std::size_t l) const;
    // For writing: a packed store is turned into doubles first.
    double& operator()(std::size_t i, std::size_t j, std::size_t k, std::size_t l) {
        if (is_packed()) [[unlikely]]
            to_doubles();
        return doubles[((i * n1 + j) * n2 + k) * n3 + l];
    }
    // The row of state `s` (row() numbers) into `out`.
    void state(std::size_t s, double* out) const;
    // A packed store: the row of state `s` from its codes (row() of them, see encode), or as
    // packed already (n2 groups of n3 codes, see packed_rows.hpp; `nonzero`: a code is not 0).
    void set_state(std::size_t s, const std::int32_t* codes);
    void set_state_packed(std::size_t s, const std::uint8_t* bytes, std::size_t length,
                          bool nonzero);
    // Every number in order, as doubles.
    std::vector<double> values() const;
    // A packed store turned into doubles (the same numbers).
    void to_doubles();
    // The states of the k-points `keep`, in that order, for every band.
    Projections kpoints(const std::vector<std::size_t>& keep) const;
    // The bands of `more` (of the same k-points, ions and columns) after these.
    void append_bands(Projections&& more);
    // Bytes the numbers take.
    std::size_t memory() const;

    // A packed store as one run of bytes and the start of each row in it (`zero_row` for a row
    // of zeros), for a copy elsewhere; and back, every row checked: Error when one does not
    // read as row() numbers within the bytes.
    void flat(std::vector<std::uint64_t>& starts, std::vector<std::uint8_t>& bytes) const;
    static Projections from_flat(std::size_t a, std::size_t b, std::size_t c, std::size_t d,
                                 const std::vector<std::uint64_t>& starts,
                                 const std::vector<std::uint8_t>& bytes);

    // `v` as ten-thousandths when i / 10000 gives back exactly `v`, with i of 32 bits.
    static bool encode(double v, std::int32_t& out) {
        if (!(v > -214748.0 && v < 214748.0)) return false;
        const double x = v * unit;
        const auto i = static_cast<std::int32_t>(x + (x < 0 ? -0.5 : 0.5));
        if (static_cast<double>(i) / unit != v) return false;
        out = i == 0 && std::signbit(v) ? negative_zero : i;
        return true;
    }
    static double decode(std::int32_t i) {
        return i == negative_zero ? -0.0 : static_cast<double>(i) / unit;
    }
};

struct Energy {
    std::string file;                          // path, for messages
    std::vector<double> kpts;                  // k-point numbers; Band: k-axis positions
    std::vector<std::array<double, 3>> coord;  // Nk x 3
    std::vector<double> weight;                // Nk
    Array2 energy;                             // Nb x Nk, eV
    Array2 occ;                                // Nb x Nk
    Array2 totDOS;                             // Nb x Nk, band total projection
    Array3 DOS_elements;                       // Nb x Nk x Ni
    Array3 DOS_orbitals;                       // Nb x Nk x No
    Array3 DOS_element_new;                    // Nb x Nk x S
    std::vector<std::string> orbital_names;    // the column header between "ion" and "tot"
    Array2 mz_total;                           // Nb x Nk, mz block's band total (non-collinear)
    Projections projections;         // Nb x Nk x Ni x No when the reader kept them, else empty
    std::vector<double> energy_DOS;  // DOS record: energy grid
    std::vector<double> totDOS_DOS;  // DOS record: total DOS histogram

    // Numbers of bands, k-points, ions and orbital columns of the file.
    std::size_t nb() const { return energy.n0; }
    std::size_t nk() const { return energy.n1; }
    std::size_t ni() const { return DOS_elements.n2; }
    std::size_t no() const { return DOS_orbitals.n2; }
};

}  // namespace orvalis
