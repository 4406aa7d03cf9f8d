// PROCAR layouts besides one spin channel of LORBIT = 10 or 11: both spin channels of an
// ISPIN = 2 run, the four blocks of a non-collinear band, phase rows (LORBIT = 12 and 14), f
// orbitals with the empty line VASP writes after their total rows, blank lines between blocks in
// any count, and k-point blocks beyond those the header announces.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "../temp_folder.hpp"
#include "analysis/procar_reader.hpp"
#include "common/error.hpp"
#include "procar_checks.hpp"

using namespace orvalis;
using namespace orvalis::test;

namespace {

// The nine s, p and d columns, used here with phase rows that carry one number more. A
// one-row-per-ion phase row holds a real and an imaginary part for each column, so nine columns
// give 18 numbers, and 19 in that layout.
const std::vector<std::string> nine_columns{"s",   "py",  "pz",  "px",   "dxy",
                                            "dyz", "dz2", "dxz", "x2-y2"};

// Sixteen columns: the nine above in the same order, then the seven f columns. The total column is
// not listed, since the reader's count of orbitals is compared with the size of this list.
const std::vector<std::string> f_columns{"s",   "py",   "pz",    "px",    "dxy",  "dyz",
                                         "dz2", "dxz",  "x2-y2", "fy3x2", "fxyz", "fyz2",
                                         "fz3", "fxz2", "fzx2",  "fx3"};

// The spin-down blocks of `s`: the same k-points, every other number different.
ProcarSpec spin_down(ProcarSpec s) {
    // In these functions i is the k-point and j the band, both from 0. Band 1 at k-point 0 gives
    // -1.75 + 1.5 = -0.25, and at k-point 1 it gives -0.3125. The steps are exact binary
    // fractions, so the tests can compare with equality.
    s.energy = [](int i, int j) { return -1.75 + 1.5 * j - 0.0625 * i; };
    // Band 0 is occupied at both k-points and band 1 only at the second, so a mix-up of band and
    // k-point changes the result.
    s.occupation = [](int i, int j) { return j == 0 || i == 1 ? 1.0 : 0.0; };
    // The digits encode the position: k-point, band, row and column. Row k equal to the number of
    // ions is the total row, and column c equal to the number of orbitals is the total column. For
    // i = 1, j = 1, k = 2, c = 3 the value is 0.5 + 1.123 = 1.623. With ten columns or more,
    // neighbouring rows can share a value: column 10 of a row equals column 0 of the next.
    s.projection = [](int i, int j, int k, int c) {
        return 0.5 + 0.001 * (1000 * i + 100 * j + 10 * k + c);
    };
    // The argument is a copy, so the caller's spin-up spec stays as it was. Counts, columns and
    // layout switches carry over unchanged, as both channels of one file must agree in them.
    return s;
}

// The one-channel file of the numbers the reader keeps of `s`: no magnetisation blocks, no
// phase rows, no blank lines besides the separators and only the blocks the header announces.
Energy plain_record(ProcarSpec s) {
    // Each switch that adds lines is put back here, while the counts, the columns and the number
    // functions stay. A new layout switch in ProcarSpec has to be reset here too, or the reference
    // record would come from the very layout under test.
    s.noncollinear = false;
    s.phase = PhaseRows::none;
    s.charge_line = false;
    s.blank_after_total = false;
    s.extra_blank_lines = 0;
    s.unannounced_kpoints = 0;
    return read_one(procar_text(s), "PROCAR_DOS");
}

std::string drop_lines(const std::string& text, int first, int count) {
    auto lines = split_lines(text);
    std::string out;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i)
        if (i + 1 < first || i + 1 >= first + count) out += std::string(lines[i]) + "\n";
    return out;
}

}  // namespace

