// A PROCAR file read in runs of k-point blocks on several threads gives the records of the
// one-thread reader, and for a damaged file its message: the same file, line and reason, also
// when the fault lies in a later run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../realdata.hpp"
#include "../temp_folder.hpp"
#include "analysis/procar_reader.hpp"
#include "common/error.hpp"
#include "common/text_file.hpp"
#include "procar_checks.hpp"

using namespace orvalis;
using namespace orvalis::test;

namespace {

ProcarSplit runs_at(std::vector<std::size_t> starts, ProcarSplitStats* stats = nullptr,
                    std::size_t threads = 2) {
    ProcarSplit s;
    s.run_starts = std::move(starts);
    s.threads = threads;
    s.stats = stats;
    return s;
}

ProcarSplit pieces(std::size_t n, ProcarSplitStats* stats = nullptr, std::size_t threads = 2) {
    ProcarSplit s;
    s.pieces = n;
    s.threads = threads;
    s.stats = stats;
    return s;
}

// Every k-point block after the first starts a run.
ProcarSplit every_block(std::size_t blocks, ProcarSplitStats* stats = nullptr) {
    std::vector<std::size_t> starts;
    for (std::size_t g = 1; g < blocks; ++g) starts.push_back(g);
    return runs_at(starts, stats);
}

// The spin-down blocks of `s`: the same k-points, every other number different.
ProcarSpec spin_down(ProcarSpec s) {
    s.energy = [](int i, int j) { return -1.75 + 1.5 * j - 0.0625 * i; };
    s.projection = [](int i, int j, int k, int c) {
        return 0.5 + 0.001 * (1000 * i + 100 * j + 10 * k + c);
    };
    return s;
}

// What a read gives: the records, or the error.
struct Outcome {
    std::optional<Procar> procar;
    std::string file, reason;
    long line = 0;
};

Outcome outcome(const std::function<Procar()>& read) {
    Outcome o;
    try {
        o.procar = read();
    } catch (const Error& e) {
        o.file = e.file();
        o.line = e.line();
        o.reason = e.reason();
    }
    return o;
}

// Bit for bit: a -0.0 read as 0.0 is a difference.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

void expect_same_procar(const Procar& a, const Procar& b) {
    EXPECT_EQ(a.layout, b.layout);
    EXPECT_EQ(a.noncollinear, b.noncollinear);
    ASSERT_EQ(a.channels.size(), b.channels.size());
    for (std::size_t c = 0; c < a.channels.size(); ++c) {
        SCOPED_TRACE("channel " + std::to_string(c));
        const Energy& x = a.channels[c];
        const Energy& y = b.channels[c];
        EXPECT_EQ(x.file, y.file);
        EXPECT_EQ(x.orbital_names, y.orbital_names);
        EXPECT_EQ(x.coord, y.coord);
        EXPECT_TRUE(same_bits(x.kpts, y.kpts));
        EXPECT_TRUE(same_bits(x.weight, y.weight));
        EXPECT_TRUE(same_bits(x.energy.data, y.energy.data));
        EXPECT_TRUE(same_bits(x.occ.data, y.occ.data));
        EXPECT_TRUE(same_bits(x.totDOS.data, y.totDOS.data));
        EXPECT_TRUE(same_bits(x.DOS_elements.data, y.DOS_elements.data));
        EXPECT_TRUE(same_bits(x.DOS_orbitals.data, y.DOS_orbitals.data));
        EXPECT_TRUE(same_bits(x.mz_total.data, y.mz_total.data));
        EXPECT_EQ(x.DOS_elements.n2, y.DOS_elements.n2);
        EXPECT_EQ(x.DOS_orbitals.n2, y.DOS_orbitals.n2);
        EXPECT_EQ(x.mz_total.n0, y.mz_total.n0);
    }
}

void expect_same_outcome(const Outcome& a, const Outcome& b) {
    ASSERT_EQ(a.procar.has_value(), b.procar.has_value())
        << "one thread: " << (a.procar ? "records" : a.reason)
        << "\nsplit:      " << (b.procar ? "records" : b.reason);
    if (a.procar) {
        expect_same_procar(*a.procar, *b.procar);
        return;
    }
    EXPECT_EQ(a.file, b.file);
    EXPECT_EQ(a.line, b.line) << a.reason << "\n" << b.reason;
    EXPECT_EQ(a.reason, b.reason);
}

const std::vector<std::string> nine_columns{"s",   "py",  "pz",  "px",   "dxy",
                                            "dyz", "dz2", "dxz", "x2-y2"};

// A file of every layout the builder writes, with `nk` k-points.
struct LayoutCase {
    std::string name;
    std::function<void(ProcarSpec&)> make;
    bool two_spins = false;
};

std::vector<LayoutCase> layouts() {
    return {
        {"LORBIT = 10", [](ProcarSpec&) {}},
        {"LORBIT = 11", [](ProcarSpec& s) { s.orbitals = nine_columns; }},
        {"ISPIN = 2", [](ProcarSpec& s) { s.orbitals = nine_columns; }, true},
        {"non-collinear", [](ProcarSpec& s) { s.noncollinear = true; }},
        {"two phase rows per ion", [](ProcarSpec& s) { s.phase = PhaseRows::two_per_ion; }},
        {"one phase row per ion and charge lines, ISPIN = 2",
         [](ProcarSpec& s) {
             s.phase = PhaseRows::one_per_ion;
             s.charge_line = true;
         },
         true},
        {"separators holding text",
         [](ProcarSpec& s) {
             s.separator = "-- end of band --";
             s.kpoint_separator = "end of k-point";
         }},
        {"non-collinear with phase rows",
         [](ProcarSpec& s) {
             s.noncollinear = true;
             s.phase = PhaseRows::one_per_ion;
         }},
        {"f orbitals with an empty line after every total row, non-collinear",
         [](ProcarSpec& s) {
             s.orbitals = {"s", "p", "d", "f"};
             s.blank_after_total = true;
             s.noncollinear = true;
         }},
        {"f orbitals with empty lines after total rows and phase rows, ISPIN = 2",
         [](ProcarSpec& s) {
             s.orbitals = {"s", "p", "d", "f"};
             s.blank_after_total = true;
             s.phase = PhaseRows::two_per_ion;
         },
         true},
        {"phase rows of VASP 5.4.4 and charge lines",
         [](ProcarSpec& s) {
             s.orbitals = nine_columns;
             s.phase = PhaseRows::one_per_ion_and_one;
             s.charge_line = true;
         }},
        {"two more blank lines at every gap, ISPIN = 2",
         [](ProcarSpec& s) { s.extra_blank_lines = 2; }, true},
        {"k-point blocks beyond those the header announces",
         [](ProcarSpec& s) { s.unannounced_kpoints = 3; }},
    };
}

std::string text_of(const LayoutCase& c, ProcarSpec s) {
    c.make(s);
    return c.two_spins ? spin_procar_text(s, spin_down(s)) : procar_text(s);
}

}  // namespace

