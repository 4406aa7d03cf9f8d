// K-paths from a structure: the lattice, variant and parameters its symmetry gives, the same
// path as those parameters typed in, the standard primitive cell written beside the k-points,
// and the names of a band run's k-points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>

#include "../realdata.hpp"
#include "../temp_folder.hpp"
#include "analysis/structure_listing.hpp"
#include "common/error.hpp"
#include "common/json_text.hpp"
#include "common/number_format.hpp"
#include "kpath/crystal_systems.hpp"

using namespace orvalis;

namespace {

const double deg = std::numbers::pi / 180;

// Lattice vectors of a cell given by its parameters: a along x, b in the xy plane.
std::string cell(double a, double b, double c, double al, double be, double ga) {
    const double ca = std::cos(al * deg), cb = std::cos(be * deg), cg = std::cos(ga * deg),
                 sg = std::sin(ga * deg);
    const double rows[3][3] = {
        {a, 0, 0},
        {b * cg, b * sg, 0},
        {c * cb, c * (ca - cb * cg) / sg,
         c * std::sqrt(1 + 2 * ca * cb * cg - ca * ca - cb * cb - cg * cg) / sg}};
    std::string out;
    char line[100];
    for (const auto& r : rows) {
        std::snprintf(line, sizeof line, "%.12f %.12f %.12f\n", r[0], r[1], r[2]);
        out += line;
    }
    return out;
}

std::string poscar(const std::string& vectors, const std::string& ions) {
    return "test\n1.0\n" + vectors + ions;
}

const std::string si_primitive = "0 2.715 2.715\n2.715 0 2.715\n2.715 2.715 0\n";
const char* si_ions = "Si\n2\nDirect\n0 0 0\n0.25 0.25 0.25\n";
const char* si_conventional_ions =
    "Si\n8\nDirect\n0 0 0\n0 0.5 0.5\n0.5 0 0.5\n0.5 0.5 0\n"
    "0.25 0.25 0.25\n0.25 0.75 0.75\n0.75 0.25 0.75\n0.75 0.75 0.25\n";
const char* one_ion = "X\n1\nDirect\n0 0 0\n";
const char* body_centred = "X\n2\nDirect\n0 0 0\n0.5 0.5 0.5\n";
const char* face_centred = "X\n4\nDirect\n0 0 0\n0 0.5 0.5\n0.5 0 0.5\n0.5 0.5 0\n";
const char* c_centred = "X\n2\nDirect\n0 0 0\n0.5 0.5 0\n";

struct LatticeCase {
    const char* pearson;  // of the lattice found
    const char* variant;
    LatticeParameters found;
    // Whether typing these parameters gives the same path: false where the generator would
    // sort typed lengths that the standard's setting keeps in another order.
    bool typed_alike;
    std::string vectors;  // lines 3 to 5 of the file
    const char* ions;     // species, counts, positions

