/*
 * Checks the PROCAR reader against text whose numbers are known in advance. A ProcarSpec holds the
 * sizes and the functions that give each number, procar_text turns it into a file, and the
 * reader's result is compared with those same functions. Tests of bad input alter that text by
 * 1-based line number or cut it short, and then look at the Error. The line numbers written into
 * the tests hold for the default spec of 2 k-points, 2 bands and 2 ions, so a change to its
 * defaults or to the builder's layout moves them all.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "../temp_folder.hpp"
#include "analysis/procar_reader.hpp"
#include "common/error.hpp"
#include "common/text_file.hpp"
#include "procar_checks.hpp"

using namespace orvalis;
using namespace orvalis::test;

// 2 k-points, 2 bands, 2 ions, columns "ion s p d tot": every value comes from the line the
// fixed layout assigns to it.
TEST(ProcarReader, ReadsEveryValueFromItsPlaceInTheLayout) {
    ProcarSpec s;
    const std::string text = procar_text(s);
    ASSERT_EQ(split_tokens(split_lines(text)[7]).size(), 5u);      // ion s p d tot: C = 5, No = 3
    ASSERT_EQ(split_tokens(split_lines(text)[20])[0], "k-point");  // L = 3 + 1 x (2 x 7 + 3)
    Procar p = get_energies(text, "PROCAR_band");
    ASSERT_EQ(p.channels.size(), 1u);
    EXPECT_FALSE(p.noncollinear);
    EXPECT_EQ(p.layout, "LORBIT = 10");
    const Energy& e = p.channels[0];
    EXPECT_EQ(e.file, "PROCAR_band");
    ASSERT_EQ(e.nk(), 2u);
    ASSERT_EQ(e.nb(), 2u);
    ASSERT_EQ(e.ni(), 2u);
    ASSERT_EQ(e.no(), 3u);
    EXPECT_EQ(e.orbital_names, (std::vector<std::string>{"s", "p", "d"}));
    EXPECT_TRUE(e.mz_total.data.empty());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(e.kpts[i], i + 1);
        EXPECT_EQ(e.weight[i], 0.5);
        // The file holds only 8 decimals, so the expected coordinate is rounded the same way
        // before an exact comparison.
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(e.coord[i][c], as_written("%.8f", s.coordinate(i, c)));
        for (int j = 0; j < 2; ++j) {
            // The record is indexed band first and k-point second, the spec the other way round.
            // Energies and occupations are compared without rounding, so the spec must use values
            // that the printed digits hold exactly.
            EXPECT_EQ(e.energy(j, i), s.energy(i, j));
            EXPECT_EQ(e.occ(j, i), s.occupation(i, j));
            // In the spec, ion index 2 (one past the last ion) means the total row and column 3
            // (one past the last orbital) means the tot column. The band total is therefore the
            // last number of the total row.
            EXPECT_EQ(e.totDOS(j, i), as_written("%.3f", s.projection(i, j, 2, 3)));
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ(e.DOS_elements(j, i, k), as_written("%.3f", s.projection(i, j, k, 3)));
            // Orbital sums come from the total row and are not added up from the ion rows, so
            // rounding in the ion rows cannot move them.
            for (int l = 0; l < 3; ++l)
                EXPECT_EQ(e.DOS_orbitals(j, i, l), as_written("%.3f", s.projection(i, j, 2, l)));
        }
    }
}

TEST(ProcarReader, HeaderCountJoinedToItsLabel) {
    ProcarSpec s;
    // With no space after the colon, splitting at blanks would give "k-points:2" as one token, so
    // the count has to be found behind its label.
    std::string text = replace_line(
        procar_text(s), 2, "# of k-points:2         # of bands:    2         # of ions:    2");
    Energy e = read_one(text);
    EXPECT_EQ(e.nk(), 2u);
    EXPECT_EQ(e.nb(), 2u);
    EXPECT_EQ(e.ni(), 2u);
    expect_same_record(e, read_one(procar_text(s)));
}

TEST(ProcarReader, OrbitalColumnsCountedFromTheColumnHeader) {
    for (std::vector<std::string> cols :
         {std::vector<std::string>{"s", "py", "pz", "px", "dxy", "dyz", "dz2", "dxz", "x2-y2"},
          std::vector<std::string>{"s", "p"}}) {
        ProcarSpec s;
        s.orbitals = cols;
        Energy e = read_one(procar_text(s));
        EXPECT_EQ(e.no(), cols.size());
        EXPECT_EQ(e.orbital_names, cols);
        // The last orbital is the telling one: in the spec the next column is the total, so a
        // count that is off by one would show up here. For "s", "p" this is column 1, with the
        // total in column 2.
        EXPECT_EQ(e.DOS_orbitals(1, 1, cols.size() - 1),
                  as_written("%.3f", s.projection(1, 1, 2, cols.size() - 1)));
    }
}

TEST(ProcarReader, SeparatorsMayHoldTextAndIonRowsAnyNumberOfColumns) {
    ProcarSpec plain;
    ProcarSpec noisy;
    // Separator lines are passed over by their place in the block, so words in them must not
    // change the record.
    noisy.separator = "-- separator --";
    noisy.kpoint_separator = "end of k-point";
    std::string text = procar_text(noisy);
    // Ion row of ion 1, band 1, k-point 1 with two columns only: its last token still counts.
    text = replace_line(text, 9, "    1  0.010");
    Energy a = read_one(procar_text(plain));
    Energy b = read_one(text);
    a.DOS_elements(0, 0, 0) = 0.01;
    expect_same_record(a, b);
}

TEST(ProcarReader, ClosingLinesOfTheLastBlockAreNotNeeded) {
    const std::string text = procar_text(ProcarSpec{});
    std::string trimmed = text.substr(0, text.size() - 3);
    // Makes sure the cut falls behind a complete line, so that the test drops closing lines and
    // not part of a number.
    ASSERT_EQ(trimmed.back(), '\n');
    expect_same_record(read_one(text), read_one(trimmed));
    // Blank lines after the last block, and a closing line holding text, are not read either.
    expect_same_record(read_one(text), read_one(text + "\n  \n"));
    expect_same_record(read_one(text), read_one(trimmed + "end of the file\n\n"));
}

TEST(ProcarReader, TouchingNegativeCoordinates) {
    ProcarSpec s;
    // The minus sign takes up the blank between two columns, so k-point 2 is printed as three
    // numbers with nothing between them. K-point 1 gives -0.0, -0.06666667 and -0.13333334.
    s.coordinate = [](int i, int c) { return i == 1 ? (c == 0 ? 0.5 : -0.5) : -0.06666667 * c; };
    const std::string text = procar_text(s);
    // Without this check a change in the builder's spacing could leave the test passing on
    // ordinary, separated numbers.
    ASSERT_NE(text.find("0.50000000-0.50000000-0.50000000"), std::string::npos);
    Energy e = read_one(text);
    EXPECT_EQ(e.coord[1], (std::array<double, 3>{0.5, -0.5, -0.5}));
    // Comparing arrays with == treats -0.0 and 0.0 as equal, so the sign of the first zero is not
    // tested here.
    EXPECT_EQ(e.coord[0], (std::array<double, 3>{-0.0, -0.06666667, -0.13333334}));
    // The weight follows the joined coordinates on the same line, so splitting them must not
    // disturb what comes after.
    EXPECT_EQ(e.weight[1], 0.5);
}

// Files that do not follow the layout: each is refused with the file, the 1-based line and
// what was expected there.
TEST(ProcarReader, RefusesFilesOutsideTheLayout) {
    const std::string good = procar_text(ProcarSpec{});
    struct Case {
        std::string name, text, message;
    } cases[] = {
        {"empty file", "", "PROCAR_band: is empty; expected a PROCAR file"},
        {"header without counts", replace_line(good, 2, "# of k-points: 2"),
         "PROCAR_band:2: expected the header \"# of k-points: N # of bands: N # of ions: N\", "
         "found \"# of k-points: 2\""},
        {"zero bands", replace_line(good, 2, "# of k-points: 2 # of bands: 0 # of ions: 2"),
         "PROCAR_band:2: the header announces 2 k-points, 0 bands and 2 ions; each must be at "
         "least 1"},
        {"counts beyond the file",
         replace_line(good, 2, "# of k-points: 99999 # of bands: 99999 # of ions: 99"),
         "PROCAR_band:2: the header announces 99999 k-points, 99999 bands and 99 ions, more than "
         "the file holds"},
        {"truncated", first_lines(good, 20),
         "PROCAR_band:21: expected the line of k-point 2, found the end of the file (the header "
         "announces 2 "
         "k-points, 2 bands and 2 ions)"},
        {"truncated inside a band", first_lines(good, 16),
         "PROCAR_band:17: expected an ion row, found the end of the file"},
        {"more bands announced", replace_line(good, 2, test::header_line(2, 3, 2)),
         "PROCAR_band:21: expected the line of band 3 of k-point 1 (\"band N # energy E # occ. "
         "O\"), found \"k-point     2 :    0.06250000 0.12500000 0.18750000     weight = 0....\" "
         "(the header announces 2 k-points, 3 bands and 2 ions)"},
        {"more ions announced", replace_line(good, 2, test::header_line(2, 2, 3)),
         "PROCAR_band:12: expected the total row of band 1 of k-point 1 (\"tot\", 3 orbital sums "
         "and the band total: 5 tokens), found an empty line"},
        {"phase rows after the separator line instead of before it",
         replace_line(good, 12,
                      " \nion          s      p      d\n    1  0.001  0.002  0.003\n    2  0.001  "
                      "0.002  0.003\ncharge 0.1 0.2 0.3"),
         "PROCAR_band:13: expected the line of band 2 of k-point 1 (\"band N # energy E # occ. "
         "O\"), found \"ion          s      p      d\"; the band block before it holds more "
         "lines than the first band of the file (one row per ion and a total row)"},
        {"text after the last block", good + "more text\nand more\n",
         "PROCAR_band:39: expected the header of the spin-down blocks (\"# of k-points: N # of "
         "bands: N # of ions: N\") or the end of the file, found \"and more\""},
        {"energy not a number",
         replace_line(good, 6, "band    1 # energy  -1.2x345678 # occ.  2.00000000"),
         "PROCAR_band:6: expected the line of band 1 of k-point 1 (\"band N # energy E # occ. "
         "O\"), found \"band    1 # energy  -1.2x345678"},
        {"total row short of a column", replace_line(good, 11, "tot    0.020  0.021  0.022"),
         "PROCAR_band:11: expected 5 tokens in the total row of band 1 of k-point 1, found 4"},
        {"orbital sum not a number", replace_line(good, 11, "tot    0.020  *****  0.022  0.023"),
         "PROCAR_band:11: expected the total row of band 1 of k-point 1 (\"tot\", 3 orbital sums "
         "and the band total: 5 tokens): \"*****\" is not a number"},
        {"ion total not a number", replace_line(good, 9, "    1  0.000  0.001  0.002  NaN"),
         "PROCAR_band:9: expected the row of ion 1 of band 1 of k-point 1 (the ion number, its "
         "projections and its total), found \"1  0.000  0.001  0.002  NaN\""},
        {"k-point line without weight",
         replace_line(good, 4, " k-point     1 :    0.00000000 0.00000000 0.00000000"),
         "PROCAR_band:4: expected the line of k-point 1 (\"k-point N : kx ky kz weight = w\"), "
         "found"},
        {"column header missing", replace_line(good, 8, "   1 2 3"),
         "PROCAR_band:8: expected the column header (\"ion\", the orbital columns, \"tot\"), found "
         "\"1 2 3\""},
    };
    for (const auto& c : cases) {
        const std::string msg = error_of(c.text);
        // Only the start of the message has to match, since some cases leave out the end, where
        // the offending line is quoted.
        EXPECT_EQ(msg.rfind(c.message, 0), 0u)
            << c.name << "\n  got:      " << msg << "\n  expected: " << c.message;
    }
}

// Numbers are read as from_chars reads them, the plain decimals VASP writes by a shorter road:
// a token that from_chars reads whole (after one "+") to a finite number gives that number bit for
// bit, and any other token is refused, wherever it stands (ion total, band energy, orbital sum).
TEST(ProcarReader, NumbersReadAsFromCharsReadsThem) {
    const std::string good = procar_text(ProcarSpec{});
    // Some of these look wrong but count as valid: "+-0.5" becomes "-0.5" once the plus is taken
    // off, and "5." and ".5" are read whole. "0x1p3" is refused because from_chars stops after the
    // 0, "1e400" because it is out of range, and "inf" and "nan" because they are not finite.
    const char* tokens[] = {"0.137",
                            "-0.137",
                            "0.000",
                            "-0.000",
                            "9.999",
                            "10.137",
                            "-10.5",
                            "12345.125",
                            ".5",
                            "5.",
                            "-.5",
                            "+0.5",
                            "+-0.5",
                            "1e-3",
                            "1E+2",
                            "0.1234567890123456789",
                            "123456789012345",
                            "1234567890123456",
                            "0000000000000000.5",
                            "x",
                            "-",
                            ".",
                            "1.2.3",
                            "--1",
                            "0.137x",
                            "0x1p3",
                            "inf",
                            "nan",
                            "1e400",
                            "0.-1",
                            "1-2",
                            "-0.13.7"};
    // Each place rebuilds one line around the token and names the field that the token must end up
    // in, so the same list of tokens is tried on an ion row, a band line and a total row.
    struct Place {
        int line;
        std::string before, after;
        std::function<double(const Energy&)> value;
    } places[] = {
        {9, "    1  0.000  0.001  0.002  ", "",
         [](const Energy& e) { return e.DOS_elements(0, 0, 0); }},
        {6, "band    1 # energy  ", " # occ.  2.00000000",
         [](const Energy& e) { return e.energy(0, 0); }},
        {11, "tot    ", "  0.021  0.022  0.023",
         [](const Energy& e) { return e.DOS_orbitals(0, 0, 0); }},
    };
    for (const char* token : tokens) {
        std::string_view t(token);
        // from_chars does not accept a leading plus, so one is removed before asking it for the
        // reference value.
        if (!t.empty() && t[0] == '+') t.remove_prefix(1);
        double expected = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), expected);
        // All three conditions are needed: no error, no characters left over (as in "0.137x"), and
        // a finite result.
        const bool valid =
            r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(expected);
        for (const Place& p : places) {
            SCOPED_TRACE(std::string(token) + " on line " + std::to_string(p.line));
            try {
                const Energy e = read_one(replace_line(good, p.line, p.before + token + p.after));
                ASSERT_TRUE(valid);
                const double got = p.value(e);
                // Comparing the bytes tells -0.0 from 0.0, which == would not, and also catches a
                // difference in the last bit.
                EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << got;
            } catch (const Error& e) {
                EXPECT_FALSE(valid) << e.what();
                // A refusal must also name the line that holds the token, not one further on where
                // the reader might have noticed it.
                EXPECT_EQ(e.line(), p.line);
            }
        }
    }
}

// Reading never looks past the end of the buffer: every cut of a file is either read (when
// only closing blank lines are missing) or refused, never a crash. The text is copied into a
// buffer of exactly its length so that the address sanitizer would see any overrun.
TEST(ProcarReader, EveryCutOfAFileIsReadOrRefused) {
    const std::string good = procar_text(ProcarSpec{});
    // The loop includes n = 0, the empty file, and n = good.size(), the whole file.
    for (std::size_t n = 0; n <= good.size(); ++n) {
        std::unique_ptr<char[]> buf(new char[n == 0 ? 1 : n]);
        std::memcpy(buf.get(), good.data(), n);
        try {
            Procar p = get_energies(std::string_view(buf.get(), n), "PROCAR_band");
            // A cut that is still read may lack at most the last five bytes; a shorter text has to
            // end in an Error.
            EXPECT_GE(n, good.size() - 5) << n;
        } catch (const Error& e) {
            EXPECT_EQ(e.file(), "PROCAR_band");
        }
    }
}

// A file is streamed through a buffer of a few megabytes: lines that cross a refill, a line
// longer than the buffer and a cut file read from disk exactly as from memory.
TEST(ProcarReader, FileReadsAsMemory) {
    ProcarSpec s;
    s.nk = 150;
    s.nb = 40;
    s.ni = 30;
    // The title is replaced by 5 MiB of x, which makes the first line the overlong one. The rest
    // of the generated text follows unchanged, so line numbers stay as they were.
    const std::string text = std::string(5 << 20, 'x') +
                             procar_text(s).substr(std::string("PROCAR lm decomposed").size());
    // Keeps the sizes above large enough for the text after the long first line to need more than
    // one buffer filling.
    ASSERT_GT(text.size(), 11u << 20);
    test::TempFolder f;
    f.write("PROCAR", text);
    expect_same_record(read_procar_file(f.file("PROCAR")).channels.at(0), read_one(text, "PROCAR"));
    // Each k-point block has 40 x 35 + 3 = 1403 lines, so dropping 5000 bytes ends the text inside
    // the last block.
    const std::string cut = text.substr(0, text.size() - 5000);
    f.write("PROCAR", cut);
    // The two messages start with different file names. The path is cut off the second and
    // replaced by the name used in memory, so line number and reason are compared in full.
    EXPECT_EQ(error_of(cut), [&] {
        try {
            read_procar_file(f.file("PROCAR"));
        } catch (const Error& e) {
            std::string m = e.what();
            return "PROCAR_band" + m.substr(f.file("PROCAR").size());
        }
        return std::string("no error");
    }());
    EXPECT_THROW(read_procar_file(f.file("missing")), Error);
}

// Random damage (a changed, dropped or doubled byte) gives a record or an error naming the
// file, never a crash or a read past the buffer.
TEST(ProcarReader, DamagedBytesAreReadOrRefused) {
    ProcarSpec s;
    // K-point 2 gets 0, -0.25 and 0.25, so the damaged text also contains a negative number joined
    // to the one before it.
    s.coordinate = [](int i, int c) { return c == 1 ? -0.25 * i : 0.125 * c; };
    const std::string good = procar_text(s);
    test::Damage damage;
    for (int round = 0; round < 3000; ++round) {
        // Each round starts again from the intact text, so damage does not add up. An empty result
        // stands for a refused file.
        if (const std::optional<Procar> p = test::read_from_exact_buffer(damage(good))) {
            EXPECT_EQ(p->channels.at(0).nk(), 2u);
        }
    }
}
