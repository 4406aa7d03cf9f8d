// The k-axis of the band plot from the files of a calculation folder: POINTS.json and
// KPOINTS as the KPOINTS writer writes them, KPOINTS written by other tools (line mode, labelled
// lists, hybrid-functional band runs, meshes), and the lattice of CONTCAR.
//
// The input holds up to three files: POINTS.json, a line "%%", KPOINTS, a line "%%", CONTCAR
// (missing parts are empty; without a CONTCAR a hexagonal lattice is used). Properties:
// - read_points_json returns counts of at least 1 or throws orvalis::Error naming the file;
// - get_distance and kaxis_from_points_json (both spacings) either throw orvalis::Error naming
//   one of the two files or return one tick label per segment end, tick positions from exactly
//   0 to exactly 1 that never decrease, and positions in [0, 1]; counts: k / T in (0, 1] and the
//   same result from get_distance;
// - read_lattice_vectors returns a finite lattice of some volume or throws naming the file;
// - classify_kpoints never throws and agrees with what parse_kpoints reads; parse_kpoints
//   throws only orvalis::Error naming KPOINTS;
// - kaxis_from_kpoints either throws orvalis::Error naming KPOINTS or returns a well-formed
//   axis (see check_axis), and refuses a band file with one k-point more.
#include <cmath>

#include "analysis/contcar.hpp"
#include "analysis/kaxis.hpp"
#include "analysis/kpoints_file.hpp"
#include "common/error.hpp"
#include "common/text_file.hpp"
#include "fuzz_support.hpp"

using namespace orvalis;
using orvalis::fuzz::MemFile;