// Each layout gives the numbers of the same file written without its extra lines, from the
// whole text, streamed from disk and from a stream of unknown size alike; ISPIN = 2 gives both
// channels.
TEST(ProcarLayouts, EveryLayoutReadsTheNumbersOfItsPlainFile) {
    // Each case starts from a default spec (2 k-points, 2 bands, 2 ions, columns s p d) that
    // `make` changes. With `two_spins` the file also gets the blocks of spin_down(). `layout` is
    // the exact description the reader must return; there is one for the file, not one per
    // channel.
    struct Case {
        std::string name;
        std::function<void(ProcarSpec&)> make;
        bool two_spins;
        std::string layout;
    } cases[] = {
        {"ISPIN = 2",
         [](ProcarSpec& s) {
             // Four columns, as in the s p d f case further down, yet LORBIT = 11 is expected here
             // and LORBIT = 10 there. The names of the columns decide, not how many there are.
             s.orbitals = {"s", "py", "pz", "px"};
         },
         true, "LORBIT = 11"},
        {"ISPIN = 2, one k-point, band and ion", [](ProcarSpec& s) { s.nk = s.nb = s.ni = 1; },
         true, "LORBIT = 10"},
        {"non-collinear", [](ProcarSpec& s) { s.noncollinear = true; }, false, "LORBIT = 10"},
        {"non-collinear, one ion",
         [](ProcarSpec& s) {
             s.noncollinear = true;
             s.ni = 1;
         },
         false, "LORBIT = 10"},
        {"LORBIT = 12 up to VASP 5.4.1: two phase rows per ion",
         [](ProcarSpec& s) { s.phase = PhaseRows::two_per_ion; }, false,
         "LORBIT = 12 (phase rows skipped)"},
        {"LORBIT = 12, two phase rows of one ion",
         [](ProcarSpec& s) {
             // Two rows per ion hold the real parts and then the imaginary parts, so three columns
             // give 3 numbers a row instead of the 6 of a single row. That count is what separates
             // the two phase layouts.
             s.phase = PhaseRows::two_per_ion;
             s.ni = 1;
         },
         false, "LORBIT = 12 (phase rows skipped)"},
        {"LORBIT = 12: one phase row per ion",
         [](ProcarSpec& s) { s.phase = PhaseRows::one_per_ion; }, false,
         "LORBIT = 12 (phase rows skipped)"},
        {"LORBIT = 12 or 14 with charge lines, ISPIN = 2",
         [](ProcarSpec& s) {
             s.phase = PhaseRows::one_per_ion;
             // A charge line after the phase rows changes the expected description from 12 alone
             // to "12 or 14".
             s.charge_line = true;
         },
         true, "LORBIT = 12 or 14 (phase rows and charge lines skipped)"},
        {"LORBIT = 14, one k-point, band and ion",
         [](ProcarSpec& s) {
             s.phase = PhaseRows::one_per_ion;
             s.charge_line = true;
             s.nk = s.nb = s.ni = 1;
         },
         false, "LORBIT = 12 or 14 (phase rows and charge lines skipped)"},
        {"f orbitals", [](ProcarSpec& s) { s.orbitals = f_columns; }, false, "LORBIT = 11"},
        {"f orbitals with phase rows and charge lines",
         [](ProcarSpec& s) {
             s.orbitals = f_columns;
             s.phase = PhaseRows::one_per_ion;
             s.charge_line = true;
         },
         false, "LORBIT = 12 or 14 (phase rows and charge lines skipped)"},
        {"f orbitals of VASP 5.4: an empty line after every total row",
         [](ProcarSpec& s) {
             s.orbitals = f_columns;
             // The empty line after a total row must not be taken for the end of the band block.
             // It is accepted because the file has f columns; the refusal test below shows the
             // same line as an error in an s p d file.
             s.blank_after_total = true;
         },
         false, "LORBIT = 11"},
        {"f orbitals, empty lines after total rows, ISPIN = 2, one k-point, band and ion",
         [](ProcarSpec& s) {
             s.orbitals = f_columns;
             s.blank_after_total = true;
             s.nk = s.nb = s.ni = 1;
         },
         true, "LORBIT = 11"},
        {"s p d f, empty lines after the total rows of a non-collinear run",
         [](ProcarSpec& s) {
             s.orbitals = {"s", "p", "d", "f"};
             s.blank_after_total = true;
             // In this run an empty line can also stand between the total block and the
             // magnetisation blocks of the same band, where the reader must carry on with the
             // band.
             s.noncollinear = true;
         },
         false, "LORBIT = 10"},
        {"f orbitals, empty lines after total rows, then phase rows of VASP 5.4.1",
         [](ProcarSpec& s) {
             s.orbitals = f_columns;
             s.blank_after_total = true;
             // Here the empty line separates the total row from the phase rows, which still belong
             // to the band.
             s.phase = PhaseRows::two_per_ion;
         },
         false, "LORBIT = 12 (phase rows skipped)"},
        {"LORBIT = 12 of VASP 5.4.4: dx2-y2 and one number more per phase row",
         [](ProcarSpec& s) {
             s.orbitals = nine_columns;
             s.phase = PhaseRows::one_per_ion_and_one;
         },
         false, "LORBIT = 12 (phase rows skipped)"},
        {"LORBIT = 14 of VASP 5.4.4 with charge lines, ISPIN = 2",
         [](ProcarSpec& s) {
             s.orbitals = nine_columns;
             s.phase = PhaseRows::one_per_ion_and_one;
             s.charge_line = true;
         },
         true, "LORBIT = 12 or 14 (phase rows and charge lines skipped)"},
        {"non-collinear, three more blank lines at every gap between blocks",
         [](ProcarSpec& s) {
             s.noncollinear = true;
             s.extra_blank_lines = 3;
         },
         false, "LORBIT = 10"},
        {"a blank line more at every gap between blocks, ISPIN = 2",
         [](ProcarSpec& s) { s.extra_blank_lines = 1; }, true, "LORBIT = 10"},
        {"two k-point blocks more than the header announces",
         [](ProcarSpec& s) { s.unannounced_kpoints = 2; }, false,
         "LORBIT = 10; from line 38 on, k-point blocks beyond the 2 the header announces, not "
         "read"},
    };
    // One folder serves all cases; each writes its own PROCAR_DOS over the one before.
    TempFolder f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh spec for every case, so no switch leaks into the next one.
        ProcarSpec up;
        c.make(up);
        // spin_down() is applied after `make`, so the second channel has the counts, columns and
        // extra lines of the first.
        const std::string text =
            c.two_spins ? spin_procar_text(up, spin_down(up)) : procar_text(up);
        f.write("PROCAR_DOS", text);
        TextStream stream(text, 700);
        // The same text goes through all three ways of reading, and each must give equal channels,
        // layout and flags. The stream is read once, so it is made anew for each case.
        for (const Procar& p :
             {get_energies(text, "PROCAR_DOS"), read_procar_file(f.file("PROCAR_DOS")),
              read_procar_stream(stream, "PROCAR_DOS")}) {
            ASSERT_EQ(p.channels.size(), c.two_spins ? 2u : 1u);
            EXPECT_EQ(p.layout, c.layout);
            EXPECT_EQ(p.noncollinear, up.noncollinear);
            expect_same_record(p.channels[0], plain_record(up));
            if (c.two_spins) expect_same_record(p.channels[1], plain_record(spin_down(up)));
            // The total column does not count as an orbital: f_columns gives 16.
            for (const Energy& e : p.channels) EXPECT_EQ(e.no(), up.orbitals.size());
        }
    }
}

