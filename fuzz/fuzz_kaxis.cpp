// POINTS.json and KPOINTS of a calculation folder as the Load turns them into the k-axis of
// the band plot (tick labels, tick positions, k-axis positions of the band record).
//
// The input holds both files: POINTS.json, a line "%%", then KPOINTS (no "%%" line: all of it
// is POINTS.json and KPOINTS is empty). Properties:
// - read_points_json returns counts of at least 1 or throws orvalis::Error naming the file;
// - get_distance either throws orvalis::Error naming one of the two files or returns one tick
//   label per segment end (segments + 1), positions from exactly 0 to exactly 1 that never
//   decrease, and k-axis positions k / T in (0, 1].
#include <cmath>

#include "analysis/kaxis.hpp"
#include "common/error.hpp"
#include "common/text_file.hpp"
#include "fuzz_support.hpp"

using namespace orvalis;
using orvalis::fuzz::MemFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view all = orvalis::fuzz::as_text(data, size);
    constexpr std::string_view marker = "\n%%\n";
    const std::size_t at = all.find(marker);
    const std::string_view points_text = all.substr(0, at);
    const std::string_view kpoints_text =
        at == std::string_view::npos ? std::string_view{} : all.substr(at + marker.size());

    MemFile points(points_text);
    std::vector<long long> counts;
    try {
        counts = read_points_json(points.path());
    } catch (const Error& e) {
        FUZZ_CHECK(e.file() == points.path(), "the message does not name POINTS.json: %s",
                   e.what());
        return 0;
    }
    FUZZ_CHECK(!counts.empty(), "an empty count list accepted");
    long long total = 0;
    bool huge = false;
    for (long long c : counts) {
        FUZZ_CHECK(c >= 1, "count %lld accepted", c);
        if (c > 1'000'000 || total > 1'000'000)
            huge = true;
        else
            total += c;
    }

    // A band record with the k-points the counts announce (a few at most), numbered 1 to N as
    // VASP numbers them.
    const std::size_t nk = huge ? 7 : static_cast<std::size_t>(std::min<long long>(total, 4096));
    Energy band;
    band.file = "PROCAR_band";
    band.energy = Array2(1, nk);
    band.kpts.resize(nk);
    for (std::size_t k = 0; k < nk; ++k) band.kpts[k] = static_cast<double>(k + 1);

    const std::vector<std::string_view> lines = split_lines(kpoints_text);
    try {
        const KAxis axis = get_distance(band, counts, lines, "KPOINTS", points.path());
        FUZZ_CHECK(!huge && total == static_cast<long long>(nk),
                   "counts of %lld k-points accepted for %zu", total, nk);
        FUZZ_CHECK(axis.ticks.size() == counts.size() + 1, "%zu ticks for %zu segments",
                   axis.ticks.size(), counts.size());
        FUZZ_CHECK(axis.distance.size() == axis.ticks.size(),
                   "ticks and positions differ in number");
        FUZZ_CHECK(axis.distance.front() == 0.0 && axis.distance.back() == 1.0, "ends %g %g",
                   axis.distance.front(), axis.distance.back());
        for (std::size_t i = 1; i < axis.distance.size(); ++i)
            FUZZ_CHECK(axis.distance[i - 1] <= axis.distance[i], "positions decrease");
        for (std::size_t k = 0; k < nk; ++k)
            FUZZ_CHECK(band.kpts[k] > 0.0 && band.kpts[k] <= 1.0, "k-axis position %g",
                       band.kpts[k]);
        for (const auto& t : axis.ticks) FUZZ_CHECK(!t.empty(), "an empty tick label");
    } catch (const Error& e) {
        FUZZ_CHECK(e.file() == "KPOINTS" || e.file() == points.path(),
                   "the message names neither file: %s", e.what());
    }
    return 0;
}