// Files of every layout, cut into runs in several ways, read from memory and from disk: the
// records of the one-thread reader, and every planned run is taken as read (none is read again
// in order).
TEST(ProcarSplit, EveryLayoutGivesTheOneThreadRecords) {
    TempFolder f;
    for (const LayoutCase& c : layouts()) {
        SCOPED_TRACE(c.name);
        ProcarSpec s;
        s.nk = 7;
        s.nb = 3;
        s.ni = 3;
        const std::string text = text_of(c, s);
        const std::size_t blocks = (c.two_spins ? 2 : 1) * 7;
        f.write("PROCAR", text);
        const Procar one = get_energies(text, "PROCAR");
        const Procar one_file = read_procar_file(f.file("PROCAR"), one_thread());
        for (const auto& split : {pieces(2), pieces(3), pieces(5), every_block(blocks),
                                  runs_at({3, 4}), runs_at({blocks - 1})}) {
            ProcarSplitStats stats;
            ProcarSplit counted = split;
            counted.stats = &stats;
            expect_same_procar(one, get_energies(text, "PROCAR", counted));
            expect_same_procar(one_file, read_procar_file(f.file("PROCAR"), counted));
            EXPECT_GT(stats.runs, 0u);
            EXPECT_EQ(stats.runs_used, stats.runs);
        }
        ProcarSplitStats stats;
        expect_same_procar(one, get_energies(text, "PROCAR", every_block(blocks, &stats)));
        EXPECT_EQ(stats.runs, blocks - 1);
    }
}