// Checks the second channel against numbers worked out from the spec rather than against another
// reading, so an error shared by both readings would still show. Bands come first and k-points
// second in the records, the reverse of the argument order of the spec functions.
TEST(ProcarLayouts, SpinDownChannelHoldsItsOwnNumbers) {
    ProcarSpec up;
    const ProcarSpec down = spin_down(up);
    Procar p = get_energies(spin_procar_text(up, down), "PROCAR_DOS");
    ASSERT_EQ(p.channels.size(), 2u);
    EXPECT_EQ(p.layout, "LORBIT = 10");
    const Energy& d = p.channels[1];
    EXPECT_EQ(d.file, "PROCAR_DOS");
    EXPECT_EQ(d.orbital_names, p.channels[0].orbital_names);
    EXPECT_EQ(d.kpts, p.channels[0].kpts);
    // Band 1 at k-point 0, where the two channels differ: -0.25 in spin down and -1.0 in spin up.
    EXPECT_EQ(d.energy(1, 0), -0.25);
    EXPECT_EQ(p.channels[0].energy(1, 0), -1.0);
    EXPECT_EQ(d.occ(1, 1), 1.0);
    EXPECT_EQ(p.channels[0].occ(1, 1), 0.0);
    // The file holds three decimals, so the expected value goes through the same format before the
    // comparison. Column 3 is the total after s, p and d: 0.5 + 1.103 = 1.603 for the first ion.
    EXPECT_EQ(d.DOS_elements(1, 1, 0), as_written("%.3f", down.projection(1, 1, 0, 3)));
    // Row 2 is the total row of the two ions and column 2 is d, so the orbital sums come from the
    // total row: 0.5 + 1.022 = 1.522.
    EXPECT_EQ(d.DOS_orbitals(0, 1, 2), as_written("%.3f", down.projection(1, 0, 2, 2)));
    EXPECT_EQ(d.totDOS(1, 1), 1.623);  // 0.5 + 1.123: the last total row of the file
}