    std::string text() const { return poscar(vectors, ions); }
};

// Each of the 14 lattices and the variants, mostly in cells other than the standard one: the
// monoclinic cells in the crystallographers' setting (twofold axis b, angle beta above 90),
// orthorhombic axes in any order, the rhombohedral and triclinic cells as a along x. Ions: one
// at the origin, or a body-, face-, C- or A-centred cell, or named.
std::vector<LatticeCase> lattice_cases() {
    const char* one = one_ion;
    const char* bc = body_centred;
    const char* fc = face_centred;
    const char* cc = c_centred;
    const char* ac = "X\n2\nDirect\n0 0 0\n0 0.5 0.5\n";
    const char* hcp =
        "Mg\n2\nDirect\n0.333333333333 0.666666666667 0.25\n"
        "0.666666666667 0.333333333333 0.75\n";
    const char* bi = "Bi\n2\nDirect\n0.234 0.234 0.234\n-0.234 -0.234 -0.234\n";
    const double r = 57.2;                          // the rhombohedral angle of bismuth
    const double po = 3.35, mg = 3.21, mgc = 5.21;  // polonium; magnesium's a and c
    return {
        {"cP", "CUB", {po, po, po, 90, 90, 90}, true, cell(po, po, po, 90, 90, 90), one},
        {"cF", "FCC", {5.43, 5.43, 5.43, 90, 90, 90}, true, si_primitive, si_ions},
        {"cI", "BCC", {2.87, 2.87, 2.87, 90, 90, 90}, true, cell(2.87, 2.87, 2.87, 90, 90, 90), bc},
        {"hP", "HEX", {mg, mg, mgc, 90, 90, 120}, true, cell(mg, mg, mgc, 90, 90, 120), hcp},
        {"hR", "RHL1", {4.75, 4.75, 4.75, r, r, r}, true, cell(4.75, 4.75, 4.75, r, r, r), bi},
        {"hR", "RHL2", {3, 3, 3, 100, 100, 100}, true, cell(3, 3, 3, 100, 100, 100), one},
        {"tP", "TET", {3, 3, 4, 90, 90, 90}, true, cell(3, 3, 4, 90, 90, 90), one},
        {"tI", "BCT1", {4, 4, 3, 90, 90, 90}, true, cell(4, 4, 3, 90, 90, 90), bc},
        {"tI", "BCT2", {3, 3, 5, 90, 90, 90}, true, cell(3, 3, 5, 90, 90, 90), bc},
        {"oP", "ORC", {3, 4, 5, 90, 90, 90}, true, cell(5, 3, 4, 90, 90, 90), one},
        {"oF", "ORCF1", {3, 6, 9, 90, 90, 90}, true, cell(6, 9, 3, 90, 90, 90), fc},
        {"oF", "ORCF2", {4, 5, 6, 90, 90, 90}, true, cell(4, 5, 6, 90, 90, 90), fc},
        {"oF", "ORCF3", {3, 3.75, 5, 90, 90, 90}, true, cell(5, 3, 3.75, 90, 90, 90), fc},
        {"oI", "ORCI", {3, 4, 5, 90, 90, 90}, true, cell(4, 5, 3, 90, 90, 90), bc},
        {"oS", "ORCC", {3, 5, 7, 90, 90, 90}, true, cell(3, 5, 7, 90, 90, 90), cc},
        {"oS", "ORCC", {5, 7, 3, 90, 90, 90}, false, cell(5, 7, 3, 90, 90, 90), cc},
        {"oS", "ORCC", {5, 7, 3, 90, 90, 90}, false, cell(3, 5, 7, 90, 90, 90), ac},
        {"mP", "MCL", {3, 4, 5, 80, 90, 90}, true, cell(4, 3, 5, 90, 100, 90), one},
        {"mS", "MCLC1", {3, 4, 5, 80, 90, 90}, true, cell(4, 3, 5, 90, 100, 90), cc},
        {"mS", "MCLC3", {6, 4, 5, 80, 90, 90}, false, cell(4, 6, 5, 90, 100, 90), cc},
        {"mS", "MCLC5", {4, 4.2, 6, 70, 90, 90}, true, cell(4.2, 4, 6, 90, 110, 90), cc},
        {"aP", "TRI1a", {3, 4, 5, 80, 80, 80}, true, cell(3, 4, 5, 80, 80, 80), one},
        {"aP", "TRI1b", {3, 4, 5, 100, 100, 100}, true, cell(3, 4, 5, 100, 100, 100), one},
        // kgamma, the reciprocal angle nearest 90, comes last
        {"aP", "TRI1a", {5, 3, 4, 77, 81, 85}, true, cell(3, 4, 5, 81, 85, 77), one},
    };
}

std::string label_of(const LatticeCase& c) { return crystal_label_for(c.pearson).value(); }

LatticeListing typed(const LatticeCase& c) {
    LatticeEntries entries;
    entries.label = label_of(c);
    const LatticeParameters& p = c.found;
    entries.texts = {shortest_entry_text(p.a),
                     shortest_entry_text(p.b),
                     shortest_entry_text(p.c),
                     shortest_entry_text(p.alpha),
                     shortest_entry_text(p.beta),
                     shortest_entry_text(p.gamma),
                     "10"};
    return list_lattice(entries);
}

// The shortest distance between ions of each two species (counting periodic images) and the
// ions per volume: what a change of cell must leave as it is.
std::map<std::pair<std::string, std::string>, double> shortest_distances(const Structure& s) {
    std::vector<std::string> species_of;
    for (std::size_t t = 0; t < s.counts.size(); ++t)
        species_of.insert(species_of.end(), static_cast<std::size_t>(s.counts[t]), s.species[t]);
    std::map<std::pair<std::string, std::string>, double> out;
    const auto& a = s.lattice.a;
    for (std::size_t i = 0; i < s.ions(); ++i)
        for (std::size_t j = 0; j < s.ions(); ++j)
            for (int n0 = -3; n0 <= 3; ++n0)
                for (int n1 = -3; n1 <= 3; ++n1)
                    for (int n2 = -3; n2 <= 3; ++n2) {
                        if (i == j && n0 == 0 && n1 == 0 && n2 == 0) continue;
                        Vec3 d{};
                        for (int k = 0; k < 3; ++k) {
                            double f = s.positions[j][k] - s.positions[i][k];
                            f -= std::round(f);
                            d[k] = f + (k == 0 ? n0 : k == 1 ? n1 : n2);
                        }
                        double r2 = 0;
                        for (int c = 0; c < 3; ++c) {
                            const double x = d[0] * a[0][c] + d[1] * a[1][c] + d[2] * a[2][c];
                            r2 += x * x;
                        }
                        auto key = std::minmax(species_of[i], species_of[j]);
                        auto [it, fresh] = out.emplace(key, std::sqrt(r2));
                        if (!fresh) it->second = std::min(it->second, std::sqrt(r2));
                    }
    return out;
}

double ions_per_volume(const Structure& s) {
    return static_cast<double>(s.ions()) / std::abs(cell_volume(s.lattice.a));
}

}  // namespace

