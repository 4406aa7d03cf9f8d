// vasprun.xml as VASP writes it: the small run folders of tests/data (the same numbers in
// vasprun.xml, PROCAR, EIGENVAL and DOSCAR), a real band run, and damaged files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../gzip_text.hpp"
#include "../realdata.hpp"
#include "../temp_folder.hpp"
#include "analysis/band_edge.hpp"
#include "analysis/doscar_reader.hpp"
#include "analysis/eigenval_reader.hpp"
#include "analysis/packed_rows.hpp"
#include "analysis/procar_reader.hpp"
#include "analysis/vasprun_reader.hpp"
#include "common/error.hpp"

using namespace orvalis;
using orvalis::test::TempFolder;

namespace {

using test::data;
using test::gzip;

// 1-based number of the line holding the `nth` occurrence of `needle`.
long line_of(const std::string& text, const std::string& needle, int nth = 1) {
    std::size_t at = std::string::npos;
    for (int n = 0; n < nth; ++n) at = text.find(needle, at == std::string::npos ? 0 : at + 1);
    EXPECT_NE(at, std::string::npos) << needle;
    return 1 + static_cast<long>(std::count(text.begin(), text.begin() + at, '\n'));
}

long last_line(const std::string& text) {
    return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}

std::string replace_once(std::string s, const std::string& from, const std::string& to) {
    const std::size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

// The text from the `nth` occurrence of `from` up to the end of the first `to` after it, cut out.
std::string cut_out(std::string s, const std::string& from, const std::string& to, int nth = 1) {
    std::size_t a = std::string::npos;
    for (int n = 0; n < nth; ++n) a = s.find(from, a == std::string::npos ? 0 : a + 1);
    const std::size_t b = s.find(to, a);
    EXPECT_TRUE(a != std::string::npos && b != std::string::npos) << from << " ... " << to;
    s.erase(a, b + to.size() - a);
    return s;
}

void expect_same(const std::vector<double>& a, const std::vector<double>& b, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << what << " [" << i << "]";
}

void expect_near(const std::vector<double>& a, const std::vector<double>& b, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], 1e-9) << what << " [" << i << "]";
}

// Bit for bit the same records.
void expect_same_run(const Vasprun& a, const Vasprun& b) {
    ASSERT_EQ(a.channels.size(), b.channels.size());
    EXPECT_EQ(a.noncollinear, b.noncollinear);
    for (std::size_t s = 0; s < a.channels.size(); ++s) {
        const Energy& x = a.channels[s];
        const Energy& y = b.channels[s];
        expect_same(x.energy.data, y.energy.data, "energy");
        expect_same(x.occ.data, y.occ.data, "occ");
        expect_same(x.totDOS.data, y.totDOS.data, "totDOS");
        expect_same(x.DOS_elements.data, y.DOS_elements.data, "DOS_elements");
        expect_same(x.DOS_orbitals.data, y.DOS_orbitals.data, "DOS_orbitals");
        expect_same(x.projections.values(), y.projections.values(), "projections");
        expect_same(x.mz_total.data, y.mz_total.data, "mz_total");
        expect_same(x.weight, y.weight, "weight");
        EXPECT_EQ(x.coord, y.coord);
    }
    ASSERT_EQ(a.dos.has_value(), b.dos.has_value());
    if (a.dos) {
        expect_same(a.dos->energy, b.dos->energy, "dos energy");
        ASSERT_EQ(a.dos->partial.size(), b.dos->partial.size());
        for (std::size_t s = 0; s < a.dos->partial.size(); ++s) {
            expect_same(a.dos->total[s], b.dos->total[s], "dos total");
            expect_same(a.dos->partial[s].values(), b.dos->partial[s].values(), "dos partial");
        }
    }
    EXPECT_EQ(a.structure.positions, b.structure.positions);
    EXPECT_EQ(a.kpoints.points, b.kpoints.points);
}

VasprunOptions split(std::size_t chunk, std::size_t threads) {
    VasprunOptions o;
    o.chunk_bytes = chunk;
    o.threads = threads;
    o.projections = true;
    return o;
}

struct Failure {
    long line = 0;
    std::string reason;
};

Failure failure_of(const std::string& path, const VasprunOptions& options) {
    try {
        read_vasprun(path, options);
    } catch (const Error& e) {
        EXPECT_EQ(e.file(), path);
        return {e.line(), e.reason()};
    }
    ADD_FAILURE() << path << " was read";
    return {};
}

}  // namespace