// A non-collinear band: the total block gives the projections; of the mx, my and mz blocks
// only the mz total is kept.
TEST(ProcarLayouts, NonCollinearTotalBlockAndMzTotal) {
    ProcarSpec s;
    s.noncollinear = true;
    // Three bands against two k-points, so swapped axes show in the sizes checked below.
    s.nb = 3;
    Procar p = get_energies(procar_text(s), "PROCAR_band");
    ASSERT_TRUE(p.noncollinear);
    ASSERT_EQ(p.channels.size(), 1u);
    const Energy& e = p.channels[0];
    ASSERT_EQ(e.mz_total.n0, 3u);
    ASSERT_EQ(e.mz_total.n1, 2u);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) {
            // Block 3 is mz, row 2 the total row and column 3 the total column; the line after it
            // takes the same place from the total block.
            EXPECT_EQ(e.mz_total(j, i), as_written("%.3f", s.magnetisation(i, j, 3, 2, 3)));
            EXPECT_EQ(e.totDOS(j, i), as_written("%.3f", s.projection(i, j, 2, 3)));
        }
    // Written out as plain numbers, so that the check does not rest on the spec functions alone.
    EXPECT_EQ(e.mz_total(2, 1), 3.125);
    // Band 2, k-point 1, second ion, total column: 0.001 * (1000 + 200 + 10 + 3) = 1.213.
    EXPECT_EQ(e.DOS_elements(2, 1, 1), 1.213);  // ion 2 of the total block, not of mx
}

