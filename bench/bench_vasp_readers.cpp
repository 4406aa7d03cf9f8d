// How fast vasprun.xml is read: as the Load reads it (records without the projection of every
// ion and column, with VASP's DOS), with every projection kept, on one thread and on all, and
// gzipped; beside them the machine's limits on the same file (its lines counted as `wc -l` does,
// and its compressed bytes inflated by zlib alone). Runs on the file named by
// ORVALIS_BENCH_VASPRUN (default /tmp/orvalis-bench-vasprun/vasprun.xml, and the same name with
// ".gz"), made by scripts/make_synthetic_vasprun.py; scripts/bench-vasprun.sh makes it and runs
// everything.
//
// `bench_vasp_readers --read FILE [--projections] [--no-dos] [--threads N]` reads the file
// once and prints what it holds, for /usr/bin/time (wall time and peak memory of one read).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/vasprun_reader.hpp"
#include "common/error.hpp"
#include "common/input_stream.hpp"

namespace {

std::string file() {
    const char* env = std::getenv("ORVALIS_BENCH_VASPRUN");
    return env ? env : "/tmp/orvalis-bench-vasprun/vasprun.xml";
}

bool have(benchmark::State& state, const std::string& path) {
    if (std::filesystem::exists(path)) return true;
    state.SkipWithError(("no file " + path + "; make it with scripts/bench-vasprun.sh").c_str());
    return false;
}

void set_bytes(benchmark::State& state, const std::string& path) {
    state.SetBytesProcessed(
        static_cast<int64_t>(std::filesystem::file_size(path) * state.iterations()));
}

// The machine's limit: every line end looked at, as `wc -l` does (read through 128 KB).
void BM_LimitCountLines(benchmark::State& state) {
    if (!have(state, file())) return;
    std::vector<char> buf(std::size_t{128} << 10);
    for (auto _ : state) {
        const int fd = ::open(file().c_str(), O_RDONLY);
        std::size_t lines = 0;
        ssize_t n;
        while ((n = ::read(fd, buf.data(), buf.size())) > 0)
            for (const char *p = buf.data(), *e = p + n;
                 (p = static_cast<const char*>(std::memchr(p, '\n', e - p))); ++p)
                ++lines;
        ::close(fd);
        benchmark::DoNotOptimize(lines);
    }
    set_bytes(state, file());
}

// The read the Load does; argument: threads (0: the machine's cores).
void BM_ReadVasprun(benchmark::State& state) {
    if (!have(state, file())) return;
    orvalis::VasprunOptions o;
    o.threads = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(orvalis::read_vasprun(file(), o));
    set_bytes(state, file());
}

// Every projection kept as well.
void BM_ReadVasprunProjections(benchmark::State& state) {
    if (!have(state, file())) return;
    orvalis::VasprunOptions o;
    o.projections = true;
    for (auto _ : state) benchmark::DoNotOptimize(orvalis::read_vasprun(file(), o));
    set_bytes(state, file());
}

// The limit of a gzipped file: its bytes inflated by zlib through the input layer, nothing
// else (bytes counted are those inflated).
void BM_LimitInflate(benchmark::State& state) {
    const std::string gz = file() + ".gz";
    if (!have(state, gz)) return;
    std::vector<char> buf(std::size_t{1} << 20);
    for (auto _ : state) {
        orvalis::InputStream in(gz);
        benchmark::DoNotOptimize(
            orvalis::drain(in, buf.data(), buf.size(), [](const char*, std::size_t) {}));
    }
    set_bytes(state, file());
}

// The Load's read of the gzipped file (bytes counted are those inflated).
void BM_ReadVasprunGz(benchmark::State& state) {
    const std::string gz = file() + ".gz";
    if (!have(state, gz)) return;
    for (auto _ : state) benchmark::DoNotOptimize(orvalis::read_vasprun(gz));
    set_bytes(state, file());
}

BENCHMARK(BM_LimitCountLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadVasprun)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadVasprunProjections)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LimitInflate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadVasprunGz)->Unit(benchmark::kMillisecond)->UseRealTime();

// One read of FILE, for /usr/bin/time.
int read_once(int argc, char** argv) {
    orvalis::VasprunOptions o;
    std::string path;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--projections")
            o.projections = true;
        else if (a == "--no-dos")
            o.dos = false;
        else if (a == "--threads" && i + 1 < argc)
            o.threads = std::strtoul(argv[++i], nullptr, 10);
        else
            path = a;
    }
    try {
        const orvalis::Vasprun v = orvalis::read_vasprun(path, o);
        const orvalis::Energy& e = v.channels.at(0);
        std::printf(
            "%zu channels, %zu k-points, %zu bands, %zu ions, %zu columns, DOS %zu points\n",
            v.channels.size(), e.nk(), e.nb(), e.ni(), e.no(),
            v.dos ? v.dos->points() : std::size_t{0});
        if (o.projections) {
            std::size_t bytes = 0, numbers = 0;
            for (const orvalis::Energy& c : v.channels) {
                bytes += c.projections.memory();
                numbers += c.projections.size();
            }
            std::printf("projections kept: %zu numbers in %.1f MB (%.2f bytes a number, %s)\n",
                        numbers, static_cast<double>(bytes) / 1e6,
                        static_cast<double>(bytes) / static_cast<double>(numbers ? numbers : 1),
                        e.projections.is_packed() ? "packed" : "doubles");
        }
    } catch (const orvalis::Error& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--read") return read_once(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