// Asked for, every reading road (in order, in runs, from a stream) keeps each ion row's orbital
// columns as written, for both spin channels and the total block of a non-collinear run; not
// asked for, none are kept.
TEST(ProcarSplit, ProjectionsKeptByEveryReadingRoad) {
    TempFolder f;
    for (const LayoutCase& c : layouts()) {
        SCOPED_TRACE(c.name);
        ProcarSpec s;
        s.nk = 7;
        s.nb = 3;
        s.ni = 3;
        const std::string text = text_of(c, s);
        c.make(s);
        const std::size_t blocks = (c.two_spins ? 2 : 1) * 7;
        f.write("PROCAR", text);
        EXPECT_TRUE(get_energies(text, "PROCAR").channels[0].projections.empty());
        std::vector<std::pair<std::string, Procar>> reads;
        ProcarSplit in_order = one_thread();
        in_order.projections = true;
        reads.emplace_back("in order", get_energies(text, "PROCAR", in_order));
        for (ProcarSplit split : {pieces(3), every_block(blocks)}) {
            split.projections = true;
            reads.emplace_back("runs", read_procar_file(f.file("PROCAR"), split));
        }
        TextStream stream(text, 97);
        reads.emplace_back("stream", read_procar_stream(stream, "PROCAR", true));
        for (const auto& [road, p] : reads) {
            SCOPED_TRACE(road);
            ASSERT_EQ(p.channels.size(), c.two_spins ? 2u : 1u);
            for (std::size_t ch = 0; ch < p.channels.size(); ++ch) {
                const ProcarSpec spec = ch == 0 ? s : spin_down(s);
                const Projections& a = p.channels[ch].projections;
                const std::size_t no = spec.orbitals.size();
                ASSERT_EQ(a.n0, 3u);
                ASSERT_EQ(a.n1, 7u);
                ASSERT_EQ(a.n2, 3u);
                ASSERT_EQ(a.n3, no);
                for (int i = 0; i < 7; ++i)
                    for (int j = 0; j < 3; ++j)
                        for (int k = 0; k < 3; ++k)
                            for (std::size_t col = 0; col < no; ++col)
                                ASSERT_NEAR(a(j, i, k, col), spec.projection(i, j, k, int(col)),
                                            1e-9)
                                    << "channel " << ch << " k-point " << i << " band " << j
                                    << " ion " << k << " column " << col;
            }
        }
    }
}

// The real files of the test suite: the starts of their k-point blocks are found where VASP
// put them, and the split read gives the records of the one-thread reader.
TEST(ProcarSplit, RealFilesGiveTheOneThreadRecords) {
    ORVALIS_REQUIRE_REALDATA();
    const std::string real = ORVALIS_REALDATA;
    const std::string example = std::string(ORVALIS_SOURCE_DIR) + "/examples/model-CsCl";
    for (const std::string& path :
         {real + "/MoS2/PROCAR_band", real + "/MoS2/PROCAR_DOS", real + "/Si-band/PROCAR",
          real + "/graphene-DOS/PROCAR", real + "/spin-polarised/PROCAR", example + "/PROCAR_band",
          example + "/PROCAR_DOS"}) {
        SCOPED_TRACE(path);
        const Procar one = read_procar_file(path, one_thread());
        const std::size_t blocks = one.channels.size() * one.channels[0].nk();
        const std::string text = read_text_file(path);
        for (const auto& split : {pieces(2), pieces(7), every_block(blocks)}) {
            ProcarSplitStats stats;
            ProcarSplit counted = split;
            counted.stats = &stats;
            expect_same_procar(one, read_procar_file(path, counted));
            expect_same_procar(one, get_energies(text, path, counted));
            EXPECT_EQ(stats.runs_used, stats.runs);
        }
    }
}

