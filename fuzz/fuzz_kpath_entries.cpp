// The KPOINTS dialog's road from typed entries to the two files and back: lattice parameters
// and "Minimum # of points" read as the dialog reads them, the lattice table, the counts of
// the ticked segments, KPOINTS and POINTS.json as written, and both read back by the k-axis
// code of the Load.
//
// Input: first byte = crystal system (index into the 14 labels in dispatch order) and second byte =
// which segments are ticked (bit i for segment i, all ticked when it is 0); then seven entry texts,
// one per line: a, b, c, alpha, beta, gamma, minimum number of points. Properties:
// - every refusal is an orvalis::Error; nothing else escapes;
// - the lattice table is the same when asked twice (the dialog asks again at every use);
// - every coordinate is finite; every count is at least 2 and the shortest ticked segment gets
//   exactly the minimum number of points;
// - the files written read back: POINTS.json gives the same counts, and KPOINTS with them
//   gives one tick per segment end and positions from 0 to 1.
#include <cmath>

#include "analysis/kaxis.hpp"
#include "common/error.hpp"
#include "common/number_parse.hpp"
#include "common/text_file.hpp"
#include "fuzz_support.hpp"
#include "kpath/crystal_systems.hpp"
#include "kpath/k_points.hpp"
#include "kpath/kpoints_writer.hpp"

using namespace orvalis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string label = crystal_labels_dispatch_order()[data[0] % 14];
    const unsigned ticked = data[1];
    std::string_view text = orvalis::fuzz::as_text(data + 2, size - 2);
    std::vector<std::string_view> entries;
    for (int i = 0; i < 7; ++i) {
        const std::size_t nl = text.find('\n');
        entries.push_back(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    }
    bool written = false;
    try {
        const double a = require_real(entries[0], "a"), b = require_real(entries[1], "b"),
                     c = require_real(entries[2], "c"), alpha = require_real(entries[3], "alpha"),
                     beta = require_real(entries[4], "beta"),
                     gamma = require_real(entries[5], "gamma");
        const long long factor = require_whole(entries[6], "Minimum # of points");
        K_points kp(label, a, b, c, alpha, beta, gamma, factor);
        const auto table = kp.Kpoint_path();
        FUZZ_CHECK(table.has_value(), "no table for the menu label %s", label.c_str());
        K_points again(label, a, b, c, alpha, beta, gamma, factor);
        FUZZ_CHECK(again.Kpoint_path() == table && kp.Kpoint_path() == table,
                   "the table of %s differs when asked again", label.c_str());
        for (const auto& [key, entry] : table->points)
            for (double x : entry.point)
                FUZZ_CHECK(std::isfinite(x), "point %s has a coordinate %g", key.c_str(), x);

        Path selected;
        for (std::size_t s = 0; s < table->path.size(); ++s)
            if (ticked == 0 || (ticked >> (s % 8)) & 1u) selected.push_back(table->path[s]);
        const List_data counts = kp.min_distance(selected, table->points);
        FUZZ_CHECK(counts.size() == selected.size(), "one count per ticked segment");
        long long total = 0, least = 0;
        for (long long n : counts) {
            FUZZ_CHECK(n >= 2 && n <= max_kpoints_per_segment, "count %lld", n);
            least = least == 0 ? n : std::min(least, n);
            total += n;
        }
        FUZZ_CHECK(counts.empty() || least == factor, "shortest segment got %lld points, not %lld",
                   least, factor);
        if (counts.empty() || total > 20000) return 0;  // sound, but slow to write every time

        written = true;
        const auto lines = create_list_points(selected, table->points, counts);
        const std::string kpoints = kpoints_text(label, counts, lines);
        orvalis::fuzz::MemFile points_json(points_json_text(counts));
        FUZZ_CHECK(read_points_json(points_json.path()) == counts, "POINTS.json reads back wrong");

        Energy band;
        band.file = "PROCAR_band";
        band.energy = Array2(1, static_cast<std::size_t>(total));
        band.kpts.resize(static_cast<std::size_t>(total));
        for (long long k = 0; k < total; ++k) band.kpts[k] = static_cast<double>(k + 1);
        const KAxis axis =
            get_distance(band, counts, split_lines(kpoints), "KPOINTS", points_json.path());
        FUZZ_CHECK(axis.ticks.size() == counts.size() + 1, "ticks");
        FUZZ_CHECK(axis.distance.front() == 0.0 && axis.distance.back() == 1.0, "positions");
    } catch (const Error& e) {
        // Refusals belong to the entries and the counts; what was written must read back.
        FUZZ_CHECK(!written, "the files written do not read back: %s", e.what());
    }
    return 0;
}
