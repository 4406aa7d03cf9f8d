// vasprun.xml as the Load reads it: a stream of its blocks, read in order on one thread and in
// chunks on several.
//
// Properties checked for every input:
// - the reader either gives a run or throws orvalis::Error; nothing else escapes;
// - reading in order and in chunks of a size the input's hash chooses (on one or two threads)
//   agree: the same records bit for bit, or the same error at the same line for the same reason;
// - a run's records have the shapes its counts promise: one or two channels (one for a
//   non-collinear run), Nb x Nk arrays, one k-point, coordinate and weight per k-point, one
//   projection per ion of <atominfo> (none without <projected>), one name per orbital column,
//   positions for every ion; the projections kept sum to each ion's projection; the DOS has a
//   value per grid point, and partial densities per ion and column;
// - every value is finite;
// - the species read from the head of the file alone are those of the whole read.
#include <cmath>
#include <cstring>
#include <functional>
#include <numeric>
#include <optional>
#include <string_view>

#include "analysis/vasprun_reader.hpp"
#include "common/error.hpp"
#include "fuzz_support.hpp"

using namespace orvalis;
using orvalis::fuzz::MemFile;

namespace {

struct Outcome {
    std::optional<Vasprun> run;
    long line = 0;
    std::string reason;
};

Outcome attempt(const std::string& path, const VasprunOptions& o) {
    Outcome out;
    try {
        out.run = read_vasprun(path, o);
    } catch (const Error& e) {
        out.line = e.line();
        out.reason = e.reason();
    }
    return out;
}

bool same(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

bool finite(const std::vector<double>& v) {
    for (double x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

void check_run(const Vasprun& v) {
    FUZZ_CHECK(v.channels.size() == 1 || (v.channels.size() == 2 && !v.noncollinear),
               "%zu channels", v.channels.size());
    const std::size_t nk = v.kpoints.coords.size();
    const std::size_t ions =
        static_cast<std::size_t>(std::accumulate(v.counts.begin(), v.counts.end(), 0LL));
    FUZZ_CHECK(v.kpoints.weights.size() == nk, "weights");
    FUZZ_CHECK(v.species.size() == v.counts.size(), "species and counts");
    FUZZ_CHECK(v.structure.positions.empty() || v.structure.positions.size() == ions, "positions");
    for (const Energy& e : v.channels) {
        const std::size_t nb = e.nb();
        FUZZ_CHECK(e.nk() == nk && nb >= 1, "bands %zu k-points %zu of %zu", nb, e.nk(), nk);
        FUZZ_CHECK(e.kpts.size() == nk && e.coord.size() == nk && e.weight.size() == nk,
                   "k-points");
        FUZZ_CHECK(e.occ.n0 == nb && e.occ.n1 == nk && e.totDOS.data.size() == nb * nk, "shapes");
        FUZZ_CHECK(e.DOS_elements.n0 == nb && e.DOS_elements.n1 == nk &&
                       e.DOS_elements.n2 == (v.projected ? ions : 0) &&
                       e.DOS_elements.data.size() == nb * nk * e.DOS_elements.n2,
                   "ions %zu of %zu", e.DOS_elements.n2, ions);
        FUZZ_CHECK(e.DOS_orbitals.n0 == nb && e.DOS_orbitals.n1 == nk &&
                       e.DOS_orbitals.data.size() == nb * nk * e.no() &&
                       e.orbital_names.size() == e.no(),
                   "orbital columns");
        FUZZ_CHECK(e.mz_total.data.empty() || (v.noncollinear && e.mz_total.data.size() == nb * nk),
                   "mz totals");
        const std::vector<double> projections = e.projections.values();
        FUZZ_CHECK(!v.projected || projections.size() == nb * nk * e.ni() * e.no(),
                   "projections kept");
        for (const auto& a : {e.energy.data, e.occ.data, e.totDOS.data, e.DOS_elements.data,
                              e.DOS_orbitals.data, projections, e.mz_total.data, e.weight})
            FUZZ_CHECK(finite(a), "a value that is not finite");
        if (v.projected)
            for (std::size_t r = 0; r < nb * nk * e.ni(); ++r) {
                double sum = 0;
                for (std::size_t c = 0; c < e.no(); ++c) sum += projections[r * e.no() + c];
                FUZZ_CHECK(sum == e.DOS_elements.data[r], "ion sum");
            }
    }
    if (v.dos) {
        const VaspDos& d = *v.dos;
        FUZZ_CHECK(d.spins() >= 1 && d.spins() <= 2 && d.integrated.size() == d.spins(), "spins");
        for (std::size_t s = 0; s < d.spins(); ++s)
            FUZZ_CHECK(d.total[s].size() == d.points() && d.integrated[s].size() == d.points() &&
                           finite(d.total[s]) && finite(d.integrated[s]),
                       "total DOS");
        FUZZ_CHECK(d.partial.empty() || d.partial.size() == d.spins(), "partial spins");
        for (const Projections& p : d.partial)
            FUZZ_CHECK(p.n0 == ions && p.n1 == 1 && p.n2 == d.points() &&
                           p.n3 == d.orbital_names.size() && finite(p.values()),
                       "partial DOS");
    }
}

void check_same(const Outcome& a, const Outcome& b) {
    FUZZ_CHECK(a.run.has_value() == b.run.has_value(), "in order: %s; in chunks: %s",
               a.run ? "run" : a.reason.c_str(), b.run ? "run" : b.reason.c_str());
    if (!a.run) {
        FUZZ_CHECK(a.line == b.line && a.reason == b.reason,
                   "in order: line %ld %s\nin chunks: line %ld %s", a.line, a.reason.c_str(),
                   b.line, b.reason.c_str());
        return;
    }
    const Vasprun& x = *a.run;
    const Vasprun& y = *b.run;
    FUZZ_CHECK(x.channels.size() == y.channels.size() && x.noncollinear == y.noncollinear &&
                   x.projected == y.projected && x.dos.has_value() == y.dos.has_value() &&
                   x.species == y.species && x.counts == y.counts &&
                   x.kpoints.coords == y.kpoints.coords &&
                   same(x.kpoints.weights, y.kpoints.weights) &&
                   x.structure.positions == y.structure.positions && x.efermi == y.efermi,
               "different runs");
    for (std::size_t c = 0; c < x.channels.size(); ++c) {
        const Energy& p = x.channels[c];
        const Energy& q = y.channels[c];
        FUZZ_CHECK(same(p.energy.data, q.energy.data) && same(p.occ.data, q.occ.data) &&
                       same(p.totDOS.data, q.totDOS.data) &&
                       same(p.DOS_elements.data, q.DOS_elements.data) &&
                       same(p.DOS_orbitals.data, q.DOS_orbitals.data) &&
                       same(p.projections.values(), q.projections.values()) &&
                       same(p.mz_total.data, q.mz_total.data) && p.orbital_names == q.orbital_names,
                   "different records");
    }
    if (x.dos)
        for (std::size_t s = 0; s < x.dos->partial.size(); ++s)
            FUZZ_CHECK(same(x.dos->partial[s].values(), y.dos->partial[s].values()),
                       "different DOS");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = orvalis::fuzz::as_text(data, size);
    MemFile file(text);
    VasprunOptions in_order;
    in_order.threads = 1;
    in_order.projections = true;
    in_order.chunk_bytes = std::size_t{16} << 10;  // inputs are small; buffers are costly here
    const Outcome whole = attempt(file.path(), in_order);
    // Chunks of 64 bytes to 4 KB, cut where the input's hash says; one input in sixteen on two
    // threads (starting threads costs more than reading the small inputs a fuzzer makes).
    const std::size_t h = std::hash<std::string_view>{}(text);
    VasprunOptions chunks = in_order;
    chunks.chunk_bytes = 64 + (h >> 8) % 4033;
    chunks.threads = h % 16 == 0 ? 2 : 1;
    check_same(whole, attempt(file.path(), chunks));
    if (whole.run) {
        check_run(*whole.run);
        const VasprunAtoms atoms = read_vasprun_atoms(file.path());
        FUZZ_CHECK(atoms.species == whole.run->species && atoms.counts == whole.run->counts,
                   "species of the head");
    } else {
        try {
            read_vasprun_atoms(file.path());
        } catch (const Error&) {
        }
    }
    return 0;
}
