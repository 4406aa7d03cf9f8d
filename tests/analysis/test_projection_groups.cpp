/*
 * Checks that group texts such as "Mo.d" or "#2-3.s" become the right ion and column indices, and
 * that projections summed over them reach the DOS curves, band weights and CSV text. Most tests
 * parse a text against the shared species, counts and column names, then give the groups to
 * group_projections, whose result is indexed by band, k-point and group. The records come from one
 * builder with arithmetic entries, so expected sums are plain numbers. The later tests wrap two
 * such records in a Load and read the groups back through load_view.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "analysis/csv_export.hpp"
#include "analysis/dos_histogram.hpp"
#include "analysis/dos_smeared.hpp"
#include "analysis/load_view.hpp"
#include "analysis/projection_groups.hpp"
#include "common/error.hpp"

using namespace orvalis;

namespace {

// The order matters: expected indices below rely on s at 0, the p columns at 1 to 3 and the d
// columns at 4 to 8.
const std::vector<std::string> lm9{"s", "py", "pz", "px", "dxy", "dyz", "dz2", "dxz", "x2-y2"};
const std::vector<std::string> species{"Mo", "S"};
// Runs parallel to species and adds up to three ions, which is why most records here are built
// with three.
const std::vector<int> counts{1, 2};

// A record of nb bands x nk k-points over `ions` ions and the columns `names`, whose projection
// of state s (= band x nk + k) on ion i and column c is 10000 s + 100 (i + 1) + (c + 1): every
// sum can be worked out by hand.
Energy record(std::size_t nb, std::size_t nk, std::size_t ions,
              const std::vector<std::string>& names) {
    Energy e;
    e.file = "PROCAR_test";
    e.orbital_names = names;
    e.energy = Array2(nb, nk);
    e.weight.assign(nk, 1.0);
    // These two arrays are only sized here. A test that needs numbers in them, or in the energies,
    // has to fill them itself.
    e.DOS_elements = Array3(nb, nk, ions);
    e.DOS_orbitals = Array3(nb, nk, names.size());
    e.projections = Array4(nb, nk, ions, names.size());
    // With nk = 3, band 1 and k-point 2 make state 5, so ion index 1 and column index 4 hold 50000
    // + 200 + 5 = 50205.
    for (std::size_t b = 0; b < nb; ++b)
        for (std::size_t k = 0; k < nk; ++k)
            for (std::size_t i = 0; i < ions; ++i)
                for (std::size_t c = 0; c < names.size(); ++c)
                    e.projections(b, k, i, c) =
                        10000.0 * static_cast<double>(b * nk + k) + 100.0 * (i + 1) + (c + 1);
    return e;
}

// Both ends are included: range(4, 8) gives the five indices 4, 5, 6, 7, 8. It is empty when from
// is above to.
std::vector<std::size_t> range(std::size_t from, std::size_t to) {
    std::vector<std::size_t> out;
    for (std::size_t i = from; i <= to; ++i) out.push_back(i);
    return out;
}

TEST(ProjectionGroups, GroupsAgainstHandSums) {
    // Mo is ion 1 (index 0), S ions 2 and 3. On the first state, ion i and column c hold
    // 100 i + c (both from 1); later states add 10000 per state to every entry.
    struct Case {
        const char* text;
        std::vector<std::size_t> ions, columns;
        double sum;  // on the first state
    };
    // Ions in the texts count from 1, while the expected ions and columns are indices from 0, so
    // "#2-3.s" gives ions {1, 2} and column {0}. Expected columns are in ascending order without
    // repeats, whatever the order in the text.
    const std::vector<Case> cases{
        {"Mo", {0}, range(0, 8), 9 * 100 + 45},
        {"Mo.d", {0}, range(4, 8), 5 * 100 + (5 + 6 + 7 + 8 + 9)},
        {"S.p", {1, 2}, range(1, 3), (3 * 200 + 2 + 3 + 4) + (3 * 300 + 2 + 3 + 4)},
        {"#2-3.s", {1, 2}, {0}, 201 + 301},
        {"#1.dz2", {0}, {6}, 107},
        {"Mo.dxy+x2-y2", {0}, {4, 8}, 105 + 109},
        {"#3.dx2", {2}, {8}, 309},              // the older name of the x2-y2 column
        {"Mo.dx2-y2", {0}, {8}, 109},           // and a third one
        {"S.px+p", {1, 2}, range(1, 3), 1518},  // px is part of p: counted once
        {" Mo . s + d ", {0}, {0, 4, 5, 6, 7, 8}, 6 * 100 + (1 + 5 + 6 + 7 + 8 + 9)},
        {"#1-3", {0, 1, 2}, range(0, 8), 945 + 1845 + 2745},
        {"#2", {1}, range(0, 8), 1845},
    };
    const Energy e = record(2, 3, 3, lm9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ProjectionGroups g = parse_projection_groups(c.text, species, counts, lm9);
        ASSERT_EQ(g.size(), 1u);
        EXPECT_EQ(g[0].ions, c.ions);
        EXPECT_EQ(g[0].columns, c.columns);
        const Array3 sums = group_projections(e, g);
        ASSERT_EQ(sums.n2, 1u);
        // Every entry grows by 10000 from one state to the next, so a group's sum grows by that
        // times its number of entries: S.p has 2 ions x 3 columns and gains 60000 per state.
        const double per_state = 10000.0 * static_cast<double>(c.ions.size() * c.columns.size());
        // The flat index equals the state number b x nk + k only because there is a single group,
        // which the assertion on n2 has just established. The six states are 2 bands x 3 k-points.
        for (std::size_t s = 0; s < 6; ++s)
            EXPECT_DOUBLE_EQ(sums.data[s], c.sum + per_state * static_cast<double>(s));
    }
}

TEST(ProjectionGroups, SeveralGroupsKeepTheirNamesAndOrder) {
    const auto g = parse_projection_groups("Mo.d, S.p,#3", species, counts, lm9);
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0].name, "Mo.d");
    EXPECT_EQ(g[1].name, "S.p");
    EXPECT_EQ(g[2].name, "#3");
    // The third index of the sums follows the order of the groups in the text. "#3" names no
    // orbitals and so takes all nine columns: 9 x 300 + 45 = 2745.
    const Array3 sums = group_projections(record(1, 1, 3, lm9), g);
    EXPECT_DOUBLE_EQ(sums(0, 0, 0), 535);
    EXPECT_DOUBLE_EQ(sums(0, 0, 1), 1518);
    EXPECT_DOUBLE_EQ(sums(0, 0, 2), 9 * 300 + 45);
}

TEST(ProjectionGroups, OrbitalNamesOfEveryColumnLayout) {
    const std::vector<std::string> lm9_old{"s",   "py",  "pz",  "px", "dxy",
                                           "dyz", "dz2", "dxz", "dx2"};
    // The seven f columns are appended after the nine others and take indices 9 to 15. That puts
    // fz3, the fourth of them, at 12, and "fz3+s" is expected as {0, 12}, in column order and not
    // as written.
    std::vector<std::string> lm16 = lm9;
    for (const char* f : {"fy3x2", "fxyz", "fyz2", "fz3", "fxz2", "fzx2", "fx3"}) lm16.push_back(f);
    struct Case {
        std::vector<std::string> header;
        const char* what;
        std::vector<std::size_t> columns;
    };
    const std::vector<Case> cases{
        {{"s", "p", "d"}, "d", {2}},      {{"s", "p", "d"}, "p+d", {1, 2}},
        {{"s", "p", "d", "f"}, "f", {3}}, {lm9_old, "d", range(4, 8)},
        {lm9_old, "x2-y2", {8}},          {lm9_old, "dx2", {8}},
        {lm9, "p", range(1, 3)},          {lm16, "f", range(9, 15)},
        {lm16, "fz3+s", {0, 12}},         {lm16, "d", range(4, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " of " + std::to_string(c.header.size()) + " columns");
        const auto g =
            parse_projection_groups(std::string("Mo.") + c.what, species, counts, c.header);
        EXPECT_EQ(g.at(0).columns, c.columns);
    }
}

TEST(ProjectionGroups, ASpeciesNamedTwiceTakesBothBlocks) {
    // CONTCAR line 6 "O Fe O": the ions of both O blocks.
    const auto g = parse_projection_groups("O", {"O", "Fe", "O"}, {1, 2, 1}, {"s", "p", "d"});
    // The blocks cover ion indices 0, then 1 and 2, then 3, so the two O blocks are not adjacent
    // and a single first-to-last range would wrongly take in Fe.
    EXPECT_EQ(g.at(0).ions, (std::vector<std::size_t>{0, 3}));
}

TEST(ProjectionGroups, RefusalsNameTheGroupAndThePart) {
    struct Case {
        const char* text;
        std::vector<std::string> header;
        std::vector<const char*> said;  // parts of the message
    };
    // Groups and ions are numbered from 1 in the messages. An empty piece between or after commas
    // counts as a group, even if it holds only a space, but a text that is blank as a whole is
    // reported as "none given".
    const std::vector<Case> cases{
        {"Xx.d", lm9, {"\"Xx.d\"", "species \"Xx\"", "Mo, S"}},
        {"#4", lm9, {"\"#4\"", "ion 4", "#1 to #3"}},
        {"#0.s", lm9, {"ion 0"}},
        {"#2-9", lm9, {"ion 9"}},
        {"Mo.dz2", {"s", "p", "d"}, {"\"Mo.dz2\"", "column \"dz2\"", "s, p, d"}},
        {"Mo.f", lm9, {"\"Mo.f\"", "no f columns", "x2-y2"}},
        {"Mo.tot", lm9, {"column \"tot\""}},
        {"Mo.d,,S.p", lm9, {"\"Mo.d,,S.p\"", "group 2 is empty"}},
        {"Mo.d, ", lm9, {"group 2 is empty"}},
        {"  ", lm9, {"none given"}},
        {"Mo.", lm9, {"\"Mo.\"", "no orbital columns"}},
        {"Mo.d+", lm9, {"\"Mo.d+\"", "empty orbital part"}},
        {".d", lm9, {"\".d\"", "no species or ions"}},
        {"#", lm9, {"\"#\"", "no ion number"}},
        {"#2-", lm9, {"\"#2-\"", "no ion number"}},
        {"#a.s", lm9, {"\"#a\"", "no ion number"}},
        {"#3-1", lm9, {"\"#3-1\"", "backwards"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parse_projection_groups(c.text, species, counts, c.header);
            // Reached only when the parser did not throw; without it an accepted text would pass
            // unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            for (const char* part : c.said)
                EXPECT_NE(std::string(e.what()).find(part), std::string::npos)
                    << e.what() << " does not say " << part;
        }
    }
}

// Any groups on random projections: the one pass gives what a sum over each group's own ions
// and columns gives.
TEST(ProjectionGroups, OnePassEqualsEachGroupSummedAlone) {
    // The fixed seed gives the same projections on every run, so a failure can be repeated.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(0, 1);
    Energy e = record(4, 5, 6, lm9);
    for (double& v : e.projections.doubles) v = u(rng);
    // The groups overlap on purpose of the check: ion 3 belongs to three of them, and dz2 of ions
    // 2 to 4 counts in both the first and the last. Code that gave each ion or entry to one group
    // only would fail here.
    const auto groups =
        parse_projection_groups("#1-4.d, #3.s+pz, #6, #2-6.dz2+px", {"A", "B"}, {4, 2}, lm9);
    const Array3 sums = group_projections(e, groups);
    for (std::size_t b = 0; b < 4; ++b)
        for (std::size_t k = 0; k < 5; ++k)
            for (std::size_t g = 0; g < groups.size(); ++g) {
                double want = 0;
                for (std::size_t i : groups[g].ions)
                    for (std::size_t c : groups[g].columns) want += e.projections(b, k, i, c);
                // A tolerance is used because the single pass may add the same terms in another
                // order, which changes the rounding.
                EXPECT_NEAR(sums(b, k, g), want, 1e-12);
            }
}

TEST(ProjectionGroups, RecordsWithoutTheFullProjectionsAreRefused) {
    const auto groups = parse_projection_groups("#3", species, counts, lm9);
    Energy none = record(1, 1, 3, lm9);
    none.projections = Array4();
    EXPECT_THROW(group_projections(none, groups), Error);
    // A file of fewer ions than the structure counts.
    try {
        // The groups were parsed for three ions, so "#3" holds index 2, which lies outside a
        // record of two ions. The refusal must name the record's file and give the ion counted
        // from 1.
        group_projections(record(1, 1, 2, lm9), groups);
        ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("PROCAR_test"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("ion 3"), std::string::npos) << e.what();
    }
}

// A Load of two species (Mo 1, S 2) whose DOS record has four states on the grid -1..1 eV.
std::shared_ptr<LoadResult> grouped_load() {
    auto r = std::make_shared<LoadResult>();
    r->window = {-1, 1, 0.5};
    r->list_energy = {"-1", "1", "0.5"};
    r->species = species;
    r->species_counts = counts;
    r->Band = record(2, 3, 3, lm9);
    r->DOS = record(2, 2, 3, lm9);
    r->DOS.weight = {0.25, 0.75};
    r->DOS.totDOS = Array2(2, 2);
    for (double& v : r->DOS.totDOS.data) v = 1;
    r->DOS.energy(0, 0) = -0.7;
    r->DOS.energy(0, 1) = -0.2;
    r->DOS.energy(1, 0) = 0.3;
    r->DOS.energy(1, 1) = 0.6;
    // Computed from the record filled above, so changes to its energies, weights or totals belong
    // before this call. The grid is then stored in both the Load and its DOS record, and the two
    // must stay equal.
    const DosHistogram total = sum_partial_DOS(r->DOS, r->DOS.totDOS, -1, 1, 0.5);
    r->Energy_DOS = r->DOS.energy_DOS = total.grid;
    r->DOS.totDOS_DOS = total.values;
    return r;
}

TEST(ProjectionGroups, AViewGivesEachGroupItsCurveAndBandWeights) {
    auto load = grouped_load();
    for (DosMode mode : {DosMode::histogram, DosMode::smeared}) {
        SCOPED_TRACE(mode == DosMode::smeared ? "smeared" : "histogram");
        ViewOptions o;
        o.dos_mode = mode;
        o.groups = parse_projection_groups("Mo.d,S.p", species, counts, lm9);
        const auto v = load_view(load, o);
        EXPECT_EQ(v->group_names, (std::vector<std::string>{"Mo.d", "S.p"}));
        ASSERT_EQ(v->group_DOS.size(), 2u);
        // Each curve is the DOS of the hand-summed projections, by the same rule.
        const Array3 sums = group_projections(load->DOS, o.groups);
        for (std::size_t g = 0; g < 2; ++g) {
            const DosHistogram want = mode == DosMode::smeared
                                          ? smeared_partial_DOS(load->DOS, sums, g, -1, 1, 0.5)
                                          : sum_partial_DOS(load->DOS, sums, g, -1, 1, 0.5);
            // Compared exactly, with no tolerance: the view has to arrive at the same numbers, bit
            // for bit, as the direct call with the same window.
            EXPECT_EQ(v->group_DOS[g], want.values);
        }
        // Band weights: the groups' projections divided by their norm.
        ASSERT_EQ(v->contrib_group.n2, 2u);
        // The hand sums of Mo.d and S.p on the first state. Their norm is about 1609.5, giving
        // weights near 0.332 and 0.943; the squares add up to one, not the weights. band_groups
        // keeps the undivided sums.
        const double a = 535, b = 1518;
        EXPECT_NEAR(v->contrib_group(0, 0, 0), a / std::hypot(a, b), 1e-12);
        EXPECT_NEAR(v->contrib_group(0, 0, 1), b / std::hypot(a, b), 1e-12);
        EXPECT_DOUBLE_EQ(v->band_groups(0, 0, 1), b);
        // The view keeps the records but not their full projections, the bulk of a Load.
        EXPECT_TRUE(v->Band.projections.empty());
        EXPECT_EQ(v->Band.energy.data, load->Band.energy.data);
        EXPECT_EQ(v->DOS.weight, load->DOS.weight);
        EXPECT_EQ(v->species_counts, load->species_counts);
    }
    // Without groups the Load itself, with no group curves.
    EXPECT_EQ(load_view(load, ViewOptions{}).get(), load.get());
    EXPECT_TRUE(load->group_DOS.empty());
}

TEST(ProjectionGroups, BothSpinChannelsGetTheirOwnGroups) {
    auto load = grouped_load();
    auto down = grouped_load();
    // Only the second Load's DOS projections are doubled; energies and weights stay equal. The
    // sums are linear in the projections, so every point of the spin-down curve must be twice the
    // spin-up one, and a view that reused the spin-up groups' curves would give a ratio of one.
    for (double& v : down->DOS.projections.doubles) v *= 2;
    load->spins = 2;
    load->spin_down = down;
    ViewOptions o;
    o.groups = parse_projection_groups("#1-3", species, counts, lm9);
    const auto v = load_view(load, o);
    ASSERT_TRUE(v->spin_down);
    ASSERT_EQ(v->group_DOS.size(), 1u);
    ASSERT_EQ(v->spin_down->group_DOS.size(), 1u);
    for (std::size_t i = 0; i < v->group_DOS[0].size(); ++i)
        EXPECT_DOUBLE_EQ(v->spin_down->group_DOS[0][i], 2 * v->group_DOS[0][i]);
}

TEST(ProjectionGroups, CsvColumnsFollowTheTotal) {
    auto load = grouped_load();
    // Shortened to match the single orbital curve set below. The projections still have nine
    // columns, so the groups are parsed with lm9 and their column indices 4 and 8 remain valid.
    load->DOS.orbital_names = {"s"};
    load->partial_DOS = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    load->orbital_DOS = {{9, 9, 9, 9}};
    ViewOptions o;
    o.groups = parse_projection_groups("Mo.dxy+x2-y2", species, counts, lm9);
    const std::string text = dos_csv_text(*load_view(load, o));
    const std::string header = text.substr(0, text.find('\n'));
    EXPECT_EQ(header, "Energy / eV, Total DOS , Mo.dxy+x2-y2  , Mo  , S  , s");
    // First grid point (-0.999): no state in its bin.
    const std::string first =
        text.substr(header.size() + 1, text.find('\n', header.size() + 1) - header.size() - 1);
    // The values 1.0, 5.0 and 9.0 are the first entries of the Mo, S and s curves set by hand,
    // which shows that each column sits under its own heading.
    EXPECT_EQ(first, "-0.999, 0.0 , 0.0 , 1.0 , 5.0 , 9.0 ");
}

}  // namespace
