// Drawing speed of the figure engine: a band structure of 200 bands x 500 k-points beside a
// DOS of 2,000 bins, built and drawn into the 850 x 500 screen image (100 dpi); and the same
// with a second, dashed spin channel whose DOS is mirrored to the left.
#include <benchmark/benchmark.h>

#include <cmath>

#include "analysis/dos_histogram.hpp"
#include "analysis/load_pipeline.hpp"
#include "analysis/projection_groups.hpp"
#include "bandplot/band_plot.hpp"
#include "bandplot/main_layout.hpp"
#include "figure/figure.hpp"
#include "figure/render.hpp"

using namespace orvalis::figure;
using orvalis::main_layout;

namespace {

constexpr int n_bands = 200, n_kpoints = 500, n_bins = 2000;

struct Data {
    std::vector<double> k;
    std::vector<std::vector<double>> bands;
    std::vector<double> energy, dos, dos_a, dos_b;
};

// Bands spread from -25 to +25 eV like the bands of a large VASP run, each with its own
// dispersion along four path segments.
Data make_data() {
    Data d;
    for (int i = 0; i < n_kpoints; ++i) d.k.push_back(double(i) / (n_kpoints - 1));
    for (int b = 0; b < n_bands; ++b) {
        std::vector<double> e(n_kpoints);
        double centre = -25 + 50.0 * b / n_bands;
        double width = 0.5 + (b % 7) * 0.3;
        for (int i = 0; i < n_kpoints; ++i)
            e[i] = centre + width * std::cos(2 * M_PI * d.k[i] * (1 + b % 4) + b);
        d.bands.push_back(std::move(e));
    }
    for (int i = 0; i < n_bins; ++i) {
        double e = -5 + 10.0 * (i + 0.5) / n_bins;
        double v = 1 + 0.8 * std::sin(3 * e) * std::sin(5 * e);
        d.energy.push_back(e);
        d.dos.push_back(v);
        d.dos_a.push_back(0.6 * v);
        d.dos_b.push_back(0.4 * v);
    }
    return d;
}

// The figure of a plot with DOS per species, as the program builds it; with `spin_down`, the
// bands again 0.1 eV higher and dashed, and the DOS again mirrored and dashed.
Figure build(const Data& d, double emin, double emax, bool spin_down = false) {
    Figure fig(8.5, 5);
    fig.set_default_font("Times New Roman", 16);
    GridSpec g = main_layout();
    Axes& band = fig.add_axes(g, 0);
    Axes& dos = fig.add_axes(g, 1);
    band.set_xlim(0, 1);
    band.set_ylim(emin, emax);
    dos.set_xlim(-0.0005, 2);
    dos.set_ylim(emin, emax);
    band.grid(true);
    band.set_xlabel("Wavevector $k$", text_size(16));
    band.set_ylabel("$E-E_F$ / eV", text_size(16));
    std::vector<double> ticks{0, 0.3, 0.6, 1};
    for (double p : ticks)
        band.plot({p, p}, {emin, emax}, LineOptions{named_color("grey"), 1.5, {}});
    band.set_ticks(Axis::x, ticks, {"$\\Gamma$", "X", "M$\\mid$ R", "X"});
    band.set_tick_label_size(Axis::x, 14);
    dos.set_tick_label_size(Axis::x, 16);
    dos.fill_betweenx(d.energy, d.dos, 0, Color::grey(0.7), Color::grey(0.7));
    dos.plot(d.dos, d.energy, LineOptions{Color::grey(0.6), 1.5, "Total DOS"});
    dos.plot(d.dos_a, d.energy, LineOptions{named_color("red"), 2, "Ga"});
    dos.plot(d.dos_b, d.energy, LineOptions{named_color("green"), 2, "As"});
    for (const auto& b : d.bands) band.plot(d.k, b, LineOptions{Color{}, 1.5, {}});
    if (spin_down) {
        const std::vector<double> dashes{3.7 * 1.5, 1.6 * 1.5};
        dos.set_xlim(-2, 2);
        std::vector<double> mirrored;
        for (double v : d.dos) mirrored.push_back(-v);
        dos.fill_betweenx(d.energy, mirrored, 0, Color::grey(0.7), Color::grey(0.7));
        dos.plot(mirrored, d.energy, LineOptions{Color::grey(0.6), 1.5, {}, dashes});
        for (const auto& b : d.bands) {
            std::vector<double> up = b;
            for (double& e : up) e += 0.1;
            band.plot(d.k, up, LineOptions{Color{}, 1.5, {}, dashes});
        }
    }
    band.plot({0, 1}, {0, 0}, LineOptions{Color{}, 2, {}});
    dos.grid(true);
    dos.set_xlabel("Projected DOS", text_size(16));
    dos.plot({-0.5, 2.5}, {0, 0}, LineOptions{Color{}, 2, {}});
    dos.legend(LegendOptions{18, {}});
    return fig;
}

void BM_PlotToScreenImage(benchmark::State& state) {
    static const Data d = make_data();
    render_image(build(d, -5, 5));  // fonts loaded once, as after the program's first figure
    for (auto _ : state) {
        Figure fig = build(d, -5, 5);
        RasterImage img = render_image(fig);
        benchmark::DoNotOptimize(img.data.data());
    }
    state.SetLabel("200 bands x 500 k-points, DOS 2000 bins, energy window -5..5 eV");
}
BENCHMARK(BM_PlotToScreenImage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Worst case: every band inside the window.
void BM_PlotToScreenImageAllBandsInView(benchmark::State& state) {
    static const Data d = make_data();
    render_image(build(d, -27, 27));
    for (auto _ : state) {
        RasterImage img = render_image(build(d, -27, 27));
        benchmark::DoNotOptimize(img.data.data());
    }
    state.SetLabel("all 200 bands in view");
}
BENCHMARK(BM_PlotToScreenImageAllBandsInView)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both spin channels: twice the band lines, half of them dashed.
void BM_SpinPolarisedPlotToScreenImage(benchmark::State& state) {
    static const Data d = make_data();
    render_image(build(d, -5, 5, true));
    for (auto _ : state) {
        RasterImage img = render_image(build(d, -5, 5, true));
        benchmark::DoNotOptimize(img.data.data());
    }
    state.SetLabel("2 x 200 bands, spin down dashed, DOS mirrored");
}
BENCHMARK(BM_SpinPolarisedPlotToScreenImage)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame of a pan: the figure stands, the energy range of the band axes moves by a few
// pixels and the screen image is drawn again (as the plot area does on each mouse move).
// Arguments: dpi, and 1 for both spin channels (spin down dashed).
void BM_PanFrame(benchmark::State& state) {
    static const Data d = make_data();
    const bool spin = state.range(1) == 1;
    Figure fig = build(d, -5, 5, spin);
    const double dpi = static_cast<double>(state.range(0));
    render_image(fig, dpi);
    Axes& band = *fig.axes()[0];
    double shift = 0;
    for (auto _ : state) {
        shift = shift > 1 ? 0 : shift + 0.02;
        band.set_ylim(-5 + shift, 5 + shift);
        RasterImage img = render_image(fig, dpi);
        benchmark::DoNotOptimize(img.data.data());
    }
    state.SetLabel("band axes panned, " + std::to_string(std::lround(8.5 * dpi)) + " x " +
                   std::to_string(5 * state.range(0)) + " px" +
                   (spin ? ", two spin channels" : ""));
}
// At the figure's own 100 dpi, enlarged to fill a large screen (or on a high-density one), and
// with both spin channels.
BENCHMARK(BM_PanFrame)
    ->Args({100, 0})
    ->Args({200, 0})
    ->Args({100, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PlotToPng300Dpi(benchmark::State& state) {
    static const Data d = make_data();
    for (auto _ : state) {
        Figure fig = build(d, -5, 5);
        fig.set_size_inches(12, 8);
        benchmark::DoNotOptimize(png_bytes(fig, 300).size());
    }
    state.SetLabel("saved at 12 x 8 in, 300 dpi");
}
BENCHMARK(BM_PlotToPng300Dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlotToPng2400Dpi(benchmark::State& state) {
    static const Data d = make_data();
    for (auto _ : state) {
        Figure fig = build(d, -5, 5);
        fig.set_size_inches(12, 8);
        benchmark::DoNotOptimize(png_bytes(fig, 2400).size());
    }
    state.SetLabel("saved at 12 x 8 in, 2400 dpi (28800 x 19200 px)");
}
BENCHMARK(BM_PlotToPng2400Dpi)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A Load of the bands above (200 x 500, relative to the valence-band maximum) with the full
// projections on 6 ions (species A: 2, B: 4) and 9 lm columns, and a DOS record of 200 bands
// x 40 k-points beside it.
orvalis::LoadResult fat_band_load(const Data& d) {
    using namespace orvalis;
    LoadResult r;
    r.window = {-5, 5, 0.005};
    r.list_energy = {"-5", "5", "0.005"};
    r.species = {"A", "B"};
    r.species_counts = {2, 4};
    r.ticks = {"$\\Gamma$", "X", "M$\\mid$ R", "X"};
    r.distance = {0, 0.3, 0.6, 1};
    const std::vector<std::string> lm{"s", "py", "pz", "px", "dxy", "dyz", "dz2", "dxz", "x2-y2"};
    const std::size_t nb = n_bands, nk_band = n_kpoints;
    auto record = [&](std::size_t nk) {
        Energy e;
        e.file = "PROCAR";
        e.orbital_names = lm;
        e.energy = Array2(nb, nk);
        e.weight.assign(nk, 1.0 / static_cast<double>(nk));
        e.totDOS = Array2(nb, nk);
        e.DOS_elements = Array3(nb, nk, 6);
        e.DOS_orbitals = Array3(nb, nk, 9);
        e.projections = Array4(nb, nk, 6, 9);
        for (std::size_t b = 0; b < nb; ++b)
            for (std::size_t k = 0; k < nk; ++k) {
                e.energy(b, k) = d.bands[b][k * (nk_band - 1) / std::max<std::size_t>(nk - 1, 1)];
                for (std::size_t i = 0; i < 6; ++i)
                    for (std::size_t c = 0; c < 9; ++c)
                        e.projections(b, k, i, c) =
                            0.02 * (1 + std::sin(0.3 * double(b) + 7.0 * double(k) / double(nk) +
                                                 double(i) + 0.5 * double(c)));
            }
        return e;
    };
    r.Band = record(nk_band);
    r.Band.kpts = d.k;
    r.DOS = record(40);
    r.DOS.energy_DOS = r.Energy_DOS = dos_energy_grid(-5, 5, 0.005);
    r.DOS.totDOS_DOS.assign(r.Energy_DOS.size(), 0.5);
    return r;
}

orvalis::BandPlotOptions fat_band_options(const orvalis::LoadResult& load) {
    orvalis::BandPlotOptions o;
    o.groups = orvalis::parse_projection_groups("A.d,B.p,#3-4.s+dz2", load.species,
                                                load.species_counts, load.Band.orbital_names);
    o.fat_bands = true;
    return o;
}

// The fat-band figure of 200 bands x 500 k-points x 3 groups, built once, drawn into the
// 850 x 500 screen image.
void BM_FatBandsToScreenImage(benchmark::State& state) {
    static const Data d = make_data();
    static const orvalis::LoadResult load = fat_band_load(d);
    const auto plot =
        orvalis::build_band_plot(load, orvalis::PlotSettings{}, fat_band_options(load));
    render_image(*plot.fig);
    for (auto _ : state) {
        RasterImage img = render_image(*plot.fig);
        benchmark::DoNotOptimize(img.data.data());
    }
    state.SetLabel("200 bands x 500 k-points x 3 groups, fat, window -5..5 eV");
}
BENCHMARK(BM_FatBandsToScreenImage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the groups summed from the full projections and the figure built each time.
void BM_FatBandsBuiltAndDrawn(benchmark::State& state) {
    static const Data d = make_data();
    static const orvalis::LoadResult load = fat_band_load(d);
    const orvalis::BandPlotOptions o = fat_band_options(load);
    for (auto _ : state) {
        const auto plot = orvalis::build_band_plot(load, orvalis::PlotSettings{}, o);
        RasterImage img = render_image(*plot.fig);
        benchmark::DoNotOptimize(img.data.data());
    }
    state.SetLabel("projections 200 x 500 x 6 ions x 9 columns summed into 3 groups, built, drawn");
}
BENCHMARK(BM_FatBandsBuiltAndDrawn)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