namespace {

// A band record of nk k-points numbered 1 to nk as VASP numbers them, with the given weights.
Energy band_record(std::size_t nk, std::vector<double> weights) {
    Energy band;
    band.file = "PROCAR_band";
    band.energy = Array2(1, nk);
    band.kpts.resize(nk);
    for (std::size_t k = 0; k < nk; ++k) band.kpts[k] = static_cast<double>(k + 1);
    weights.resize(nk, 1.0);
    band.weight = std::move(weights);
    return band;
}

// What every k-axis must be, whatever its source.
void check_axis(const KAxis& axis, std::size_t nk) {
    const std::size_t n = axis.positions.size();
    FUZZ_CHECK(n == axis.kpoints.size(), "%zu positions for %zu drawn k-points", n,
               axis.kpoints.size());
    FUZZ_CHECK(n >= 1, "nothing drawn");
    for (std::size_t i = 0; i < n; ++i) {
        FUZZ_CHECK(axis.kpoints[i] < nk, "k-point index %zu of %zu", axis.kpoints[i], nk);
        FUZZ_CHECK(i == 0 || axis.kpoints[i - 1] < axis.kpoints[i], "k-points out of order");
        FUZZ_CHECK(std::isfinite(axis.positions[i]) && axis.positions[i] >= 0.0 &&
                       axis.positions[i] <= 1.0,
                   "position %g", axis.positions[i]);
    }
    FUZZ_CHECK(axis.ticks.size() == axis.distance.size() && axis.ticks.size() >= 2,
               "%zu ticks, %zu tick positions", axis.ticks.size(), axis.distance.size());
    FUZZ_CHECK(axis.distance.front() == 0.0 && axis.distance.back() == 1.0, "tick ends %g %g",
               axis.distance.front(), axis.distance.back());
    for (std::size_t i = 1; i < axis.distance.size(); ++i)
        FUZZ_CHECK(axis.distance[i - 1] <= axis.distance[i], "tick positions decrease");
    for (std::size_t i = 0; i < axis.breaks.size(); ++i) {
        const std::size_t b = axis.breaks[i];
        FUZZ_CHECK(b >= 1 && b < n, "break at %zu of %zu points", b, n);
        FUZZ_CHECK(i == 0 || axis.breaks[i - 1] < b, "breaks out of order");
    }
}

// Spaced by distance: from exactly 0 to exactly 1, never decreasing, a break adding no length,
// every tick at the place of a drawn point.
void check_distance_axis(const KAxis& axis) {
    const auto& p = axis.positions;
    FUZZ_CHECK(p.front() == 0.0 && p.back() == 1.0, "ends %g %g", p.front(), p.back());
    for (std::size_t i = 1; i < p.size(); ++i) FUZZ_CHECK(p[i - 1] <= p[i], "positions decrease");
    for (std::size_t b : axis.breaks) FUZZ_CHECK(p[b - 1] == p[b], "a break adds length");
    for (double d : axis.distance) {
        bool found = false;
        for (double x : p) found = found || x == d;
        FUZZ_CHECK(found, "tick at %g where no point lies", d);
    }
}

void own_files(std::string_view points_text, std::string_view kpoints_text,
               const LatticeVectors& lattice) {
    MemFile points(points_text);
    std::vector<long long> counts;
    try {
        counts = read_points_json(points.path());
    } catch (const Error& e) {
        FUZZ_CHECK(e.file() == points.path(), "the message does not name POINTS.json: %s",
                   e.what());
        return;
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

    // A band record with the k-points the counts announce (a few at most).
    const std::size_t nk = huge ? 7 : static_cast<std::size_t>(std::min<long long>(total, 4096));
    Energy band = band_record(nk, {});
    const std::vector<std::string_view> lines = split_lines(kpoints_text);
    auto names_a_file = [&](const Error& e) {
        FUZZ_CHECK(e.file() == "KPOINTS" || e.file() == points.path(),
                   "the message names neither file: %s", e.what());
    };
    try {
        const KAxis value = kaxis_from_points_json(counts, lines, band, "KPOINTS", points.path());
        const KAxis axis = get_distance(band, counts, lines, "KPOINTS", points.path());
        FUZZ_CHECK(!huge && total == static_cast<long long>(nk),
                   "counts of %lld k-points accepted for %zu", total, nk);
        FUZZ_CHECK(axis.ticks.size() == counts.size() + 1, "%zu ticks for %zu segments",
                   axis.ticks.size(), counts.size());
        check_axis(axis, nk);
        for (std::size_t k = 0; k < nk; ++k)
            FUZZ_CHECK(band.kpts[k] > 0.0 && band.kpts[k] <= 1.0, "k-axis position %g",
                       band.kpts[k]);
        for (const auto& t : axis.ticks) FUZZ_CHECK(!t.empty(), "an empty tick label");
        FUZZ_CHECK(value.ticks == axis.ticks && value.distance == axis.distance &&
                       value.positions == band.kpts && value.breaks == axis.breaks,
                   "the value form differs from get_distance");
    } catch (const Error& e) {
        names_a_file(e);
    }
    try {
        Energy fresh = band_record(nk, {});
        const KAxis axis =
            kaxis_from_points_json(counts, lines, fresh, "KPOINTS", points.path(), lattice);
        FUZZ_CHECK(axis.ticks.size() == counts.size() + 1, "%zu ticks for %zu segments",
                   axis.ticks.size(), counts.size());
        check_axis(axis, nk);
        check_distance_axis(axis);
    } catch (const Error& e) {
        names_a_file(e);
    }
}

void other_tools(std::string_view text, const LatticeVectors& lattice) {
    const KpointsKind kind = classify_kpoints(text);
    KpointsFile kp;
    try {
        kp = parse_kpoints(text, "KPOINTS");
    } catch (const Error& e) {
        FUZZ_CHECK(e.file() == "KPOINTS", "the message does not name KPOINTS: %s", e.what());
        return;
    }
    switch (kp.mode) {
        case KpointsMode::automatic_mesh:
            FUZZ_CHECK(kind == KpointsKind::automatic_mesh, "a mesh classified as %d",
                       static_cast<int>(kind));
            break;
        case KpointsMode::line_mode:
            FUZZ_CHECK(kind == KpointsKind::line_mode, "line mode classified as %d",
                       static_cast<int>(kind));
            FUZZ_CHECK(kp.points.size() % 2 == 0 && !kp.points.empty(), "unpaired end points");
            break;
        case KpointsMode::explicit_list:
            FUZZ_CHECK(
                kind == (kp.labelled() ? KpointsKind::labelled_list : KpointsKind::plain_list),
                "an explicit list classified as %d", static_cast<int>(kind));
            FUZZ_CHECK(static_cast<long long>(kp.points.size()) == kp.count,
                       "%zu points for a count of %lld", kp.points.size(), kp.count);
            break;
    }

    // The band file the KPOINTS promises (a few thousand k-points at most), with the weights of
    // an explicit list.
    std::size_t nk = 7;
    std::vector<double> weights;
    if (kp.mode == KpointsMode::line_mode) {
        const auto segments = static_cast<long long>(kp.points.size() / 2);
        if (kp.count <= 4096 / segments) nk = static_cast<std::size_t>(kp.count * segments);
    } else if (kp.mode == KpointsMode::explicit_list) {
        nk = kp.points.size();
        for (const auto& p : kp.points) weights.push_back(p.weight == 0.0 ? 0.0 : 1.0);
    }
    bool accepted = false;
    try {
        const KAxis axis = kaxis_from_kpoints(kp, band_record(nk, weights), lattice);
        accepted = true;
        FUZZ_CHECK(kind == KpointsKind::line_mode || kind == KpointsKind::labelled_list,
                   "a path from a file of kind %d", static_cast<int>(kind));
        check_axis(axis, nk);
        check_distance_axis(axis);
        if (kp.mode == KpointsMode::line_mode)
            FUZZ_CHECK(axis.positions.size() == nk, "line mode draws %zu of %zu",
                       axis.positions.size(), nk);
    } catch (const Error& e) {
        FUZZ_CHECK(e.file() == "KPOINTS", "the message does not name KPOINTS: %s", e.what());
    }
    if (accepted) {
        try {
            kaxis_from_kpoints(kp, band_record(nk + 1, weights), lattice);
            FUZZ_CHECK(false, "a band file with one k-point more accepted");
        } catch (const Error& e) {
            FUZZ_CHECK(e.reason().find("PROCAR_band has") != std::string::npos,
                       "the message does not name the band file: %s", e.what());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest = orvalis::fuzz::as_text(data, size);
    constexpr std::string_view marker = "\n%%\n";
    std::string_view parts[3];
    for (int i = 0; i < 3; ++i) {
        const std::size_t at = i < 2 ? rest.find(marker) : std::string_view::npos;
        parts[i] = rest.substr(0, at);
        if (at == std::string_view::npos) break;
        rest = rest.substr(at + marker.size());
    }

    LatticeVectors lattice{{{{3.2, 0, 0}, {-1.6, 2.7712812921102037, 0}, {0, 0, 20}}}, 1.0};
    if (!parts[2].empty()) {
        MemFile contcar(parts[2]);
        try {
            lattice = read_lattice_vectors(contcar.path());
            FUZZ_CHECK(std::isfinite(lattice.scale) && lattice.scale > 0, "scale %g",
                       lattice.scale);
            const double v = cell_volume(lattice.a);
            FUZZ_CHECK(std::isfinite(v) && v != 0.0, "a cell of volume %g", v);
        } catch (const Error& e) {
            FUZZ_CHECK(e.file() == contcar.path(), "the message does not name CONTCAR: %s",
                       e.what());
        }
    }
    own_files(parts[0], parts[1], lattice);
    other_tools(parts[1], lattice);
    return 0;
}