// Each run's vasprun.xml gives the records its PROCAR and EIGENVAL give: the same energies,
// occupations, k-points and weights to the last bit, and the same projections (PROCAR writes
// its sums rounded to 3 decimals, which these numbers are).
TEST(VasprunReader, RecordsMatchThoseOfProcarAndEigenval) {
    for (const char* run : {"vasp-spin2", "vasp-noncollinear", "vasp-hybrid"}) {
        SCOPED_TRACE(run);
        VasprunOptions o;
        o.projections = true;
        const Vasprun v = read_vasprun(data(run, "vasprun.xml"), o);
        const Procar p = read_procar_file(data(run, "PROCAR"));
        const Eigenval ev = read_eigenval(data(run, "EIGENVAL"));
        EXPECT_TRUE(v.projected);
        EXPECT_EQ(v.noncollinear, p.noncollinear);
        ASSERT_EQ(v.channels.size(), p.channels.size());
        ASSERT_EQ(ev.channels.size(), v.channels.size());
        EXPECT_TRUE(ev.occupations);
        for (std::size_t s = 0; s < v.channels.size(); ++s) {
            const Energy& x = v.channels[s];
            const Energy& y = p.channels[s];
            const Energy& z = ev.channels[s];
            EXPECT_EQ(x.file, data(run, "vasprun.xml"));
            expect_same(x.kpts, y.kpts, "kpts");
            EXPECT_EQ(x.coord, y.coord);
            EXPECT_EQ(x.coord, z.coord);
            expect_same(x.weight, y.weight, "weight");
            expect_same(x.weight, z.weight, "EIGENVAL weight");
            expect_same(x.energy.data, y.energy.data, "energy");
            expect_same(x.energy.data, z.energy.data, "EIGENVAL energy");
            expect_same(x.occ.data, y.occ.data, "occ");
            expect_same(x.occ.data, z.occ.data, "EIGENVAL occ");
            EXPECT_EQ(x.orbital_names, y.orbital_names);
            EXPECT_EQ(x.DOS_elements.n2, y.DOS_elements.n2);
            expect_near(x.DOS_elements.data, y.DOS_elements.data, "DOS_elements");
            expect_near(x.DOS_orbitals.data, y.DOS_orbitals.data, "DOS_orbitals");
            expect_near(x.totDOS.data, y.totDOS.data, "totDOS");
            expect_near(x.mz_total.data, y.mz_total.data, "mz_total");
            // The projections kept: each ion's row sums to its projection.
            ASSERT_EQ(x.projections.values().size(), x.nb() * x.nk() * x.ni() * x.no());
            for (std::size_t b = 0; b < x.nb(); ++b)
                for (std::size_t k = 0; k < x.nk(); ++k)
                    for (std::size_t i = 0; i < x.ni(); ++i) {
                        double sum = 0;
                        for (std::size_t c = 0; c < x.no(); ++c) sum += x.projections(b, k, i, c);
                        ASSERT_EQ(sum, x.DOS_elements(b, k, i));
                    }
            const BandGap a = get_band_gap(x), c = get_band_gap(z);
            EXPECT_EQ(a.vbm, c.vbm);
            EXPECT_EQ(a.cbm, c.cbm);
        }
    }
    // One value traced to its line: spin down, k-point 3, band 2, ion 2 ("0.0510 0.0740 0.0000",
    // line 695).
    VasprunOptions o;
    o.projections = true;
    const Energy down = read_vasprun(data("vasp-spin2", "vasprun.xml"), o).channels.at(1);
    EXPECT_EQ(down.projections(1, 2, 1, 0), 0.051);
    EXPECT_EQ(down.projections(1, 2, 1, 1), 0.074);
    EXPECT_EQ(down.DOS_elements(1, 2, 1), 0.051 + 0.074 + 0.0);
    EXPECT_EQ(down.energy(1, 2), -5.8625);
    // Projections are kept only when asked for.
    EXPECT_TRUE(read_vasprun(data("vasp-spin2", "vasprun.xml")).channels[0].projections.empty());
}