// Random files of every layout with one fault in a random k-point block (a line changed,
// dropped, doubled or cut short, a number spoiled, a k-point of spin down moved, the file cut),
// split at random blocks over one to three threads: the same records, or the same message with
// the same line, as the one-thread reader.
TEST(ProcarSplit, RandomFaultsInRandomRunsGiveTheOneThreadMessage) {
    unsigned long long x = 0x2545F4914F6CDD1Dull;
    auto next = [&] { return x ^= x << 13, x ^= x >> 7, x ^= x << 17; };
    auto below = [&](std::size_t n) { return static_cast<std::size_t>(next() % n); };
    const std::vector<LayoutCase> cases = layouts();
    const std::vector<std::string> odd_lines = {
        "",
        "x",
        "tot 0.1 0.2",
        "    1  0.100",
        "band     1 # energy  -1.00000000 # occ.  1.00000000",
        kpoint_line(2, 0.0625, 0.125, 0.1875, 0.5),
        header_line(3, 2, 2),
        "ion      s      p      d    tot",
        "charge 0.1 0.2",
    };
    TempFolder f;
    int errors = 0, records = 0;
    for (int round = 0; round < 1500; ++round) {
        const LayoutCase& c = cases[below(cases.size())];
        ProcarSpec s;
        s.nk = 1 + static_cast<int>(below(7));
        s.nb = 1 + static_cast<int>(below(3));
        s.ni = 1 + static_cast<int>(below(3));
        const std::string good = text_of(c, s);
        auto lines = split_lines(good);
        std::vector<std::string> out(lines.begin(), lines.end());

        // A line of a random k-point block: from its k-point line up to the next one.
        std::vector<std::size_t> kpoint_at;
        for (std::size_t n = 0; n < out.size(); ++n)
            if (out[n].rfind(" k-point", 0) == 0) kpoint_at.push_back(n);
        const std::size_t block = below(kpoint_at.size());
        const std::size_t from = kpoint_at[block];
        const std::size_t to = block + 1 < kpoint_at.size() ? kpoint_at[block + 1] : out.size();
        const std::size_t at = from + below(to - from);
        bool cut = false;
        switch (below(8)) {
            case 0:
                out[at] = odd_lines[below(odd_lines.size())];
                break;
            case 1:
                out.erase(out.begin() + static_cast<long>(at));
                break;
            case 2:
                out.insert(out.begin() + static_cast<long>(at), out[at]);
                break;
            case 3:
                if (!out[at].empty()) out[at][below(out[at].size())] = "x-.9 \t:#e"[below(9)];
                break;
            case 4:
                out[from] = kpoint_line(static_cast<int>(below(3)) + 1, 0.5, -0.25, 0.0, 0.5);
                break;
            case 5:
                out.resize(at + 1);
                cut = below(2) == 0;
                break;
            case 6:
                out[at] += " 1.0";
                break;
            default:
                break;  // unchanged
        }
        std::string text;
        for (const std::string& l : out) text += l + "\n";
        if (cut && !text.empty()) text.pop_back();  // the last line without its line end

        std::vector<std::size_t> starts;
        const std::size_t blocks = kpoint_at.size() + 1;
        for (std::size_t g = 1; g <= blocks; ++g)
            if (below(2) == 0) starts.push_back(g);
        const std::size_t threads = 1 + below(3);
        const ProcarSplit split = below(4) == 0 ? pieces(2 + below(6), nullptr, threads)
                                                : runs_at(starts, nullptr, threads);
        SCOPED_TRACE(c.name + ", round " + std::to_string(round) + ", line " +
                     std::to_string(at + 1) + ":\n" + text);
        Outcome one, split_read;
        if (round % 8 == 0) {
            f.write("PROCAR_band", text);
            const std::string path = f.file("PROCAR_band");
            one = outcome([&] { return read_procar_file(path, one_thread()); });
            split_read = outcome([&] { return read_procar_file(path, split); });
        } else {
            one = outcome([&] { return get_energies(text, "PROCAR_band"); });
            split_read = outcome([&] { return get_energies(text, "PROCAR_band", split); });
        }
        expect_same_outcome(one, split_read);
        (one.procar ? records : errors) += 1;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(errors, 500);
    EXPECT_GT(records, 150);
}

// A fault in the fifth k-point block of a file read in one run per block: the message names
// the line of the file, not of the run.
TEST(ProcarSplit, MessageOfALaterRunNamesTheLineOfTheFile) {
    ProcarSpec s;
    s.nk = 6;
    // Line 2 + 1 + 4 blocks x 17 lines + k-point line, blank, band line, blank, header, ion 1.
    const int line = 3 + 4 * 17 + 6;
    const std::string text = replace_line(procar_text(s), line, "    2  0.001  0.002  0.003  0.x");
    const std::string message =
        "PROCAR_band:77: expected the row of ion 1 of band 1 of k-point 5 (the ion number, its "
        "projections and its total), found \"2  0.001  0.002  0.003  0.x\"";
    EXPECT_EQ(error_of(text), message);
    ProcarSplitStats stats;
    try {
        get_energies(text, "PROCAR_band", every_block(6, &stats));
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.what(), message);
    }
    EXPECT_EQ(stats.runs, 5u);
}

