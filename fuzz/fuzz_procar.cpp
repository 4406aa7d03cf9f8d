// PROCAR files as the Load reads them (PROCAR_DOS and PROCAR_band), then the analysis that
// runs on every record: band edge, shift by the valence-band maximum, sums per species, DOS
// histograms and projection weights.
//
// Properties checked for every input:
// - the reader either fills a record or throws orvalis::Error; nothing else escapes;
// - the one-thread reader and the split reader (runs of k-point blocks read at once, cut where
//   the input's hash says) agree: the same record, or the same error at the same line for the
//   same reason; so do the whole-text reader and the streaming file reader;
// - a record's arrays have the shapes its counts promise, and every value is finite; a file of
//   two spin channels gives two records of the same counts;
// - the analysis of a record never fails and gives finite projection weights in [-1, 1].
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>

#include "analysis/band_edge.hpp"
#include "analysis/dos_histogram.hpp"
#include "analysis/element_dos.hpp"
#include "analysis/procar_reader.hpp"
#include "analysis/projection_weights.hpp"
#include "common/error.hpp"
#include "fuzz_support.hpp"

using namespace orvalis;
using orvalis::fuzz::MemFile;

namespace {

struct Outcome {
    std::optional<Procar> record;
    long line = 0;
    std::string reason;
};

template <class Read>
Outcome attempt(Read read) {
    Outcome o;
    try {
        o.record = read();
    } catch (const Error& e) {
        o.line = e.line();
        o.reason = e.reason();
    }
    return o;
}

bool same(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

bool all_finite(const std::vector<double>& v) {
    for (double x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

void check_record(const Energy& e) {
    const std::size_t nb = e.nb(), nk = e.nk(), ni = e.ni(), no = e.no();
    FUZZ_CHECK(nb >= 1 && nk >= 1 && ni >= 1, "empty counts %zu %zu %zu", nb, nk, ni);
    FUZZ_CHECK(e.kpts.size() == nk && e.coord.size() == nk && e.weight.size() == nk, "k-points");
    FUZZ_CHECK(e.occ.data.size() == nb * nk && e.totDOS.data.size() == nb * nk, "band arrays");
    FUZZ_CHECK(e.DOS_elements.data.size() == nb * nk * ni, "ion array");
    FUZZ_CHECK(e.DOS_orbitals.n0 == nb && e.DOS_orbitals.n1 == nk &&
                   e.DOS_orbitals.data.size() == nb * nk * no,
               "orbital array");
    FUZZ_CHECK(e.orbital_names.size() == no, "orbital names %zu for %zu columns",
               e.orbital_names.size(), no);
    FUZZ_CHECK(e.mz_total.data.empty() || (e.mz_total.n0 == nb && e.mz_total.n1 == nk &&
                                           e.mz_total.data.size() == nb * nk),
               "mz totals");
    for (const auto& v : {e.kpts, e.weight, e.energy.data, e.occ.data, e.totDOS.data,
                          e.DOS_elements.data, e.DOS_orbitals.data, e.mz_total.data})
        FUZZ_CHECK(all_finite(v), "a value that is not finite was accepted");
}

void check_procar(const Procar& p) {
    FUZZ_CHECK(p.channels.size() == 1 || (p.channels.size() == 2 && !p.noncollinear),
               "%zu channels", p.channels.size());
    for (const Energy& e : p.channels) {
        check_record(e);
        FUZZ_CHECK(e.nb() == p.channels[0].nb() && e.nk() == p.channels[0].nk() &&
                       e.ni() == p.channels[0].ni() &&
                       e.orbital_names == p.channels[0].orbital_names,
                   "channels of different counts");
        FUZZ_CHECK(e.mz_total.data.empty() != p.noncollinear, "mz totals of a collinear run");
    }
    FUZZ_CHECK(!p.layout.empty(), "no layout");
    const BandGap both = get_band_gap(p.channels);
    for (const Energy& e : p.channels) {
        const BandGap one = get_band_gap(e);
        FUZZ_CHECK(one.vbm <= both.vbm && one.cbm >= both.cbm, "edges over the channels");
    }
}

void analyse(Energy e) {
    const BandGap g = get_band_gap(e);
    for (double& v : e.energy.data) v -= g.vbm;
    // One species holding every ion, and (when possible) two splitting them.
    std::vector<int> counts{static_cast<int>(e.ni())};
    if (e.ni() >= 2) counts = {1, static_cast<int>(e.ni()) - 1};
    element_DOS(e, counts, "CONTCAR");
    FUZZ_CHECK(e.DOS_element_new.n2 == counts.size(), "species sums");
    DosHistogram total = sum_partial_DOS(e, e.totDOS, -5, 5, 0.05);
    FUZZ_CHECK(total.grid.size() == 200 && total.values.size() == 200, "200 bins");
    for (std::size_t o = 0; o < e.no(); ++o)
        FUZZ_CHECK(sum_partial_DOS(e, e.DOS_orbitals, o, -5, 5, 0.05).values.size() == 200,
                   "orbital bins");
    for (const Array3* p : {&e.DOS_element_new, &e.DOS_orbitals}) {
        const Array3 w = get_contribution(*p);
        FUZZ_CHECK(w.data.size() == p->data.size(), "weights shape");
        for (double x : w.data)
            FUZZ_CHECK(std::isfinite(x) && x >= -1.0 && x <= 1.0, "projection weight %g", x);
    }
}

// Where the split reader cuts the input, chosen by its hash so that a rerun of an input repeats
// the read: a number of runs, a run at every k-point block, or runs at the blocks of the hash's
// bits. One input in sixteen is read on two threads (starting threads costs more than reading
// the small inputs a fuzzer makes); the cuts are the same on one.
ProcarSplit split_for(std::string_view text) {
    const std::size_t h = std::hash<std::string_view>{}(text);
    ProcarSplit s;
    s.threads = h % 16 == 0 ? 2 : 1;
    switch ((h >> 4) % 3) {
        case 0:
            s.pieces = 2 + (h >> 8) % 6;
            break;
        case 1:
            for (std::size_t g = 1; g < 24; ++g) s.run_starts.push_back(g);
            break;
        default:
            for (std::size_t g = 1; g < 24; ++g)
                if ((h >> (8 + g)) & 1) s.run_starts.push_back(g);
            break;
    }
    return s;
}

void check_same(const Outcome& a, const Outcome& b, const char* name_a, const char* name_b) {
    FUZZ_CHECK(a.record.has_value() == b.record.has_value(), "%s: %s; %s: %s", name_a,
               a.record ? "record" : a.reason.c_str(), name_b,
               b.record ? "record" : b.reason.c_str());
    if (!a.record) {
        FUZZ_CHECK(a.line == b.line && a.reason == b.reason, "%s: line %ld %s\n%s: line %ld %s",
                   name_a, a.line, a.reason.c_str(), name_b, b.line, b.reason.c_str());
        return;
    }
    const Procar& pa = *a.record;
    const Procar& pb = *b.record;
    FUZZ_CHECK(pa.channels.size() == pb.channels.size() && pa.noncollinear == pb.noncollinear &&
                   pa.layout == pb.layout,
               "%s and %s give different layouts", name_a, name_b);
    for (std::size_t c = 0; c < pa.channels.size(); ++c) {
        const Energy& x = pa.channels[c];
        const Energy& y = pb.channels[c];
        FUZZ_CHECK(same(x.kpts, y.kpts) && same(x.weight, y.weight) &&
                       same(x.energy.data, y.energy.data) && same(x.occ.data, y.occ.data) &&
                       same(x.totDOS.data, y.totDOS.data) &&
                       same(x.DOS_elements.data, y.DOS_elements.data) &&
                       same(x.DOS_orbitals.data, y.DOS_orbitals.data) &&
                       same(x.mz_total.data, y.mz_total.data) &&
                       x.orbital_names == y.orbital_names && x.coord == y.coord,
                   "%s and %s give different records", name_a, name_b);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = orvalis::fuzz::as_text(data, size);
    const Outcome whole = attempt([&] { return get_energies(text, "PROCAR"); });
    const ProcarSplit split = split_for(text);
    check_same(whole, attempt([&] { return get_energies(text, "PROCAR", split); }),
               "one-thread reader", "split reader");
    if (whole.record) {
        check_procar(*whole.record);
        for (const Energy& e : whole.record->channels) analyse(e);
    }
    // The streaming reader maps a fresh buffer at every call, which under AddressSanitizer
    // costs some hundred times the reading itself; it is compared on one input in 64 (chosen by
    // the input's hash, so a rerun of an input repeats the comparison), in order and split.
    if (std::hash<std::string_view>{}(text) % 64 != 0) return 0;
    MemFile file(text);
    check_same(whole, attempt([&] { return read_procar_file(file.path(), one_thread()); }),
               "text reader", "file reader");
    check_same(whole, attempt([&] { return read_procar_file(file.path(), split); }), "text reader",
               "split file reader");
    return 0;
}