// Every projection kept is the number of its text, to the last bit and sign: the four-decimal
// numbers VASP writes (held packed as ten-thousandths, small or large), negative ones, "-0.0000",
// numbers touching their neighbour's minus sign, and any other number (more decimals, a magnitude
// beyond 32 bits of ten-thousandths), which makes the record hold doubles from the start of the
// file on, on one thread and on several.
TEST(VasprunReader, ProjectionsAreTheNumbersOfTheText) {
    const std::string good = test::read_all(data("vasp-noncollinear", "vasprun.xml"));
    // Component 1 (the total of a non-collinear run): band 1 of k-point 1, ions 1 and 2.
    const std::string first = replace_once(
        replace_once(good, "<r>  0.0000  0.0050  0.0280 </r>", "<r> -0.0120 -0.0000  3.2767 </r>"),
        "<r>  0.0010  0.0240  0.0000 </r>", "<r>  0.0010-0.0240 -3.2767 </r>");
    struct Case {
        const char* row;  // ion 1 of band 1, k-point 2
        double value;     // its second number as read by hand
        bool packed;      // the record holds ten-thousandths
    };
    const Case cases[] = {
        {"<r>  0.0920  0.0180  0.0000 </r>", 0.018, true},
        {"<r>  0.0920  1e-3  0.0000 </r>", 0.001, true},
        {"<r>  0.0920  0.00125  0.0000 </r>", 0.00125, false},
        {"<r>  0.0920  3.2768  0.0000 </r>", 3.2768, true},
        {"<r>  0.0920 -12.5000  0.0000 </r>", -12.5, true},
        {"<r>  0.0920  0.123456789012  0.0000 </r>", 0.123456789012, false},
        {"<r>  0.0920  250000.0000  0.0000 </r>", 250000.0, false},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        dir.write("vasprun.xml", replace_once(first, "<r>  0.0920  0.0180  0.0000 </r>", c.row));
        // Whole rows read in large chunks, and rows cut by small ones, read from their text.
        for (const auto& [chunk, threads] : {std::pair{std::size_t{1} << 20, std::size_t{1}},
                                             std::pair{std::size_t{64}, std::size_t{2}}}) {
            const Vasprun v = read_vasprun(dir.file("vasprun.xml"), split(chunk, threads));
            ASSERT_EQ(v.channels.size(), 1u);
            const Energy& e = v.channels[0];
            const Projections& p = e.projections;
            EXPECT_EQ(p.is_packed(), c.packed);
            ASSERT_EQ(p.values().size(), 4u * 3u * 2u * 3u);
            const double want_first[2][3] = {{-0.012, -0.0, 3.2767}, {0.001, -0.024, -3.2767}};
            for (std::size_t i = 0; i < 2; ++i)
                for (std::size_t col = 0; col < 3; ++col) {
                    const double got = p(0, 0, i, col), want = want_first[i][col];
                    EXPECT_EQ(got, want) << "ion " << i + 1 << " column " << col + 1;
                    EXPECT_EQ(std::signbit(got), std::signbit(want));
                }
            EXPECT_EQ(p(0, 1, 0, 0), 0.092);
            EXPECT_EQ(p(0, 1, 0, 1), c.value);
            EXPECT_EQ(p(3, 2, 1, 2), 0.027);  // the last row of the component
            // The sums are those of the numbers kept.
            EXPECT_EQ(e.DOS_elements(0, 1, 0), 0.092 + c.value + 0.0);
            std::vector<double> row(p.row());
            p.state(1 * p.n1 + 0, row.data());  // band 2, k-point 1
            EXPECT_EQ(row, (std::vector<double>{0.096, 0.022, 0.0, 0.018, 0.0, 0.064}));
        }
    }
    // The number that turns the record into doubles is in the second ion row of a state: the
    // first, packed already, is kept.
    dir.write("vasprun.xml", replace_once(first, "<r>  0.0180  0.0000  0.0640 </r>",
                                          "<r>  0.0180  0.00125  0.0640 </r>"));
    for (std::size_t threads : {1, 2}) {
        const Projections p =
            read_vasprun(dir.file("vasprun.xml"), split(64, threads)).channels.at(0).projections;
        EXPECT_FALSE(p.is_packed());
        std::vector<double> row(p.row());
        p.state(1 * p.n1 + 0, row.data());  // band 2, k-point 1
        EXPECT_EQ(row, (std::vector<double>{0.096, 0.022, 0.0, 0.018, 0.00125, 0.064}));
        EXPECT_EQ(p(0, 0, 0, 2), 3.2767);
    }
}

