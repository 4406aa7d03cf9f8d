// EIGENVAL, DOSCAR and OUTCAR as VASP writes them, and damaged copies. (That they hold the numbers
// of the run's vasprun.xml is checked with the vasprun.xml reader.)
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../temp_folder.hpp"
#include "analysis/doscar_reader.hpp"
#include "analysis/eigenval_reader.hpp"
#include "analysis/outcar_reader.hpp"
#include "common/error.hpp"

using namespace orvalis;
using orvalis::test::TempFolder;

namespace {

std::string data(const std::string& run, const std::string& file) {
    return std::string(ORVALIS_TEST_DATA) + "/" + run + "/" + file;
}

// Gives a 1-based line number by counting the newlines before the first match, so a needle on the
// first line gives 1. The needle must occur in the text, because the count runs up to its
// position.
long line_of(const std::string& text, const std::string& needle) {
    const std::size_t at = text.find(needle);
    EXPECT_NE(at, std::string::npos) << needle;
    return 1 + static_cast<long>(std::count(text.begin(), text.begin() + at, '\n'));
}

// Counts newlines, not started lines: for a text that ends in a newline this is the number of its
// last line, and adding 1 gives the line where appended text would begin.
long lines(const std::string& text) {
    return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}

// Changes the first occurrence and leaves later ones alone. A missing `from` fails the test but
// returns the text unchanged, so a sample file that no longer holds the expected spelling shows up
// here.
std::string replace_once(std::string s, const std::string& from, const std::string& to) {
    const std::size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

// The text without its last line.
std::string without_last_line(const std::string& s) {
    // The search starts at the second to last character to step over the final newline, then keeps
    // everything up to the newline before it. "a\nb\n" gives "a\n"; for a single line, npos + 1
    // wraps to 0 and the result is empty. The text must end in a newline.
    return s.substr(0, s.rfind('\n', s.size() - 2) + 1);
}

// `what` labels the case in failure output, `line` is the 1-based line the error must carry, and
// `reason` is a part of its message, not the whole of it.
struct Case {
    const char* what;
    std::string text;
    long line;
    std::string reason;
};

// Each damaged text is refused at `line` for `reason`.
template <class Read>
void expect_faults(const std::vector<Case>& cases, const char* name, Read read) {
    // One folder serves the whole list; the cases are written in turn under the same name, since
    // the readers are given a path and the error must name that path.
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write(name, c.text);
        try {
            read(dir.file(name));
            // Reached when the reader accepts the damaged text. The failure is recorded without
            // leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            EXPECT_EQ(e.file(), dir.file(name));
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
        }
    }
}

}  // namespace

// EIGENVAL of VASP 5.2 and earlier: the energies only, without occupations.
TEST(EigenvalReader, FilesWithoutOccupations) {
    TempFolder dir;
    dir.write("EIGENVAL",
              "    2    2    1    2\n"
              "  0.4088834E+02  0.3866000E-09  0.3866000E-09  0.3866000E-09  0.5000000E-15\n"
              "  1.000000000000000E-004\n  CAR \n Si\n      8      2      3\n\n"
              "  0.0000000E+00  0.0000000E+00  0.0000000E+00  0.5000000E+00\n"
              "    1       -6.1991  -6.1990\n    2        5.6157   5.6158\n"
              "    3        8.1728   8.1729\n\n"
              "  0.5000000E+00  0.0000000E+00  0.5000000E+00  0.5000000E+00\n"
              "    1       -4.0000  -4.0001\n    2        2.0000   2.0001\n"
              "    3        9.0000   9.0001\n");
    const Eigenval e = read_eigenval(dir.file("EIGENVAL"));
    EXPECT_FALSE(e.occupations);
    EXPECT_EQ(e.electrons, 8.0);
    EXPECT_EQ(e.ions, 2);
    ASSERT_EQ(e.channels.size(), 2u);
    // Indices are band, then k-point, both from 0, and the channel is the spin: this is the second
    // energy on the line of band 1, k-point 1.
    EXPECT_EQ(e.channels[1].energy(0, 0), -6.199);
    EXPECT_EQ(e.channels[0].energy(2, 1), 9.0);
    EXPECT_EQ(e.channels[1].coord[1], (std::array<double, 3>{0.5, 0.0, 0.5}));
    EXPECT_EQ(e.channels[0].weight, (std::vector<double>{0.5, 0.5}));
    // Without occupations the array still has its full size, 3 bands by 2 k-points, filled with
    // zeros. `occupations` is what tells these zeros from real empty states.
    EXPECT_EQ(e.channels[0].occ.data, std::vector<double>(6, 0.0));
    EXPECT_EQ(e.channels[0].ni(), 0u);
    // With no ions to project on, a state has the weight 1.
    EXPECT_EQ(e.channels[0].totDOS.data, std::vector<double>(6, 1.0));
}

