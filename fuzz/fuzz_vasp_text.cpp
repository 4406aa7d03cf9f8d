// EIGENVAL, DOSCAR and OUTCAR: the same bytes read as each of the three files, plainly and (one
// input in eight) through gzip.
//
// Properties checked for every input:
// - each reader either gives its record or throws orvalis::Error; nothing else escapes;
// - an EIGENVAL record has one or two channels of Nb x Nk energies and occupations, one
//   k-point, coordinate and weight per k-point, no projections, and only finite values;
// - a DOSCAR record has a value per grid point in each spin channel, partial densities per ion
//   and orbital column, and only finite values;
// - an OUTCAR Fermi energy is finite;
// - the same bytes gzipped and read from a ".gz" file give the same outcome, record or error
//   (line and reason); the bytes themselves read as a ".gz" file give bytes or an error.
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/doscar_reader.hpp"
#include "analysis/eigenval_reader.hpp"
#include "analysis/outcar_reader.hpp"
#include "common/error.hpp"
#include "common/input_stream.hpp"
#include "fuzz_support.hpp"

using namespace orvalis;
using orvalis::fuzz::MemFile;

namespace {

bool finite(const std::vector<double>& v) {
    for (double x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

// What a reader made of a file: a summary of its record, or its error.
template <class Read>
std::string outcome(Read read) {
    try {
        return "record " + read();
    } catch (const Error& e) {
        return "error at line " + std::to_string(e.line()) + ": " + e.reason();
    }
}

std::string eigenval(const std::string& path) {
    const Eigenval e = read_eigenval(path);
    FUZZ_CHECK(e.channels.size() == 1 || e.channels.size() == 2, "channels");
    std::string sum;
    for (const Energy& c : e.channels) {
        const std::size_t nb = c.nb(), nk = c.nk();
        FUZZ_CHECK(nb >= 1 && nk >= 1 && c.occ.data.size() == nb * nk && c.kpts.size() == nk &&
                       c.coord.size() == nk && c.weight.size() == nk && c.ni() == 0 &&
                       c.totDOS.data.size() == nb * nk,
                   "EIGENVAL shapes");
        FUZZ_CHECK(finite(c.energy.data) && finite(c.occ.data) && finite(c.weight), "finite");
        for (double v : c.energy.data) sum += std::to_string(v) + " ";
    }
    return sum;
}

std::string doscar(const std::string& path, std::optional<bool> noncollinear) {
    DoscarOptions o;
    o.noncollinear = noncollinear;
    const VaspDos d = read_doscar(path, o);
    FUZZ_CHECK(d.spins() == 1 || d.spins() == 2, "spins");
    for (std::size_t s = 0; s < d.spins(); ++s)
        FUZZ_CHECK(d.total[s].size() == d.points() && d.integrated[s].size() == d.points() &&
                       finite(d.total[s]) && finite(d.integrated[s]),
                   "total DOS");
    FUZZ_CHECK(d.partial.empty() || d.partial.size() == d.spins(), "partial spins");
    for (const Projections& p : d.partial)
        FUZZ_CHECK(p.n0 >= 1 && p.n1 == 1 && p.n2 == d.points() && p.n3 == d.orbital_names.size() &&
                       p.values().size() == p.size() && finite(p.values()),
                   "partial DOS");
    return std::to_string(d.points()) + " " + std::to_string(d.partial.size());
}

std::string outcar(const std::string& path) {
    const Outcar o = read_outcar(path);
    FUZZ_CHECK(!o.efermi || std::isfinite(*o.efermi), "Fermi energy");
    return o.efermi ? std::to_string(*o.efermi) : "none";
}

std::string gzip(std::string_view text) {
    z_stream z{};
    deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, text.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A folder of this process for the files that need a name ending in ".gz", removed at exit
// (its name is kept in a plain array, which outlives every exit handler).
char scratch_dir[] = "/tmp/orvalis-fuzz-XXXXXX";

void remove_scratch() {
    const std::string d = scratch_dir;
    std::remove((d + "/a.gz").c_str());
    std::remove((d + "/b.gz").c_str());
    ::rmdir(d.c_str());
}

std::string scratch() {
    static const bool made = [] {
        if (!::mkdtemp(scratch_dir)) std::abort();
        std::atexit(remove_scratch);
        return true;
    }();
    (void)made;
    return scratch_dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = orvalis::fuzz::as_text(data, size);
    const std::size_t h = std::hash<std::string_view>{}(text);
    const std::optional<bool> hint =
        h % 3 == 0 ? std::nullopt : std::optional<bool>((h >> 2) % 2 == 1);
    MemFile file(text);
    const std::string e = outcome([&] { return eigenval(file.path()); });
    const std::string d = outcome([&] { return doscar(file.path(), hint); });
    const std::string o = outcome([&] { return outcar(file.path()); });
    // (Not when the bytes hold the name of the file itself: renaming could not tell the name
    // in a message from the same text quoted out of the file.)
    if ((h >> 4) % 8 != 0 || text.find(file.path()) != std::string_view::npos) return 0;
    // The same bytes gzipped give the same outcome; the error names the other file.
    const std::string gz = scratch() + "/a.gz";
    std::ofstream(gz, std::ios::binary) << gzip(text);
    auto renamed = [&](std::string s) {
        const std::size_t at = s.find(file.path());
        if (at != std::string::npos) s.replace(at, file.path().size(), gz);
        return s;
    };
    FUZZ_CHECK(outcome([&] { return eigenval(gz); }) == renamed(e), "EIGENVAL.gz differs");
    FUZZ_CHECK(outcome([&] { return doscar(gz, hint); }) == renamed(d), "DOSCAR.gz differs");
    FUZZ_CHECK(outcome([&] { return outcar(gz); }) == renamed(o), "OUTCAR.gz differs");
    // The bytes themselves as compressed data.
    const std::string raw = scratch() + "/b.gz";
    std::ofstream(raw, std::ios::binary).write(text.data(), static_cast<std::streamsize>(size));
    try {
        InputStream in(raw);
        char buf[4096];
        while (in.read(buf, sizeof buf) > 0) {
        }
    } catch (const Error&) {
    }
    return 0;
}