TEST(StructureListing, EachLatticeAndVariantAsTheSameParametersTypedIn) {
    for (const auto& c : lattice_cases()) {
        SCOPED_TRACE(std::string(c.variant) + " from\n" + c.text());
        const StructureListing l = structure_listing(parse_structure(c.text(), "POSCAR"));
        EXPECT_EQ(l.cell.pearson, c.pearson);
        EXPECT_EQ(l.cell.label, label_of(c));
        EXPECT_EQ(l.listing.label, label_of(c));
        EXPECT_EQ(l.listing.table.variant, c.variant);
        EXPECT_EQ(l.cell.parameters, c.found);
        EXPECT_EQ(l.listing.ticked, std::vector<bool>(l.listing.table.path.size(), true));
        const LatticeListing by_hand =
            list_lattice_in_standard_setting(label_of(c), c.found, l.listing.kpts.factor);
        EXPECT_EQ(l.listing.table, by_hand.table);
        EXPECT_EQ(l.listing.counts(), by_hand.counts());
        if (c.typed_alike) {
            EXPECT_EQ(l.listing.table, typed(c).table);
            EXPECT_EQ(l.listing.counts(), typed(c).counts());
        } else {
            EXPECT_NE(l.listing.table, typed(c).table);  // typed lengths are sorted
        }
    }
}

// The standard primitive cell holds the same crystal (shortest distances between species, ions
// per volume), and read back it is found to be the standard primitive cell of the same lattice
// and parameters.
TEST(StructureListing, StandardPrimitiveCellIsTheSameCrystal) {
    for (const auto& c : lattice_cases()) {
        SCOPED_TRACE(std::string(c.variant) + " from\n" + c.text());
        const Structure given = parse_structure(c.text(), "POSCAR");
        const StructureListing l = structure_listing(given);
        const Structure standard = standard_primitive_structure(l);
        EXPECT_EQ(standard.species, given.species);
        EXPECT_NEAR(ions_per_volume(standard), ions_per_volume(given), 1e-9);
        const auto want = shortest_distances(given);
        const auto got = shortest_distances(standard);
        ASSERT_EQ(got.size(), want.size());
        for (const auto& [pair, d] : want) EXPECT_NEAR(got.at(pair), d, 1e-6) << pair.first;

        const StructureListing again =
            structure_listing(parse_structure(poscar_text(standard), standard_poscar_name));
        EXPECT_TRUE(again.cell.standard_primitive);
        EXPECT_EQ(again.cell.parameters, c.found);
        EXPECT_EQ(again.listing.table, l.listing.table);
    }
}