// Files of none of the layouts, or whose bands do not all follow the first band's layout:
// each is refused with the line and what was expected there, never with a guess of the
// LORBIT that wrote it.
TEST(ProcarLayouts, RefusesWhatNoLayoutExplains) {
    // The valid files that the cases below damage. The line numbers in the expected messages
    // depend on the counts and switches set here, so changing one of them moves those numbers.
    ProcarSpec plain;
    ProcarSpec phase;
    phase.phase = PhaseRows::one_per_ion;
    ProcarSpec charge = phase;
    charge.charge_line = true;
    // With three bands, the damaged band 2 still has a band after it.
    charge.nb = 3;
    ProcarSpec nc;
    nc.noncollinear = true;
    const std::string spin = spin_procar_text(plain, spin_down(plain));
    ProcarSpec gaps;
    gaps.extra_blank_lines = 2;
    ProcarSpec more_kpoints;
    more_kpoints.unannounced_kpoints = 1;
    // Band 2 of `charge` with a phase row of a third ion after that of ion 2 (line 25).
    const std::string row = std::string(split_lines(procar_text(charge))[24]);
    // The first five characters of a phase row hold the ion number, so the copy keeps the numbers
    // and gets a 3 in front. The new line lands at 26, where the charge line of band 2 was.
    const std::string extra_row =
        replace_line(procar_text(charge), 25, row + "\n    3" + row.substr(5));
    struct Case {
        std::string name, text, message;
    } cases[] = {
        {"phase header naming other columns",
         replace_line(procar_text(phase), 12, "ion          s             p             f"),
         "PROCAR_band:12: expected the header of the phase rows of band 1 of k-point 1 (\"ion s "
         "p d\"), found \"ion          s             p             f\""},
        {"title announcing phase rows that are not there",
         replace_line(procar_text(plain), 1, "PROCAR lm decomposed + phase"),
         "PROCAR_band:12: the title line announces phase factors (\"+ phase\"): expected the "
         "header of the phase rows of band 1 of k-point 1 (\"ion s p d\"), found an empty line"},
        {"phase rows of neither layout",
         replace_line(procar_text(phase), 13, "    1  0.100  0.200  0.300  0.400"),
         "PROCAR_band:13: expected the phase row of ion 1 of band 1 of k-point 1: 6 numbers "
         "(real and imaginary part of each orbital column) after the ion number, or 3 numbers "
         "on each of two rows per ion (real parts, then imaginary parts), found \"1  0.100  "
         "0.200  0.300  0.400\""},
        {"a later band without its charge line", drop_lines(procar_text(charge), 26, 1),
         "PROCAR_band:26: expected the charge line of band 2 of k-point 1 (\"charge\" and 4 "
         "numbers, as in the first band), found an empty line"},
        {"a later band with one phase row too many", extra_row,
         "PROCAR_band:26: expected the charge line of band 2 of k-point 1 (\"charge\" and 4 "
         "numbers, as in the first band), found \"3" +
             row.substr(5, row.find_last_not_of(' ') - 4) + "\""},
        {"a later phase row of another ion",
         replace_line(procar_text(phase), 24, "    3 -0.280  0.190 -0.279  0.190 -0.278  0.190"),
         "PROCAR_band:24: expected the phase row of ion 2 of band 2 of k-point 1 (the ion number "
         "and 6 numbers, as in the first band), found \"3 -0.280"},
        {"a non-collinear band without its mz block", drop_lines(procar_text(nc), 34, 3),
         "PROCAR_band:34: expected the row of ion 1 of the mz block of band 2 of k-point 1 (the "
         "ion number, its projections and its total), found an empty line"},
        {"a non-collinear run followed by a second set of blocks",
         spin_procar_text(nc, spin_down(nc)),
         "PROCAR_band:73: a second set of blocks follows, but the bands of this file are those "
         "of a non-collinear run (total, mx, my, mz), which has only one; expected the end of "
         "the file"},
        {"spin down of other counts", replace_line(spin, 37, header_line(2, 3, 2)),
         "PROCAR_band:37: the header of the spin-down blocks announces 2 k-points, 3 bands and 2 "
         "ions, the spin-up blocks 2, 2 and 2; both spin directions must have the same"},
        {"spin down of other orbital columns",
         replace_line(spin, 43, "ion          s      p      f    tot"),
         "PROCAR_band:43: expected the column header of the spin-up blocks (\"ion s p d tot\"), "
         "found \"ion          s      p      f    tot\""},
        {"spin down on other k-points",
         replace_line(spin, 56, kpoint_line(2, 0.0625, 0.125, -0.1875, 0.5)),
         "PROCAR_band:56: k-point 2 of the spin-down blocks differs from that of spin up "
         "(number, coordinates or weight); both spin directions must have the same k-points"},
        {"spin down cut short", first_lines(spin, 55),
         "PROCAR_band:56: expected the line of k-point 2 of the spin-down blocks, found the end "
         "of the file (the header announces 2 k-points, 2 bands and 2 ions)"},
        {"a third set of blocks", spin + channel_text(plain),
         "PROCAR_band:73: a third set of blocks follows; a PROCAR file holds at most two spin "
         "directions"},
        {"text after the spin-down blocks", spin + "x\ny\n",
         "PROCAR_band:74: expected the end of the file, found \"y\""},
        {"a line of text among the blank lines between k-point blocks",
         replace_line(procar_text(gaps), 31, "x"),
         "PROCAR_band:31: expected the line of k-point 2 (\"k-point N : kx ky kz weight = w\"), "
         "found \"x\""},
        {"a line of text among the blank lines after a band line",
         replace_line(procar_text(gaps), 13, "0.5"),
         "PROCAR_band:13: expected the column header (\"ion\", the orbital columns, \"tot\"), "
         "found \"0.5\""},
        {"a blank line after a total row, in a file without f orbitals",
         replace_line(procar_text(nc), 11, std::string(split_lines(procar_text(nc))[10]) + "\n"),
         "PROCAR_band:13: expected the line of band 2 of k-point 1 (\"band N # energy E # occ. "
         "O\"), found \"1  1.000  1.001  1.002  1.003\"; the band block before it holds more "
         "lines than the first band of the file (one row per ion and a total row)"},
        {"a later k-point block that restarts the numbering (a line of text is taken for the "
         "closing line)",
         replace_line(procar_text(more_kpoints), 38, kpoint_line(1, 0.0, 0.0, 0.0, 0.5)),
         "PROCAR_band:40: expected the header of the spin-down blocks (\"# of k-points: N # of "
         "bands: N # of ions: N\") or the end of the file, found \"band    1 # energy"},
        {"a gzip file", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x8d\n\xff\x01", 14),
         "PROCAR_band:1: is compressed with gzip (it starts with the bytes \\x1f\\x8b); expected "
         "a PROCAR file as VASP writes it"},
        {"bytes of no text", replace_line(procar_text(plain), 2, "\x89PNG\r\x1a\x01\x7f\xc3"),
         "PROCAR_band:2: expected the header \"# of k-points: N # of bands: N # of ions: N\", "
         "found \"\\x89PNG\\x0d\\x1a\\x01\\x7f\\xc3\""},
    };
    for (const auto& c : cases) {
        const std::string msg = error_of(c.text);
        // A match at position 0 only, so the message must begin with the expected text but may go
        // on after it.
        EXPECT_EQ(msg.rfind(c.message, 0), 0u)
            << c.name << "\n  got:      " << msg << "\n  expected: " << c.message;
        // Holds for every case, including those with phase rows, so a message that names a LORBIT
        // value fails here even when its beginning is right.
        EXPECT_EQ(msg.find("LORBIT"), std::string::npos) << c.name << ": " << msg;
    }
}

