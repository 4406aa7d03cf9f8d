// Whole structure files (POSCAR, CONTCAR) as K-paths from a structure read them, and the
// symmetry search on what was read.
//
// Properties checked for every input:
// - the reader returns or throws orvalis::Error naming the file; nothing else escapes;
// - a structure read has as many species as counts, ions adding up to the counts (at least
//   one), finite fractional positions, a lattice with a volume, and no two ions closer than
//   overlap_distance (checked on the nearest images of a cell whose heights allow it);
// - written again (poscar_text) it reads back with the same species, counts and positions
//   (unless ions at the overlap limit come back a rounding below it);
// - for structures of up to 24 ions, the symmetry search either refuses with orvalis::Error
//   naming the file or gives one of the 14 lattices, a listing of its path, and a standard
//   primitive cell whose species counts are the structure's divided by one whole number,
//   and which reads back (unless idealising it moved a distance of the overlap limit just below
//   it) and, with the same space group and as many ions in its primitive cell, unless
//   triclinic, is found to be the standard primitive cell.
#include <cmath>
#include <string>

#include "analysis/structure_listing.hpp"
#include "common/error.hpp"
#include "fuzz_support.hpp"
#include "kpath/crystal_systems.hpp"

using namespace orvalis;

namespace {

double height(const Mat3& a, int k) {
    const Vec3& u = a[(k + 1) % 3];
    const Vec3& v = a[(k + 2) % 3];
    const Vec3 c{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    return std::abs(cell_volume(a)) / std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = "POSCAR";
    Structure s;
    try {
        s = parse_structure(orvalis::fuzz::as_text(data, size), file);
    } catch (const Error& e) {
        FUZZ_CHECK(e.file() == file, "the message does not name the file: %s", e.what());
        return 0;
    }
    FUZZ_CHECK(s.species.size() == s.counts.size(), "%zu species, %zu counts", s.species.size(),
               s.counts.size());
    long long total = 0;
    for (int c : s.counts) total += c;
    FUZZ_CHECK(total > 0 && static_cast<std::size_t>(total) == s.ions(),
               "%lld ions counted, %zu read", total, s.ions());
    FUZZ_CHECK(std::isfinite(cell_volume(s.lattice.a)) && cell_volume(s.lattice.a) != 0,
               "a lattice without volume");
    for (const auto& x : s.positions)
        for (double v : x) FUZZ_CHECK(std::isfinite(v), "a position not finite");

    // Overlaps by brute force over the nearest images, where the cell is no thinner than the
    // overlap distance so that those images suffice.
    const bool thick = height(s.lattice.a, 0) > overlap_distance &&
                       height(s.lattice.a, 1) > overlap_distance &&
                       height(s.lattice.a, 2) > overlap_distance;
    if (thick && s.ions() <= 64)
        for (std::size_t i = 0; i < s.ions(); ++i)
            for (std::size_t j = i + 1; j < s.ions(); ++j) {
                Vec3 d{};
                for (int k = 0; k < 3; ++k) {
                    d[k] = s.positions[j][k] - s.positions[i][k];
                    d[k] -= std::round(d[k]);
                }
                for (int n0 = -1; n0 <= 1; ++n0)
                    for (int n1 = -1; n1 <= 1; ++n1)
                        for (int n2 = -1; n2 <= 1; ++n2) {
                            const double f[3] = {d[0] + n0, d[1] + n1, d[2] + n2};
                            double r2 = 0;
                            for (int c = 0; c < 3; ++c) {
                                const double x = f[0] * s.lattice.a[0][c] +
                                                 f[1] * s.lattice.a[1][c] +
                                                 f[2] * s.lattice.a[2][c];
                                r2 += x * x;
                            }
                            FUZZ_CHECK(std::sqrt(r2) >= overlap_distance * (1 - 1e-9),
                                       "ions %zu and %zu are %g Ang apart", i + 1, j + 1,
                                       std::sqrt(r2));
                        }
            }

    // (Written in fractional coordinates of twelve decimals, ions exactly at the overlap limit
    // may come back a rounding below it.)
    Structure again;
    try {
        again = parse_structure(poscar_text(s), "again");
    } catch (const Error& e) {
        FUZZ_CHECK(e.reason().find("0.5000 Ang") != std::string::npos,
                   "the structure written is refused: %s", e.what());
        return 0;
    }
    FUZZ_CHECK(again.species == s.species && again.counts == s.counts, "species or counts changed");
    for (std::size_t i = 0; i < s.ions(); ++i)
        for (int k = 0; k < 3; ++k)
            FUZZ_CHECK(std::abs(again.positions[i][k] - s.positions[i][k]) <=
                           1e-9 * (1 + std::abs(s.positions[i][k])),
                       "position %zu changed on writing", i + 1);

    if (s.ions() > 24) return 0;
    try {
        const StructureListing l = structure_listing(s);
        FUZZ_CHECK(crystal_label_for(l.cell.pearson).has_value(), "no lattice named %s",
                   l.cell.pearson.c_str());
        FUZZ_CHECK(!l.listing.table.path.empty(), "no path");
        const Structure standard = standard_primitive_structure(l);
        const std::size_t n = standard.ions();
        FUZZ_CHECK(n > 0 && s.ions() % n == 0, "%zu ions in the primitive cell of %zu", n,
                   s.ions());
        for (std::size_t t = 0; t < s.counts.size(); ++t)
            FUZZ_CHECK(static_cast<std::size_t>(standard.counts[t]) * (s.ions() / n) ==
                           static_cast<std::size_t>(s.counts[t]),
                       "species %zu: %d ions in the primitive cell for %d", t + 1,
                       standard.counts[t], s.counts[t]);
        Structure written;
        try {
            written = parse_structure(poscar_text(standard), standard_poscar_name);
        } catch (const Error& e) {
            // Moving the ions onto their ideal sites may bring a distance of the overlap limit
            // (0.5000 Ang to four decimals) just below it; nothing else refuses the cell.
            FUZZ_CHECK(e.reason().find("0.5000 Ang") != std::string::npos,
                       "the standard cell written is refused: %s", e.what());
            return 0;
        }
        const StructureListing read_back = structure_listing(written);
        // (Moving the ions onto their ideal sites may let the search find a higher symmetry, or
        // a translation that halves the cell: two ions a shade off a half-translation apart land
        // on it. A triclinic lattice within rounding of the border between two reduced cells,
        // one with all angles acute and one with all obtuse, may be reduced to either of them.)
        if (read_back.cell.number == l.cell.number && l.cell.pearson != "aP" &&
            standard_primitive_structure(read_back).ions() == n)
            FUZZ_CHECK(read_back.cell.standard_primitive, "the standard cell read back is not it");
    } catch (const Error& e) {
        FUZZ_CHECK(e.file() == file, "the message does not name the file: %s", e.what());
    }
    return 0;
}