// Ten-thousandths give back the double nearest to their decimal text, for every number of the
// range VASP's projections take and the far ends of 32 bits, and no other double is taken for one.
TEST(Projections, TenThousandthsAreTheNumbersOfTheirText) {
    std::vector<long> codes;
    for (long i = -40000; i <= 40000; ++i) codes.push_back(i);
    for (long i : {123456789L, -987654321L, 2147479999L, -2147479999L}) codes.push_back(i);
    for (long i : codes) {
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", static_cast<double>(i) / 10000.0);
        const double read = std::strtod(text, nullptr);
        std::int32_t code = 0;
        ASSERT_TRUE(Projections::encode(read, code)) << text;
        ASSERT_EQ(code, i) << text;
        ASSERT_EQ(Projections::decode(code), read) << text;
    }
    std::int32_t code = 0;
    ASSERT_TRUE(Projections::encode(-0.0, code));
    EXPECT_TRUE(std::signbit(Projections::decode(code)));
    for (double v : {0.00005, 1e-300, std::nextafter(0.1, 1.0), 214748.0, -214748.0, 1e9,
                     std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_FALSE(Projections::encode(v, code)) << v;
}

// `d` packed (every number of it has four decimals).
Projections packed_copy(const Projections& d) {
    Projections p = Projections::packed(d.n0, d.n1, d.n2, d.n3);
    std::vector<std::int32_t> codes(d.row());
    for (std::size_t s = 0; s < d.states(); ++s) {
        for (std::size_t c = 0; c < d.row(); ++c)
            EXPECT_TRUE(Projections::encode(d.doubles[s * d.row() + c], codes[c]));
        p.set_state(s, codes.data());
    }
    return p;
}

// A packed row gives back every code at the edges of its one-, two- and five-byte forms, zeros
// and -0.0 among them, through a flat copy too; a flat copy that does not read is refused.
TEST(Projections, PackedRowsGiveBackEveryNumber) {
    const std::vector<double> row = {
        0.0,  -0.0,  0.0001, 0.0127, 0.0128, -0.0001, -0.8192, -0.8193, 2.4063,      2.4064,
        12.5, -12.5, 0.0,    0.0,    0.0,    0.0,     0.0,     1.0,     214747.9999, -214747.9999};
    Projections d(2, 2, 4, 5);
    for (std::size_t s = 0; s < 4; ++s)
        for (std::size_t c = 0; c < row.size(); ++c)
            d.doubles[s * row.size() + c] = s == 2 ? 0.0 : row[(c + s) % row.size()];
    const Projections p = packed_copy(d);
    ASSERT_TRUE(p.is_packed());
    EXPECT_EQ(p.rows[2], Projections::zero_row);
    std::vector<std::uint64_t> starts;
    std::vector<std::uint8_t> bytes;
    p.flat(starts, bytes);
    const Projections back = Projections::from_flat(2, 2, 4, 5, starts, bytes);
    for (const Projections* q : {&p, &back}) {
        const std::vector<double> got = q->values();
        ASSERT_EQ(got.size(), d.doubles.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i], d.doubles[i]) << i;
            EXPECT_EQ(std::signbit(got[i]), std::signbit(d.doubles[i])) << i;
        }
        EXPECT_EQ((*q)(1, 1, 3, 4), d.doubles.back());
    }
    EXPECT_LT(p.memory(), d.memory() / 2);
    // Cut short, a tag that is no form, a row starting beyond the bytes, too few rows.
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 1);
    std::vector<std::uint8_t> bad_tag = bytes;
    bad_tag[starts[0] + 3] = 0xFF;
    std::vector<std::uint64_t> beyond = starts;
    beyond[1] = bytes.size() + 7;
    for (const auto& [s, b] :
         {std::pair{starts, cut}, std::pair{starts, bad_tag}, std::pair{beyond, bytes},
          std::pair{std::vector<std::uint64_t>(starts.begin(), starts.end() - 1), bytes}})
        EXPECT_THROW(Projections::from_flat(2, 2, 4, 5, s, b), Error);
}

// The reader's packing of 16-bit codes, eight at a time, writes the very bytes of the packing of
// one code at a time, for groups of every length and codes of every form.
TEST(Projections, PackingEightAtATimeIsPackingOneAtATime) {
    std::mt19937 random(7);
    const std::int16_t edges[] = {0,     1,     127,   128,    -1,        -8192, -8193,
                                  24063, 24064, 32767, -32767, INT16_MIN, 0,     0};
    for (std::size_t n = 1; n <= 20; ++n)
        for (int round = 0; round < 200; ++round) {
            std::vector<std::int16_t> codes(n + 8, 99);  // read up to 7 past the group
            for (std::size_t c = 0; c < n; ++c)
                codes[c] = round % 2 ? edges[random() % std::size(edges)]
                                     : static_cast<std::int16_t>(random() % 300);
            std::vector<std::uint8_t> one(packed::largest(n)), eight(packed::largest(n));
            const auto a = packed::pack(codes.data(), n, one.data()) - one.data();
            const auto b = packed::pack_short(codes.data(), n, eight.data()) - eight.data();
            ASSERT_EQ(a, b) << n;
            ASSERT_TRUE(std::equal(one.begin(), one.begin() + a, eight.begin())) << n;
        }
}

