// The files the KPOINTS writer produces, read back by the k-axis code of the band plot.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <numeric>

#include "analysis/kaxis.hpp"
#include "common/text_file.hpp"
#include "kpath/kpoints_writer.hpp"

namespace orvalis {
namespace {

TEST(KpointsRoundTrip, TicksAndPositionsFollowTheWrittenCounts) {
    char tmpl[] = "/tmp/orvalis-roundtrip-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(tmpl);
    K_points k("Cubic, primitive, cP");
    auto t = k.Kpoint_path();
    // Untick X-M: the runs become Gamma-X | M-Gamma-R-X | M-R.
    Path ticked = t->path;
    ticked.erase(ticked.begin() + 1);
    const List_data counts =
        write_kpoints_files(dir.string(), "Cubic, primitive, cP", k, t->points, ticked);
    // Gamma to X and M to R are 0.5 long and get 10 points; sqrt(2)/2 gives 14 and sqrt(3)/2 gives
    // 17, 65 in all.
    ASSERT_EQ(counts, (List_data{10, 14, 17, 14, 10}));

    const std::string points_file = (dir / "POINTS.json").string();
    const std::string kpoints_file = (dir / "KPOINTS").string();
    const auto mesh = read_points_json(points_file);
    EXPECT_EQ(mesh, counts);
    const std::string text = read_text_file(kpoints_file);
    Energy band;
    band.file = "PROCAR_band";
    const long long total = std::accumulate(counts.begin(), counts.end(), 0LL);
    // The k-points start as plain indices 1 to 65. get_distance rescales them in place to
    // fractions of the path, which the checks on band.kpts below rely on.
    for (long long i = 1; i <= total; ++i) band.kpts.push_back(static_cast<double>(i));
    band.coord.resize(static_cast<std::size_t>(total));
    band.weight.assign(static_cast<std::size_t>(total), 1.0);
    band.energy = Array2(1, static_cast<std::size_t>(total));
    KAxis axis = get_distance(band, mesh, split_lines(text), kpoints_file, points_file);

    // Five segments need six ticks. Where the path jumps from X to M both labels share one tick,
    // as no k-points lie between them.
    EXPECT_EQ(axis.ticks, (std::vector<std::string>{"$\\Gamma$", "X$\\mid$ M", "$\\Gamma$", "R",
                                                    "X$\\mid$ M", "R"}));
    std::vector<double> expected{0};
    long long sum = 0;
    // The running sum stays an integer and is divided once, giving 10/65, 24/65, 41/65, 55/65 and
    // 1. Adding up rounded fractions could differ in the last bit, and the comparison below is
    // exact.
    for (long long c : counts) expected.push_back(static_cast<double>(sum += c) / total);
    EXPECT_EQ(axis.distance, expected);
    // The end point of every segment falls on its tick.
    EXPECT_DOUBLE_EQ(band.kpts[static_cast<std::size_t>(counts[0] - 1)], expected[1]);
    EXPECT_DOUBLE_EQ(band.kpts.back(), 1.0);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orvalis