TEST(EigenvalReader, FaultsNameTheLineAndWhatWasExpected) {
    const std::string good = test::read_all(data("vasp-spin2", "EIGENVAL"));
    // Must match the file character for character, as it is searched for and replaced. In the
    // cases below substr(5) drops the band number and substr(0, 34) drops the occupations.
    const std::string band2 = "    2      -6.000000      -5.987500   1.000000   1.000000\n";
    const std::string cut = without_last_line(good);
    // Expected lines are worked out from the undamaged text. The extra k-point follows an added
    // blank line, so it stands at lines(good) + 2. Removing the blank line before k-point 2 moves
    // that k-point up by one, hence the - 1.
    expect_faults(
        {
            {"a run that stopped", cut, lines(cut) + 1,
             "expected the line of band 4 of k-point 10, found the end of the file (line 6 "
             "announces 10 k-points and 4 bands)"},
            {"a last line cut short", good.substr(0, good.size() - 3), lines(good),
             "the file ends inside this line"},
            {"bands out of order", replace_once(good, band2, "    3" + band2.substr(5)),
             line_of(good, band2), "expected the line of band 2 of k-point 1 (the band number 2"},
            {"an energy that is not a number", replace_once(good, "-6.000000", "-6.0x0000"),
             line_of(good, band2), "expected the line of band 2 of k-point 1"},
            {"a band line without occupations",
             replace_once(good, band2, band2.substr(0, 34) + "\n"), line_of(good, band2),
             "(the band number 2, the energies up and down and the occupations up and down)"},
            {"a k-point more than line 6 announces",
             good + "\n  0.0000000E+00  0.0000000E+00  0.0000000E+00  1.0000000E-01\n",
             lines(good) + 2,
             "expected the end of the file after the 10 k-points line 6 announces"},
            {"ISPIN 3", replace_once(good, "    2    2    1    2", "    2    2    1    3"), 1,
             "expected the first line of EIGENVAL"},
            {"no blank line between k-points",
             replace_once(good, "\n\n  1.2500000E-01", "\n  1.2500000E-01"),
             line_of(good, "  1.2500000E-01") - 1, "expected the blank line before k-point 2"},
            {"a header without counts", replace_once(good, "     16     10      4", "     16"), 6,
             "expected line 6 of EIGENVAL"},
        },
        "EIGENVAL", [](const std::string& p) { read_eigenval(p); });
}

