#pragma once
// One PROCAR file as read: k-points, and per band and k-point the energy, occupation and
// projections on ions, orbital columns and species.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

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

// Bands x k-points x ions x orbital columns: the projection of every state on every ion and
// lm column, as the files give them, kept only when a reader is asked for them.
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
    Array4 projections;              // Nb x Nk x Ni x No when the reader kept them, else empty
    std::vector<double> energy_DOS;  // DOS record: energy grid
    std::vector<double> totDOS_DOS;  // DOS record: total DOS histogram

    // Numbers of bands, k-points, ions and orbital columns of the file.
    std::size_t nb() const { return energy.n0; }
    std::size_t nk() const { return energy.n1; }
    std::size_t ni() const { return DOS_elements.n2; }
    std::size_t no() const { return DOS_orbitals.n2; }
};

}  // namespace orvalis