// A record's projections keep their numbers through the selection of k-points and the joining
// of two spin channels, packed or as doubles alike.
TEST(Projections, KpointsAndJoinedBandsKeepTheNumbers) {
    Projections d(2, 3, 1, 2);
    for (std::size_t i = 0; i < d.doubles.size(); ++i)
        d.doubles[i] = 0.125 * static_cast<double>(i) - 1.0;
    const Projections f = packed_copy(d);
    const Projections& dc = d;
    for (const Projections* p : {&dc, &f}) {
        const Projections k = p->kpoints({2, 0});
        EXPECT_EQ(k.is_packed(), p->is_packed());
        EXPECT_EQ(k.values(),
                  (std::vector<double>{-0.5, -0.375, -1.0, -0.875, 0.25, 0.375, -0.25, -0.125}));
    }
    // Joined: alike stores stay as they are, a packed one and one of doubles give doubles.
    for (const auto& [a, b, packed] :
         {std::tuple{&f, &f, true}, std::tuple{&f, &dc, false}, std::tuple{&dc, &f, false}}) {
        Projections up = *a, down = *b;
        up.append_bands(std::move(down));
        EXPECT_EQ(up.is_packed(), packed);
        EXPECT_EQ(up.n0, 4u);
        const std::vector<double> one = d.values();
        std::vector<double> want = one;
        want.insert(want.end(), one.begin(), one.end());
        EXPECT_EQ(up.values(), want);
    }
}

TEST(VasprunReader, KpointsStructureAndFermiEnergy) {
    const Vasprun v = read_vasprun(data("vasp-spin2", "vasprun.xml"));
    EXPECT_EQ(v.version, "5.4.4.18Apr17-6-g9f103f2a35");
    EXPECT_EQ(v.efermi, 5.1234);
    // Line mode: 5 k-points per segment from Gamma over X to W.
    EXPECT_TRUE(v.kpoints.line_mode());
    EXPECT_EQ(v.kpoints.divisions, 5);
    const std::vector<Vec3> ends{{0, 0, 0}, {0.5, 0, 0.5}, {0.5, 0.25, 0.75}};
    EXPECT_EQ(v.kpoints.points, ends);
    const auto segments = v.kpoints.line_segments();
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0][0], ends[0]);
    EXPECT_EQ(segments[0][1], ends[1]);
    EXPECT_EQ(segments[1][0], ends[1]);
    EXPECT_EQ(segments[1][1], ends[2]);
    ASSERT_EQ(v.kpoints.coords.size(), 10u);
    EXPECT_EQ(v.kpoints.coords[1], (Vec3{0.125, 0, 0.125}));
    EXPECT_EQ(v.kpoints.weights, std::vector<double>(10, 0.1));
    // The final structure, not the initial one (the ions moved by 0.0625).
    EXPECT_EQ(v.species, (std::vector<std::string>{"Ga", "As"}));
    EXPECT_EQ(v.counts, (std::vector<int>{1, 1}));
    const Structure& st = v.structure;
    EXPECT_EQ(st.file, data("vasp-spin2", "vasprun.xml"));
    EXPECT_EQ(st.comment, "vasp-spin2");
    EXPECT_EQ(st.species, v.species);
    EXPECT_EQ(st.counts, v.counts);
    EXPECT_TRUE(st.species_named);
    EXPECT_EQ(st.lattice.a[0], (Vec3{0.0, 2.8265, 2.8265}));
    EXPECT_EQ(st.lattice.a[2], (Vec3{2.8265, 2.8265, 0.0}));
    EXPECT_EQ(st.lattice.scale, 1.0);
    EXPECT_EQ(st.positions,
              (std::vector<Vec3>{{0.0625, 0.0625, 0.0625}, {0.3125, 0.3125, 0.3125}}));

    // A hybrid-functional run: the weighted k-points of its mesh, then the path with weight 0,
    // and no generation block.
    const Vasprun h = read_vasprun(data("vasp-hybrid", "vasprun.xml"));
    EXPECT_FALSE(h.kpoints.line_mode());
    EXPECT_EQ(h.kpoints.generation, "");
    EXPECT_TRUE(h.kpoints.line_segments().empty());
    EXPECT_EQ(h.kpoints.weights, (std::vector<double>{0.125, 0.375, 0.375, 0.125, 0, 0, 0, 0, 0}));
    EXPECT_EQ(h.channels.at(0).weight, h.kpoints.weights);
    EXPECT_EQ(
        h.channels[0].orbital_names,
        (std::vector<std::string>{"s", "py", "pz", "px", "dxy", "dyz", "dz2", "dxz", "x2-y2"}));
}