// The columns of the per-ion blocks: their number, with the spins of the total block, says
// which orbitals they are and whether a run is non-collinear. Only 16 columns can be both.
TEST(DoscarReader, ColumnsOfTheIonBlocks) {
    TempFolder dir;
    // One ion, two energies, total block of ISPIN = 1.
    auto doscar = [](int columns) {
        std::string s =
            "   1   1   1   0\n  0.1E+02  0.3E-09  0.3E-09  0.3E-09  0.5E-15\n  1.0E-004\n"
            "  CAR \n x\n      5.00000000     -5.00000000    2      0.50000000      1.00000000\n"
            "     -5.000  0.1000E+00  0.0000E+00\n      5.000  0.2000E+00  0.1000E+01\n";
        s += "      5.00000000     -5.00000000    2      0.50000000      1.00000000\n";
        for (double e : {-5.0, 5.0}) {
            s += "     " + std::to_string(e);
            // The value tells the column it came from: column 1 holds 0.001, column 5 holds 0.005.
            // This lets the test see which column was taken for an orbital.
            for (int c = 0; c < columns; ++c) s += "  " + std::to_string(0.001 * (c + 1));
            s += "\n";
        }
        return s;
    };
    struct Want {
        int columns;
        // Left empty, the reader decides from the column count; 16 columns then mean 16 orbitals,
        // and true makes them 4 orbitals of 4 columns.
        std::optional<bool> hint;
        std::size_t orbitals;
        bool noncollinear;
        // Collinear orbitals take one column, so the second is column 2 (0.002). Non-collinear
        // ones take four, so the second starts at column 5 (0.005).
        double second;  // the value kept for the second orbital
    };
    for (const Want& w : std::vector<Want>{{3, {}, 3, false, 0.002},
                                           {9, {}, 9, false, 0.002},
                                           {16, {}, 16, false, 0.002},
                                           {16, true, 4, true, 0.005},
                                           {36, {}, 9, true, 0.005},
                                           {12, {}, 3, true, 0.005}}) {
        SCOPED_TRACE(w.columns);
        dir.write("DOSCAR", doscar(w.columns));
        DoscarOptions o;
        o.noncollinear = w.hint;
        const VaspDos d = read_doscar(dir.file("DOSCAR"), o);
        EXPECT_EQ(d.orbital_names.size(), w.orbitals);
        EXPECT_EQ(d.noncollinear, w.noncollinear);
        ASSERT_EQ(d.partial.size(), 1u);
        // Ion 1, second energy, second orbital, all counted from 0.
        EXPECT_EQ(d.partial[0](0, 0, 1, 1), w.second);
        EXPECT_EQ(d.efermi, 0.5);
        EXPECT_EQ(d.total[0], (std::vector<double>{0.1, 0.2}));
    }
    // Five is neither one of the orbital counts above nor four times one of them, so the block is
    // refused.
    dir.write("DOSCAR", doscar(5));
    EXPECT_THROW(read_doscar(dir.file("DOSCAR")), Error);
}

// From 10000 energies on, VASP's line 6 runs EMIN and NEDOS together.
TEST(DoscarReader, TenThousandEnergies) {
    // "-100.0000000010001" is EMIN with its eight decimals, -100.00000000, followed directly by
    // NEDOS, 10001. The Fermi energy after it must still be found.
    std::string s =
        "   1   1   1   0\n  0.1E+02  0.3E-09  0.3E-09  0.3E-09  0.5E-15\n  1.0E-004\n  CAR \n"
        " x\n     20.00000000   -100.0000000010001      5.12340000      1.00000000\n";
    for (int g = 0; g < 10001; ++g)
        s += "   " + std::to_string(g * 0.01) + "  0.1000E+00  0.2000E+00\n";
    TempFolder dir;
    dir.write("DOSCAR", s);
    const VaspDos d = read_doscar(dir.file("DOSCAR"));
    EXPECT_EQ(d.points(), 10001u);
    EXPECT_EQ(d.efermi, 5.1234);
    EXPECT_TRUE(d.partial.empty());
    // A first row of an ion with the energy alone.
    dir.write("DOSCAR",
              s + "     20.00000000   -100.0000000010001      5.12340000      1.00000000\n"
                  "   0.0\n");
    EXPECT_THROW(read_doscar(dir.file("DOSCAR")), Error);
}

