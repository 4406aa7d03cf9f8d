// How fast a calculation folder loads: reading a PROCAR file into memory, parsing it, the DOS
// histograms, the smeared DOS and the whole Load. Runs on the folder named by ORVALIS_BENCH_FOLDER
// (default /tmp/orvalis-bench), made by scripts/make_synthetic_procar.py; scripts/bench-analysis.sh
// makes it and runs everything.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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

// Reading the whole file into one buffer, for comparison: the reader streams the file through
// a small buffer instead, since filling hundreds of megabytes of fresh memory costs more than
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

// Parsing a PROCAR text already in memory: the reader's own speed on one core.
void BM_ParseProcar(benchmark::State& state) {
    if (!have_folder(state)) return;
    const std::string text = orvalis::read_text_file(folder() + "/PROCAR_DOS");
    std::size_t channels = 0;
    for (auto _ : state) {
        orvalis::Procar p = orvalis::get_energies(text, "PROCAR_DOS");
        channels = p.channels.size();
        benchmark::DoNotOptimize(p.channels[0].energy.data.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(text.size() * state.iterations()));
    state.counters["channels"] = static_cast<double>(channels);
}

// Reading the file as the Load does, streamed through the reader's buffer.
void BM_ReadProcarFile(benchmark::State& state) {
    if (!have_folder(state)) return;
    const std::string path = folder() + "/PROCAR_DOS";
    const auto bytes = std::filesystem::file_size(path);
    for (auto _ : state) {
        orvalis::Procar p = orvalis::read_procar_file(path);
        benchmark::DoNotOptimize(p.channels[0].energy.data.data());
    }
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

// Reading both PROCAR files into their records one after the other on one thread: the work
// the Load shares out over two threads.
void BM_ReadProcarPair(benchmark::State& state) {
    if (!have_folder(state)) return;
    const auto bytes = std::filesystem::file_size(folder() + "/PROCAR_DOS") +
                       std::filesystem::file_size(folder() + "/PROCAR_band");
    for (auto _ : state) {
        orvalis::Procar dos = orvalis::read_procar_file(folder() + "/PROCAR_DOS");
        orvalis::Procar band = orvalis::read_procar_file(folder() + "/PROCAR_band");
        benchmark::DoNotOptimize(dos.channels.data());
        benchmark::DoNotOptimize(band.channels.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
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
    const auto bytes = std::filesystem::file_size(folder() + "/PROCAR_DOS") +
                       std::filesystem::file_size(folder() + "/PROCAR_band");
    for (auto _ : state) {
        auto r = orvalis::load_electronic_properties(folder(), species, "-5", "5", "0.05");
        benchmark::DoNotOptimize(r.Energy_DOS.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
}

}  // namespace

BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ParseProcar)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ReadProcarFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Histogram)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadProcarPair)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_AllDosCurves)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

BENCHMARK_MAIN();