// VASP's own DOS: the <dos> block of vasprun.xml and DOSCAR hold the same numbers.
TEST(VasprunReader, DosMatchesDoscar) {
    for (const char* run : {"vasp-spin2", "vasp-noncollinear", "vasp-metal", "vasp-hybrid"}) {
        SCOPED_TRACE(run);
        const Vasprun v = read_vasprun(data(run, "vasprun.xml"));
        ASSERT_TRUE(v.dos.has_value());
        const VaspDos& a = *v.dos;
        const VaspDos b = read_doscar(data(run, "DOSCAR"));
        EXPECT_EQ(a.efermi, b.efermi);
        EXPECT_EQ(a.efermi, v.efermi);
        EXPECT_EQ(a.noncollinear, b.noncollinear);
        EXPECT_EQ(a.noncollinear, v.noncollinear);
        expect_same(a.energy, b.energy, "grid");
        ASSERT_EQ(a.spins(), b.spins());
        EXPECT_EQ(a.spins(), v.channels.size());
        EXPECT_EQ(a.orbital_names, b.orbital_names);
        ASSERT_EQ(a.partial.size(), b.partial.size());
        for (std::size_t s = 0; s < a.spins(); ++s) {
            expect_same(a.total[s], b.total[s], "total");
            expect_same(a.integrated[s], b.integrated[s], "integrated");
        }
        for (std::size_t s = 0; s < a.partial.size(); ++s) {
            EXPECT_EQ(a.partial[s].n0, v.structure.ions());
            expect_same(a.partial[s].values(), b.partial[s].values(), "partial");
        }
    }
    VasprunOptions o;
    o.dos = false;
    const Vasprun v = read_vasprun(data("vasp-spin2", "vasprun.xml"), o);
    EXPECT_FALSE(v.dos.has_value());
    EXPECT_EQ(v.efermi, 5.1234);
}

// A metal run without projections: plain bands in which every state counts whole, states half
// filled at the Fermi energy, and a DOS without partial densities.
TEST(VasprunReader, MetalWithoutProjections) {
    const Vasprun v = read_vasprun(data("vasp-metal", "vasprun.xml"));
    EXPECT_FALSE(v.projected);
    ASSERT_EQ(v.channels.size(), 1u);
    const Energy& e = v.channels[0];
    EXPECT_EQ(e.nb(), 4u);
    EXPECT_EQ(e.nk(), 5u);
    EXPECT_EQ(e.ni(), 0u);
    EXPECT_EQ(e.no(), 0u);
    EXPECT_EQ(e.totDOS.data, std::vector<double>(20, 1.0));
    EXPECT_EQ(e.occ(2, 2), 0.5);  // band 3 at the Fermi energy
    EXPECT_EQ(e.energy(2, 2), 5.1234);
    EXPECT_TRUE(v.dos->partial.empty());
    EXPECT_TRUE(v.dos->orbital_names.empty());
}

// Reading in chunks of any size on any number of threads, or inflating a .gz, gives the records
// of reading in order, bit for bit.
TEST(VasprunReader, ChunksThreadsAndGzipGiveTheSameRecords) {
    TempFolder dir;
    for (const char* run : {"vasp-spin2", "vasp-noncollinear"}) {
        SCOPED_TRACE(run);
        const Vasprun whole = read_vasprun(data(run, "vasprun.xml"), split(1 << 20, 1));
        for (std::size_t chunk : {64, 100, 333, 4096})
            for (std::size_t threads : {1, 2, 3})
                expect_same_run(whole,
                                read_vasprun(data(run, "vasprun.xml"), split(chunk, threads)));
        dir.write("vasprun.xml.gz", gzip(test::read_all(data(run, "vasprun.xml"))));
        expect_same_run(whole, read_vasprun(dir.file("vasprun.xml.gz"), split(256, 2)));
    }
}