TEST(DoscarReader, FaultsNameTheLineAndWhatWasExpected) {
    const std::string good = test::read_all(data("vasp-spin2", "DOSCAR"));
    const std::string six =
        "     15.00000000    -10.00000000    6      5.12340000      1.00000000\n";
    // The same header line stands before the total DOS and before the ion blocks, so the last
    // match is the start of ion 2.
    const std::size_t ion2 = good.rfind(six);
    const std::string cut = without_last_line(good);
    expect_faults(
        {
            {"a run that stopped", cut, lines(cut) + 1,
             "expected row 6 of the DOS of ion 2, found the end of the file (line 6 announces 6 "
             "energies)"},
            {"only one ion of two", good.substr(0, ion2), lines(good.substr(0, ion2)) + 1,
             "expected the DOS of 2 ions (line 1), found the end of the file after 1"},
            {"a row of the total DOS too short",
             replace_once(good, "  6.2500E-01  3.1250E+00\n", "  6.2500E-01\n"), 7,
             "expected row 1 of the total DOS (the energy, the DOS and its integral; for ISPIN = "
             "2 the DOS up and down, then their integrals)"},
            {"a number that is not one", replace_once(good, "2.5000E-01", "2.5000E-0x"), 8,
             "expected row 2 of the total DOS (5 numbers, as in its first row)"},
            {"an ion block of other energies",
             good.substr(0, ion2) + replace_once(good.substr(ion2), "    6 ", "    7 "),
             lines(good.substr(0, ion2)) + 1, "expected the header of the DOS of ion 2"},
            {"an ion more than line 1 announces", good + good.substr(ion2), lines(good) + 1,
             "expected the end of the file after the DOS of the 2 ions line 1 announces"},
            {"no NEDOS on line 6", replace_once(good, "    6      5.1234", "  6.5      5.1234"), 6,
             "expected line 6 of DOSCAR"},
        },
        "DOSCAR", [](const std::string& p) { read_doscar(p); });
    // A run without per-ion blocks.
    const VaspDos metal = read_doscar(data("vasp-metal", "DOSCAR"));
    EXPECT_TRUE(metal.partial.empty());
    EXPECT_EQ(metal.points(), 6u);
}

TEST(OutcarReader, LastFermiEnergyAndTheSpecies) {
    const Outcar o = read_outcar(data("vasp-spin2", "OUTCAR"));
    const std::string text = test::read_all(data("vasp-spin2", "OUTCAR"));
    EXPECT_EQ(o.efermi, 5.1234);  // the second of two lines
    // The needle includes the value because line_of takes the first match, and the file has an
    // earlier E-fermi line.
    EXPECT_EQ(o.efermi_line, line_of(text, " E-fermi :   5.1234"));
    EXPECT_EQ(o.species, (std::vector<std::string>{"Ga", "As"}));
    EXPECT_EQ(o.ions_per_type, (std::vector<int>{1, 1}));
    EXPECT_EQ(read_outcar_efermi(data("vasp-spin2", "OUTCAR")), 5.1234);

    TempFolder dir;
    // The element of a potential's name; VRHFIN when no TITEL line is there; no Fermi energy.
    dir.write("OUTCAR", "   TITEL  = PAW_PBE Fe_pv 06Sep2000\n   TITEL  = PAW_PBE O 08Apr2002\n");
    // The element is the part of the potential's name before the underscore: "Fe_pv" gives "Fe".
    EXPECT_EQ(read_outcar(dir.file("OUTCAR")).species, (std::vector<std::string>{"Fe", "O"}));
    EXPECT_FALSE(read_outcar(dir.file("OUTCAR")).efermi.has_value());
    dir.write("OUTCAR", "   VRHFIN =Mo: 4p5s4d\n   VRHFIN =S: s p\n E-fermi :  -1.25\n");
    // Here the element stands between the equals sign and the colon.
    EXPECT_EQ(read_outcar(dir.file("OUTCAR")).species, (std::vector<std::string>{"Mo", "S"}));
    EXPECT_EQ(read_outcar(dir.file("OUTCAR")).efermi, -1.25);

    expect_faults(
        {
            {"a Fermi energy that is not a number",
             replace_once(text, " E-fermi :   5.1234", " E-fermi : ********"),
             line_of(text, " E-fermi :   5.1234"),
             "expected the Fermi energy (a number) after \"E-fermi :\""},
            {"a last line cut inside its Fermi energy", "\n E-fermi :   5.12", 2,
             "the file ends inside this line"},
        },
        "OUTCAR", [](const std::string& p) { read_outcar(p); });
}