// Both files of a folder read together: the records in the order of the paths, and the error of
// the first file that has one.
TEST(ProcarSplit, SeveralFilesGiveTheFirstError) {
    TempFolder f;
    ProcarSpec s;
    s.nk = 4;
    const std::string good = procar_text(s);
    f.write("A", good);
    f.write("B", replace_line(good, 30, "x"));
    f.write("C", replace_line(good, 2, "x"));
    const std::vector<Procar> both = read_procar_files({f.file("A"), f.file("A")}, pieces(3));
    ASSERT_EQ(both.size(), 2u);
    expect_same_procar(both[1], get_energies(good, f.file("A")));
    for (const auto& [paths, bad] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{f.file("A"), f.file("B")}, "B"},
             {{f.file("B"), f.file("C")}, "B"},
             {{f.file("C"), f.file("B")}, "C"},
             {{f.file("A"), f.file("missing")}, "missing"}}) {
        try {
            read_procar_files(paths, pieces(3));
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.file(), f.file(bad));
        }
    }
}

// A named pipe is no input: one that nobody writes into would stop the reader for ever, so it
// is refused by name before it is read. (The writer below only releases a reader that opened
// the pipe after all, so that such a fault fails the test instead of hanging it.)
TEST(ProcarSplit, PipeIsRefusedByName) {
    // A named pipe in place of the file is refused by its kind before anything is read from it;
    // a stream through one is what read_procar_stream reads, as above.
    TempFolder f;
    const std::string fifo = f.file("PROCAR");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Outcome read = outcome([&] { return read_procar_file(fifo); });
    EXPECT_NE(read.reason.find("named pipe"), std::string::npos) << read.reason;

    // Bytes without a line end, as from a device of zeros.
    struct Endless : ChunkSource {
        std::size_t served = 0;
        std::size_t read(char* into, std::size_t size) override {
            std::memset(into, 0, size);
            served += size;
            return size;
        }
    } zeros;
    try {
        read_procar_stream(zeros, "PROCAR");
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.reason(),
                  "this line is longer than 1048576 bytes, far longer than any line of a PROCAR "
                  "file; the file holds something else");
        EXPECT_EQ(e.line(), 1);
    }
    EXPECT_LT(zeros.served, std::size_t{3} << 20);
}