// A damaged file is refused at its first fault, with the line and what was expected there; the
// same whether it is read in order or in chunks on several threads.
TEST(VasprunReader, FaultsNameTheLineAndWhatWasExpected) {
    const std::string good = test::read_all(data("vasp-spin2", "vasprun.xml"));
    const std::string eig_row = "<r>  -10.0000    1.0000 </r>";
    struct Case {
        const char* what;
        std::string text;
        long line;
        std::string reason;
    };
    const std::string no_end = good.substr(0, good.rfind("</modeling>"));
    const std::string cut =
        good.substr(0, good.find("<set comment=\"band 3\">", good.find("<projected>")));
    // The spin-down set of the band energies twice.
    const std::size_t spin2 = good.find("     <set comment=\"spin 2\">");
    const std::size_t spin2_end = good.find("\n     </set>\n", spin2) + 13;
    std::string third_spin = good;
    third_spin.insert(spin2_end, good.substr(spin2, spin2_end - spin2));
    const std::vector<Case> cases = {
        {"a run that stopped", no_end, last_line(no_end),
         "expected </modeling> at the end of vasprun.xml, found the end of the file inside "
         "<modeling>"},
        {"a file cut inside <projected>", cut, last_line(cut) + 1,
         "found the end of the file inside <projected> (opened on line " +
             std::to_string(line_of(good, "<projected>")) + ")"},
        {"an empty file", "", 1, "expected </modeling>"},
        {"no band energies",
         cut_out(cut_out(good, "  <projected>", "</projected>\n"), "  <eigenvalues>",
                 "</eigenvalues>\n"),
         0, "expected the band energies (<eigenvalues> in a <calculation>), found none"},
        {"projections before band energies", cut_out(good, "  <eigenvalues>", "</eigenvalues>\n"),
         0, "expected <eigenvalues> before <projected>, found none"},
        {"an energy that is not a number",
         replace_once(good, eig_row, "<r>  -10.00x0    1.0000 </r>"), line_of(good, eig_row),
         "expected a number, found \"-10.00x0\""},
        {"a projection too wide for its field",
         replace_once(good, "<r>  0.0000  0.0050  0.0280 </r>", "<r>  0.0000 ******** 0.0280 </r>"),
         line_of(good, "<r>  0.0000  0.0050  0.0280 </r>"),
         "expected a number, found \"********\""},
        {"a band row with three numbers", replace_once(good, eig_row, "<r> -10.0 1.0 2.0 </r>"),
         line_of(good, eig_row),
         "expected 2 numbers (eigene occ) in row 1 of the <set> of spin 1, "
         "kpoint 1 of <eigenvalues>, found 3"},
        {"a missing ion row", replace_once(good, "<r>  0.0000  0.0050  0.0280 </r>\n", ""),
         line_of(good, "<r>  0.0000  0.0050  0.0280 </r>") + 1,
         "expected 2 ion rows (<r>) in the <set> of spin 1, kpoint 1, band 1 of <projected>, "
         "found 1"},
        {"a k-point missing from the list",
         cut_out(good, "   <v>      0.12500000       0.00000000", "</v>\n"),
         line_of(good, "</kpoints>") - 1, "expected a weight for each of the 9 k-points"},
        {"an end tag that does not match", replace_once(good, " </kpoints>", " </kpoint>"),
         line_of(good, " </kpoints>"), "expected </kpoints> (the element opened on line"},
        {"text after </modeling>", good + "junk\n", last_line(good) + 1,
         "expected the end of the file after the document's root element, found the text "
         "\"junk\""},
        {"a row after </modeling>", good + "<r>  1.0000 </r>\n", last_line(good) + 1,
         "expected the end of the file after the document's root element, found \"<r>\""},
        {"another root element", "<?xml version=\"1.0\"?>\n<calculation>\n", 2,
         "expected <modeling>, the root element of vasprun.xml, found <calculation>"},
        {"ions that do not add up",
         replace_once(good, "<atoms>       2 </atoms>", "<atoms> 3 </atoms>"),
         line_of(good, "</atominfo>"), "expected the ions of the species to add up to 3"},
        {"a third spin set", third_spin, line_of(third_spin, "<set comment=\"spin 2\">", 2),
         "expected 2 spin sets in the outermost <set> of <eigenvalues>, found more"},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("vasprun.xml", c.text);
        const Failure one = failure_of(dir.file("vasprun.xml"), split(1 << 20, 1));
        if (c.line != 0) {
            EXPECT_EQ(one.line, c.line) << one.reason;
        }
        EXPECT_NE(one.reason.find(c.reason), std::string::npos) << one.reason;
        for (std::size_t chunk : {97, 1000}) {
            const Failure s = failure_of(dir.file("vasprun.xml"), split(chunk, 2));
            EXPECT_EQ(s.line, one.line);
            EXPECT_EQ(s.reason, one.reason);
        }
    }
    // The faults of a damaged .gz come with the line where the text stops.
    const std::string gz = gzip(good);
    dir.write("cut.xml.gz", gz.substr(0, gz.size() / 2));
    const Failure f = failure_of(dir.file("cut.xml.gz"), VasprunOptions{});
    EXPECT_GT(f.line, 1);
    EXPECT_NE(f.reason.find("the file looks cut short"), std::string::npos) << f.reason;
}