// Every cut of a two-channel file and of a non-collinear file is read or refused, never a
// crash. A two-channel file reads whole, or as its spin-up channel alone only when it is cut
// between the last band of spin up and the header of spin down.
TEST(ProcarLayouts, EveryCutIsReadOrRefused) {
    ProcarSpec up;
    up.phase = PhaseRows::one_per_ion;
    up.charge_line = true;
    const std::string up_text = procar_text(up);
    const std::string spin = spin_procar_text(up, spin_down(up));
    // The text ends in three newlines: the end of the charge line and two blank lines. Subtracting
    // 3 cuts just before the first of them.
    const std::size_t up_end = up_text.size() - 3;      // after the last charge line
    // The spin-down header takes the place of the second blank line, so it starts one byte before
    // the length of the spin-up text. The assertion below stops the test if the builder changes
    // this.
    const std::size_t down_start = up_text.size() - 1;  // the header of spin down
    ASSERT_EQ(spin.compare(down_start, 5, "# of "), 0);
    ProcarSpec nc;
    nc.noncollinear = true;
    nc.ni = 1;
    for (const std::string& text : {spin, procar_text(nc)}) {
        // Runs from the empty text to the whole file, both included.
        for (std::size_t n = 0; n <= text.size(); ++n) {
            // The buffer is exactly as long as the cut and has no terminator, so a read past the
            // end leaves the allocation, where a memory checker can catch it. The empty cut still
            // gets one byte to point to.
            std::unique_ptr<char[]> buf(new char[n == 0 ? 1 : n]);
            std::memcpy(buf.get(), text.data(), n);
            try {
                Procar p = get_energies(std::string_view(buf.get(), n), "PROCAR_band");
                // One channel from the two-channel text is right for just three cuts, from up_end
                // to down_start. One byte further the spin-down header has begun, and the file
                // must then be refused until it is nearly whole. Any other successful read may
                // lack no more than the last five bytes.
                if (p.channels.size() == 1 && text == spin)
                    EXPECT_TRUE(n >= up_end && n <= down_start) << n;
                else
                    EXPECT_GE(n, text.size() - 5) << n;
            } catch (const Error& e) {
                // A refusal must carry the name passed to the reader.
                EXPECT_EQ(e.file(), "PROCAR_band");
            }
        }
    }
}

// Random damage (a changed, dropped or doubled byte) gives the records of the layout or an
// error naming the file, never a crash or a read past the buffer.
TEST(ProcarLayouts, DamagedBytesAreReadOrRefused) {
    // Between them the two texts hold both phase layouts, charge lines, a second spin channel and
    // magnetisation blocks, so damage can fall on each of these.
    ProcarSpec up;
    up.phase = PhaseRows::two_per_ion;
    ProcarSpec nc;
    nc.noncollinear = true;
    nc.phase = PhaseRows::one_per_ion;
    nc.charge_line = true;
    test::Damage damage("1");
    for (const std::string& good : {spin_procar_text(up, spin_down(up)), procar_text(nc)}) {
        // The search starts at byte 40, beyond the start of the first header, so only a second
        // header, that of spin down, is found.
        const bool two = good.find("# of k-points", 40) != std::string::npos;
        for (int round = 0; round < 3000; ++round) {
            // Each round damages the intact text afresh, so damage does not build up.
            const std::optional<Procar> p = test::read_from_exact_buffer(damage(good));
            // No record came back this round, so there is nothing to compare.
            if (!p) continue;
            // Damage may alter a number unnoticed, but a file that is accepted must keep its kind:
            // two channels or one, non-collinear or not, and two k-points in each channel.
            EXPECT_EQ(p->channels.size(), two ? 2u : 1u) << "round " << round;
            EXPECT_EQ(p->noncollinear, !two) << "round " << round;
            for (const Energy& e : p->channels) EXPECT_EQ(e.nk(), 2u);
        }
    }
}
