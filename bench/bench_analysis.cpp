// How fast a calculation folder loads: reading a PROCAR file into memory, parsing it on one
// thread and split over the machine's cores, both files of a folder as the Load reads them, the
// DOS histograms, the smeared DOS and the whole Load; beside them the machine's own limits on the
// same files (walking their bytes once, as `cat` does, and counting their lines, as `wc -l`
// does). Runs on the folder named by ORVALIS_BENCH_FOLDER (default /tmp/orvalis-bench), made by
// scripts/make_synthetic_procar.py; scripts/bench-analysis.sh makes it and runs everything.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/band_edge.hpp"
#include "analysis/contcar.hpp"
#include "analysis/dos_histogram.hpp"
#include "analysis/dos_smeared.hpp"
#include "analysis/element_dos.hpp"
#include "analysis/load_pipeline.hpp"
#include "analysis/procar_reader.hpp"
#include "common/text_file.hpp"

namespace {

std::string folder() {
    const char* env = std::getenv("ORVALIS_BENCH_FOLDER");
    return env ? env : "/tmp/orvalis-bench";
}

bool have_folder(benchmark::State& state) {
    if (std::filesystem::exists(folder() + "/PROCAR_DOS")) return true;
    state.SkipWithError(
        ("no benchmark folder at " + folder() + "; make it with scripts/make_synthetic_procar.py")
            .c_str());
    return false;
}

std::uint64_t pair_bytes() {
    return std::filesystem::file_size(folder() + "/PROCAR_DOS") +
           std::filesystem::file_size(folder() + "/PROCAR_band");
}

// Calls `chunk(data, size)` on both files of the folder, read from the page cache through one
// buffer of 128 KB, as `cat` reads them.
template <class Chunk>
void walk_pair(Chunk chunk) {
    std::vector<char> buf(std::size_t{128} << 10);
    for (const char* name : {"/PROCAR_DOS", "/PROCAR_band"}) {
        const int fd = ::open((folder() + name).c_str(), O_RDONLY);
        if (fd < 0) return;
        ssize_t n = 0;
        while ((n = ::read(fd, buf.data(), buf.size())) > 0)
            chunk(buf.data(), static_cast<std::size_t>(n));
        ::close(fd);
    }
}

// The machine's limit: the bytes of both files walked once (`cat FILES > /dev/null`).
void BM_LimitCatPair(benchmark::State& state) {
    if (!have_folder(state)) return;
    for (auto _ : state) {
        std::size_t bytes = 0;
        walk_pair([&](const char* data, std::size_t n) {
            benchmark::DoNotOptimize(data);
            bytes += n;
        });
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(pair_bytes() * state.iterations()));
}

// The machine's limit with a look at every line end (`wc -l FILES`).
void BM_LimitCountLinesPair(benchmark::State& state) {
    if (!have_folder(state)) return;
    std::size_t lines = 0;
    for (auto _ : state) {
        lines = 0;
        walk_pair([&](const char* data, std::size_t n) {
            const char* end = data + n;
            for (const char* p = data;
                 (p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr; ++p)
                ++lines;
        });
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(pair_bytes() * state.iterations()));
    state.counters["lines"] = static_cast<double>(lines);
}

// Reading the whole file into one buffer, for comparison: the reader reads the file through
// small buffers instead, since filling hundreds of megabytes of fresh memory costs more than
// parsing them.
void BM_ReadFile(benchmark::State& state) {
    if (!have_folder(state)) return;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = orvalis::read_text_file(folder() + "/PROCAR_DOS");
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// Parsing a PROCAR text already in memory: on one thread (argument 1), the reader's own speed
// on one core, or split over the machine's cores (argument 0).
void BM_ParseProcar(benchmark::State& state) {
    if (!have_folder(state)) return;
    const std::string text = orvalis::read_text_file(folder() + "/PROCAR_DOS");
    orvalis::ProcarSplit split;
    split.pieces = static_cast<std::size_t>(state.range(0));
    std::size_t channels = 0;
    for (auto _ : state) {
        orvalis::Procar p = orvalis::get_energies(text, "PROCAR_DOS", split);
        channels = p.channels.size();
        benchmark::DoNotOptimize(p.channels[0].energy.data.data());
    }
    state.SetLabel(split.pieces == 1 ? "one thread" : "split");
    state.SetBytesProcessed(static_cast<int64_t>(text.size() * state.iterations()));
    state.counters["channels"] = static_cast<double>(channels);
}

// Reading the file as the Load does: on one thread (argument 1) or split (argument 0).
void BM_ReadProcarFile(benchmark::State& state) {
    if (!have_folder(state)) return;
    const std::string path = folder() + "/PROCAR_DOS";
    const auto bytes = std::filesystem::file_size(path);
    orvalis::ProcarSplit split;
    split.pieces = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        orvalis::Procar p = orvalis::read_procar_file(path, split);
        benchmark::DoNotOptimize(p.channels[0].energy.data.data());
    }
    state.SetLabel(split.pieces == 1 ? "one thread" : "split");
    state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
}

// One DOS histogram over the default window.
void BM_Histogram(benchmark::State& state) {
    if (!have_folder(state)) return;
    const orvalis::Energy e = orvalis::read_procar_file(folder() + "/PROCAR_DOS").channels[0];
    for (auto _ : state) {
        auto h = orvalis::sum_partial_DOS(e, e.totDOS, -5, 5, 0.05);
        benchmark::DoNotOptimize(h.values.data());
    }
    state.counters["states"] = static_cast<double>(e.nb() * e.nk());
}

// Reading both PROCAR files into their records: one after the other on one thread (argument
// 1), or as the Load reads them, both split over one set of threads (argument 0).
void BM_ReadProcarPair(benchmark::State& state) {
    if (!have_folder(state)) return;
    orvalis::ProcarSplit split;
    split.pieces = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        std::vector<orvalis::Procar> both;
        if (split.pieces == 1) {
            both.push_back(orvalis::read_procar_file(folder() + "/PROCAR_DOS", split));
            both.push_back(orvalis::read_procar_file(folder() + "/PROCAR_band", split));
        } else {
            both = orvalis::read_procar_files({folder() + "/PROCAR_DOS", folder() + "/PROCAR_band"},
                                              split);
        }
        benchmark::DoNotOptimize(both.data());
    }
    state.SetLabel(split.pieces == 1 ? "one thread" : "split");
    state.SetBytesProcessed(static_cast<int64_t>(pair_bytes() * state.iterations()));
}

// The DOS record as the Load leaves it: energies relative to its valence-band maximum, ions
// summed per species.
orvalis::Energy loaded_dos_record() {
    orvalis::Energy e = orvalis::read_procar_file(folder() + "/PROCAR_DOS").channels[0];
    const double vbm = orvalis::get_band_gap(e).vbm;
    for (double& v : e.energy.data) v -= vbm;
    const std::string contcar = folder() + "/CONTCAR";
    orvalis::element_DOS(e, orvalis::read_species_counts(contcar), contcar);
    return e;
}

// Every DOS curve a Load can draw over the default window: the total, each species and each
// orbital column; as histograms (argument 0) or smeared with the default sigma (argument 1).
void BM_AllDosCurves(benchmark::State& state) {
    if (!have_folder(state)) return;
    const orvalis::Energy e = loaded_dos_record();
    const bool smeared = state.range(0) == 1;
    auto curve = [&](auto&&... values) {
        return smeared ? orvalis::smeared_partial_DOS(e, values..., -5, 5, 0.05)
                       : orvalis::sum_partial_DOS(e, values..., -5, 5, 0.05);
    };
    for (auto _ : state) {
        auto total = curve(e.totDOS);
        benchmark::DoNotOptimize(total.values.data());
        for (std::size_t s = 0; s < e.DOS_element_new.n2; ++s) {
            auto h = curve(e.DOS_element_new, s);
            benchmark::DoNotOptimize(h.values.data());
        }
        for (std::size_t o = 0; o < e.no(); ++o) {
            auto h = curve(e.DOS_orbitals, o);
            benchmark::DoNotOptimize(h.values.data());
        }
    }
    state.SetLabel(smeared ? "smeared, sigma 0.05" : "histograms");
    state.counters["curves"] = static_cast<double>(1 + e.DOS_element_new.n2 + e.no());
    state.counters["states"] = static_cast<double>(e.nb() * e.nk());
}

// The whole Load: both files on two threads, k-axis, species sums, every histogram and both
// sets of projection weights.
void BM_Load(benchmark::State& state) {
    if (!have_folder(state)) return;
    const auto species = orvalis::read_species_names(folder() + "/CONTCAR");
    const auto bytes = pair_bytes();
    for (auto _ : state) {
        auto r = orvalis::load_electronic_properties(folder(), species, orvalis::EnergyWindow{});
        benchmark::DoNotOptimize(r.Energy_DOS.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
}

}  // namespace

BENCHMARK(BM_LimitCatPair)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_LimitCountLinesPair)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ParseProcar)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_ReadProcarFile)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_Histogram)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadProcarPair)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_AllDosCurves)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

BENCHMARK_MAIN();