TEST(StructureListing, StandardPrimitiveOrNotAndPoscarStandard) {
    // Silicon's primitive cell turned by 30 degrees about z.
    const double co = std::cos(30 * deg), si = std::sin(30 * deg);
    std::string turned;
    for (const Vec3 v : {Vec3{0, 2.715, 2.715}, Vec3{2.715, 0, 2.715}, Vec3{2.715, 2.715, 0}}) {
        char line[100];
        std::snprintf(line, sizeof line, "%.12f %.12f %.12f\n", co * v[0] - si * v[1],
                      si * v[0] + co * v[1], v[2]);
        turned += line;
    }
    struct Case {
        const char* name;
        std::string text;
        bool standard;
        std::size_t primitive_ions;
    } cases[] = {
        {"primitive cell", poscar(si_primitive, si_ions), true, 2},
        {"primitive cell, rotated", poscar(turned, si_ions), true, 2},
        {"conventional cubic cell",
         poscar(cell(5.43, 5.43, 5.43, 90, 90, 90), si_conventional_ions), false, 2},
        {"2x1x1 supercell",
         poscar("0 5.43 5.43\n2.715 0 2.715\n2.715 2.715 0\n",
                "Si\n4\nDirect\n0 0 0\n0.5 0 0\n0.125 0.25 0.25\n0.625 0.25 0.25\n"),
         false, 2},
        {"hexagonal cell with gamma 60",
         poscar(cell(3.21, 3.21, 5.21, 90, 90, 60),
                "Mg\n2\nDirect\n0.333333333333 0.333333333333 0.25\n"
                "0.666666666667 0.666666666667 0.75\n"),
         false, 2},
        {"orthorhombic axes out of order", poscar(cell(5, 3, 4, 90, 90, 90), one_ion), false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StructureListing l = structure_listing(parse_structure(c.text, "POSCAR"));
        EXPECT_EQ(l.cell.standard_primitive, c.standard);

        test::TempFolder folder;
        EXPECT_EQ(write_standard_poscar(folder.path(), l), folder.file("POSCAR_standard"));
        const Structure written = read_structure(folder.file("POSCAR_standard"));
        EXPECT_TRUE(written.species_named);
        EXPECT_EQ(written.ions(), c.primitive_ions);
        // Its lattice is the standard primitive cell of the found lattice, in the convention's
        // orientation.
        const Matrix3 standard = standard_primitive_cell(l.cell.label, l.cell.parameters);
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(written.lattice.a[i][k], standard[i][k], 1e-11) << i << k;
        EXPECT_TRUE(structure_listing(written).cell.standard_primitive);
    }
}

// A triclinic lattice whose reciprocal angle kgamma is 90 to rounding has cells of both kinds
// of the convention (all reciprocal angles at 90 or above, or all below); the one chosen must not
// depend on the signs of the vectors the symmetry search starts from, so that POSCAR_standard
// read back is the standard cell again. (A finding of the fuzz harness.)
TEST(StructureListing, TriclinicCellWithKgammaAt90ReadsBackAsItself) {
    const Structure s = parse_structure(
        "x\n6.65\n0 0.5 0.5\n0.05 0 0.5\n0.5 0.5 0\nGa As\n1 1\nDirect\n"
        "-1.65 2.779942 0\n0 0 5.21\n",
        "POSCAR");
    const StructureListing l = structure_listing(s);
    EXPECT_EQ(l.listing.table.variant, "TRI1a");
    const StructureListing again = structure_listing(
        parse_structure(poscar_text(standard_primitive_structure(l)), standard_poscar_name));
    EXPECT_TRUE(again.cell.standard_primitive);
    EXPECT_EQ(again.cell.parameters, l.cell.parameters);
    EXPECT_EQ(again.listing.table, l.listing.table);
}

// kpoints for a structure: POSCAR_standard beside KPOINTS and POINTS.json only when the cell is
// not the standard primitive one; nothing at all when the counts are refused.
TEST(StructureListing, FilesWrittenForAStructure) {
    const Structure cube =
        parse_structure(poscar(cell(5.43, 5.43, 5.43, 90, 90, 90), si_conventional_ions), "POSCAR");
    test::TempFolder folder;
    StructureListing l = structure_listing(cube);
    l.listing.ticked.assign(l.listing.ticked.size(), false);
    l.listing.ticked[0] = true;  // Gamma-X
    const StructureKpointsFiles files = write_structure_kpoints_files(folder.path(), l);
    EXPECT_EQ(files.standard_poscar, folder.file("POSCAR_standard"));
    EXPECT_EQ(files.counts, (List_data{10}));
    EXPECT_EQ(folder.read("POINTS.json"), "[10]");
    EXPECT_EQ(read_structure(files.standard_poscar).ions(), 2u);

    test::TempFolder standard;
    const StructureListing p =
        structure_listing(parse_structure(poscar(si_primitive, si_ions), "P"));
    EXPECT_EQ(write_structure_kpoints_files(standard.path(), p).standard_poscar, "");
    EXPECT_EQ(standard.read("POSCAR_standard"), "");
    EXPECT_NE(standard.read("KPOINTS"), "");

    test::TempFolder refused;
    l.listing.points_per_inverse_angstrom = 1e9;
    EXPECT_THROW(write_structure_kpoints_files(refused.path(), l), Error);
    EXPECT_EQ(refused.read("POSCAR_standard"), "");
    EXPECT_EQ(refused.read("POINTS.json"), "");
}

TEST(StructureListing, JsonBlock) {
    const StructureListing l = structure_listing(parse_structure(
        poscar(cell(5.43, 5.43, 5.43, 90, 90, 90), si_conventional_ions), "POSCAR"));
    EXPECT_EQ(json_text(structure_json(l)),
              "{\"file\": \"POSCAR\", \"spacegroup\": \"Fd-3m\", \"number\": 227, \"pearson\": "
              "\"cF\", \"a\": 5.43, \"b\": 5.43, \"c\": 5.43, \"alpha\": 90.0, \"beta\": 90.0, "
              "\"gamma\": 90.0, \"standard_primitive\": false, \"symprec\": 0.01}");
    // The first line of POSCAR_standard names the cell.
    const std::string text = poscar_text(standard_primitive_structure(l));
    EXPECT_EQ(text.substr(0, text.find('\n')), "test - standard primitive cell, Fd-3m (227), cF");
}

// Spacing by true length uses the standard primitive cell: Gamma-X of silicon is 2 pi / 5.43,
// about 1.157 1/Ang, so 10 k-points per 1/Ang give it ceil(11.57) + 1.
TEST(StructureListing, PointsPerInverseAngstrom) {
    const Structure si = parse_structure(poscar(si_primitive, si_ions), "POSCAR");
    const StructureListing l = structure_listing(si, default_symprec, 10, 10);
    EXPECT_EQ(l.listing.table.path[0], (Segment{"Gamma", "X"}));
    EXPECT_EQ(l.listing.counts()[0], 13);
    EXPECT_THROW(structure_listing(si, default_symprec, 10, -1), Error);
}

TEST(StructureListing, RefusalsNameTheFile) {
    const Structure si = parse_structure(poscar(si_primitive, si_ions), "POSCAR");
    struct Case {
        double symprec;
        const char* reason;
    } cases[] = {
        // A tolerance beyond the distance between the ions.
        {3.0, "the symmetry of the structure was not found at symprec = 3 Ang"},
        {0.0, "symprec = 0 Ang: the tolerance of the symmetry search must be a number above zero"},
        {std::nan(""), "must be a number above zero"},
    };
    for (const auto& c : cases) {
        try {
            structure_listing(si, c.symprec);
            ADD_FAILURE() << "not refused: " << c.symprec;
        } catch (const Error& e) {
            EXPECT_EQ(e.file(), "POSCAR");
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(structure_listing(std::string("/nonexistent/POSCAR")), Error);
    EXPECT_THROW(structure_listing(si, default_symprec, 1), Error);  // factor below 2
}

// K-points named in the band run's own cell. Silicon's conventional cube: X = 2 pi / a (0, 1, 0),
// L = 2 pi / a (1/2, 1/2, 1/2), K = 2 pi / a (3/4, 3/4, 0), W = 2 pi / a (1/2, 1, 0), and
// 2 pi / a (1, 1, 1) is a reciprocal lattice vector of the face-centred lattice.
TEST(HighSymmetryNames, KpointsOfTheRunsOwnCell) {
    const Structure cube =
        parse_structure(poscar(cell(5.43, 5.43, 5.43, 90, 90, 90), si_conventional_ions), "POSCAR");
    const Structure primitive = parse_structure(poscar(si_primitive, si_ions), "POSCAR");
    const Structure supercell =
        parse_structure(poscar("0 5.43 5.43\n2.715 0 2.715\n2.715 2.715 0\n",
                               "Si\n4\nDirect\n0 0 0\n0.5 0 0\n0.125 0.25 0.25\n0.625 0.25 0.25\n"),
                        "POSCAR");
    struct Case {
        const Structure* structure;
        Vec3 k;
        const char* label;
    } cases[] = {
        {&cube, {0, 1, 0}, "X"},
        {&cube, {1, 0, 0}, "X"},
        {&cube, {0.5, 0.5, 0.5}, "L"},
        {&cube, {0.75, 0.75, 0}, "K"},
        {&cube, {0.5, 1, 0}, "W"},
        {&cube, {1, 1, 1}, "\\Gamma"},
        {&cube, {0, 0, 0}, "\\Gamma"},
        {&cube, {0, 0, 0.25}, ""},
        {&cube, {0.50009, 0.5, 0.5}, "L"},
        {&cube, {0.5002, 0.5, 0.5}, ""},
        {&primitive, {0.5, 0, 0.5}, "X"},
        {&primitive, {0, 0.5, 0.5}, "X"},
        {&primitive, {0.375, 0.375, 0.75}, "K"},
        {&primitive, {-0.5, -0.5, -0.5}, "L"},
        {&supercell, {1, 0, 0.5}, "X"},
        {&supercell, {1, 0.5, 0.5}, "L"},
        {&supercell, {0.5, 0, 0.5}, ""},
    };
    for (const auto& c : cases) {
        const std::string got = high_symmetry_label(*c.structure, c.k);
        EXPECT_EQ(got, c.label) << c.k[0] << " " << c.k[1] << " " << c.k[2];
    }
    // One object names many k-points.
    const HighSymmetryNames names = high_symmetry_names(cube);
    EXPECT_EQ(names.label({0, 1, 0}), "X");
    EXPECT_EQ(names.label({std::nan(""), 0, 0}), "");
}

// The labels another tool wrote into the line-mode KPOINTS of real runs are the names found.
TEST(HighSymmetryNames, RealRuns) {
    ORVALIS_REQUIRE_REALDATA();
    struct Case {
        const char* structure;
        std::vector<std::pair<Vec3, const char*>> points;
    } cases[] = {
        {ORVALIS_REALDATA "/MoS2/CONTCAR",
         {{{0, 0, 0}, "\\Gamma"}, {{0.5, 0, 0}, "M"}, {{0.3333333333, 0.3333333333, 0}, "K"}}},
        {ORVALIS_REALDATA "/Si-band/POSCAR",
         {{{0.5, 0.5, 0.5}, "L"}, {{0, 0, 0}, "\\Gamma"}, {{0, 0.5, 0.5}, "X"}}},
    };
    for (const auto& c : cases) {
        const HighSymmetryNames names = high_symmetry_names(read_structure(c.structure));
        for (const auto& [k, label] : c.points) EXPECT_EQ(names.label(k), label) << c.structure;
    }
}