// The species of <atominfo> alone, from the head of the file: a file cut after that block gives
// them; one that ends before it does not.
TEST(VasprunReader, AtomsFromTheHeadOfTheFile) {
    const std::string good = test::read_all(data("vasp-spin2", "vasprun.xml"));
    TempFolder dir;
    dir.write("head.xml", good.substr(0, good.find("</atominfo>") + 12));
    const VasprunAtoms a = read_vasprun_atoms(dir.file("head.xml"));
    EXPECT_EQ(a.species, (std::vector<std::string>{"Ga", "As"}));
    EXPECT_EQ(a.counts, (std::vector<int>{1, 1}));
    dir.write("short.xml", good.substr(0, good.find("<atominfo>")));
    try {
        read_vasprun_atoms(dir.file("short.xml"));
        ADD_FAILURE() << "read";
    } catch (const Error& e) {
        EXPECT_NE(e.reason().find("expected <atominfo>"), std::string::npos) << e.what();
    }
}

// A band run written by VASP 5.2.11 (ISPIN = 2, projections, 13 bands, 160 k-points in line
// mode). The values were read off the file by hand (Python's xml.etree over its elements).
TEST(VasprunRealFile, SiliconBandsAsReadByHand) {
    ORVALIS_REQUIRE_REALDATA();
    const std::string path = ORVALIS_REALDATA "/Si-vasprun/vasprun.xml";
    const Vasprun v = read_vasprun(path);
    EXPECT_EQ(v.version, "5.2.11");
    EXPECT_TRUE(v.projected);
    EXPECT_FALSE(v.noncollinear);
    ASSERT_EQ(v.channels.size(), 2u);
    for (const Energy& e : v.channels) {
        EXPECT_EQ(e.nk(), 160u);
        EXPECT_EQ(e.nb(), 13u);
        EXPECT_EQ(e.ni(), 2u);
        EXPECT_EQ(e.orbital_names, (std::vector<std::string>{"s", "py", "pz", "px", "dxy", "dyz",
                                                             "dz2", "dxz", "dx2"}));
        EXPECT_EQ(e.coord[17], (Vec3{0.5, 0.01666667, 0.51666667}));
        EXPECT_EQ(e.weight[17], 0.00625);
    }
    const Energy& up = v.channels[0];
    const Energy& down = v.channels[1];
    EXPECT_EQ(up.energy(0, 0), -6.1991);
    EXPECT_EQ(up.occ(0, 0), 1.0);
    EXPECT_EQ(up.energy(3, 37), 2.2936);
    EXPECT_EQ(down.energy(12, 159), 18.4187);
    EXPECT_EQ(down.occ(12, 159), 0.0);
    // Edges over both channels: the highest occupied state 5.6158 eV (band 3 at Gamma), the
    // lowest empty one 6.2301 eV (band 5 of k-point 14).
    const BandGap g = get_band_gap(v.channels);
    EXPECT_EQ(g.vbm, 5.6158);
    EXPECT_EQ(g.cbm, 6.2301);
    EXPECT_NEAR(g.gap, 0.6143, 1e-12);
    // Spin down, k-point 81, band 6: both ions "0.0000 0.0405 0.0537 0.0009 0 0 0 0 0".
    EXPECT_NEAR(down.DOS_elements(5, 80, 0), 0.0951, 1e-12);
    EXPECT_NEAR(down.DOS_elements(5, 80, 1), 0.0951, 1e-12);
    EXPECT_NEAR(down.DOS_orbitals(5, 80, 2), 0.1074, 1e-12);
    EXPECT_NEAR(down.totDOS(5, 80), 0.1902, 1e-12);
    EXPECT_EQ(v.efermi, 5.85611255);
    EXPECT_EQ(v.kpoints.divisions, 16);
    EXPECT_EQ(v.kpoints.points.size(), 11u);
    EXPECT_EQ(v.kpoints.line_segments().size(), 10u);
    ASSERT_TRUE(v.dos.has_value());
    EXPECT_EQ(v.dos->points(), 301u);
    EXPECT_EQ(v.dos->spins(), 2u);
    EXPECT_EQ(v.dos->energy[150], 7.9129);
    EXPECT_EQ(v.dos->total[1][150], 0.3328);
    EXPECT_EQ(v.dos->integrated[1][150], 4.8183);
    EXPECT_EQ(v.dos->partial[1](1, 0, 140, 0), 0.0258);  // ion 2, spin 2, energy 6.8781, s
    EXPECT_EQ(v.dos->partial[1](1, 0, 140, 3), 0.0011);  // px
    EXPECT_EQ(v.species, std::vector<std::string>{"Si"});
    EXPECT_EQ(v.counts, std::vector<int>{2});
    EXPECT_EQ(v.structure.lattice.a[1], (Vec3{2.734365, 0.0, 2.734365}));
    EXPECT_EQ(v.structure.positions,
              (std::vector<Vec3>{{0.374998, 0.875, 0.875001}, {0.625001, 0.125, 0.125}}));
}
