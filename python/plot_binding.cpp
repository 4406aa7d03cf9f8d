// orvalis.plot and orvalis.csv: the figure and the CSV files of a calculation folder, written
// on the road orvalis-cli plot and csv take.
#include <pybind11/stl.h>

#include <array>
#include <optional>
#include <vector>

#include "bandplot/figure_export.hpp"
#include "bindings.hpp"
#include "option_args.hpp"
#include "session/plot_choices.hpp"
#include "session/working_directory.hpp"

namespace orvalis::python {

namespace {

// The window and view choices both exports share.
PlotRequest request_for(py::object emin, py::object emax, py::object eres, const std::string& spin,
                        const std::optional<std::string>& kaxis,
                        const std::optional<std::string>& dos_mode, py::object sigma) {
    // entry_text takes a number or a str, so emin=-5 and emin="-5" both reach the request as the
    // text "-5"; None or a bool raises TypeError. It calls into Python, so the GIL must be held
    // here.
    PlotRequest r;
    r.window.min_energy = entry_text(emin, "emin");
    r.window.max_energy = entry_text(emax, "emax");
    r.window.resolution = entry_text(eres, "eres");
    r.spin = spin;
    r.kaxis = kaxis;
    r.dos_mode = dos_mode;
    // None is kept away from entry_text, which would refuse it; r.sigma then stays as PlotRequest
    // constructed it, and the settings can decide.
    if (!sigma.is_none()) r.sigma = entry_text(sigma, "sigma");
    return r;
}

// The plot settings of ~default.json in the working directory (or the built-in ones), as
// orvalis-cli takes them; a faulty file is named in a warning.
PlotSettings working_directory_plot_settings() {
    const StoredSettings stored = working_directory_settings();
    // The message goes out as a Python UserWarning, which needs the GIL. Where the caller's
    // warning filter turns warnings into exceptions, warn throws and the export ends before
    // anything is written.
    if (!stored.problem.empty()) warn(stored.problem);
    return settings_at_start(stored);
}

// Works in two stages: what comes from Python is first turned into plain C++ strings and settings,
// then plot_folder runs on these alone. An argument of the wrong type is therefore reported before
// the folder is loaded. A new parameter has to be converted in the first stage.
std::string plot(py::object folder, py::object out, py::object dpi, py::object emin,
                 py::object emax, py::object eres, py::object ymax, const std::string& dos,
                 const std::string& bands, const std::string& spin,
                 const std::optional<std::string>& kaxis,
                 const std::optional<std::string>& dos_mode, py::object sigma,
                 const std::optional<std::string>& panels,
                 const std::optional<std::string>& project, py::object size) {
    PlotRequest r = request_for(emin, emax, eres, spin, kaxis, dos_mode, sigma);
    r.dpi = entry_text(dpi, "dpi");
    r.max_dos = entry_text(ymax, "ymax");
    r.dos = dos;
    r.bands = bands;
    r.panels = panels;
    r.project = project;
    if (!size.is_none()) {
        // A tuple or a list will do, and each side may be a number or a text: (12, 8) becomes
        // {"12", "8"}. Another length raises a plain ValueError, not orvalis.Error.
        const auto wh = size.cast<std::vector<py::object>>();
        if (wh.size() != 2) throw py::value_error("size: expected (width, height) in inches");
        r.size = std::array<std::string, 2>{entry_text(wh[0], "size"), entry_text(wh[1], "size")};
    }
    const std::string from = path_text(folder), to = path_text(out);
    const PlotSettings settings = working_directory_plot_settings();
    // Other Python threads can run during the load and the drawing, so no Python call may follow
    // this line. Declared last, the guard is destroyed first, also when plot_folder throws, so the
    // GIL is held again before the arguments are released and before the result or the exception
    // becomes a Python object.
    py::gil_scoped_release unlocked;
    return plot_folder(from, to, r, settings);
}

// Follows the same two stages as plot(). The request fields that csv has no parameter for, such as
// dpi and size, keep the values PlotRequest gives them. The returned vector becomes a Python list
// through pybind11/stl.h.
std::vector<std::string> csv(py::object folder, py::object name, py::object emin, py::object emax,
                             py::object eres, const std::string& spin,
                             const std::optional<std::string>& kaxis,
                             const std::optional<std::string>& dos_mode, py::object sigma,
                             const std::optional<std::string>& project,
                             const std::string& csv_layout) {
    PlotRequest r = request_for(emin, emax, eres, spin, kaxis, dos_mode, sigma);
    r.project = project;
    r.csv_layout = csv_layout;
    const std::string from = path_text(folder), to = path_text(name);
    const PlotSettings settings = working_directory_plot_settings();
    py::gil_scoped_release unlocked;
    return csv_folder(from, to, r, settings);
}

// The figure of a Load already made, drawn as plot() draws that of its folder.
std::string save_load_figure(py::handle load, py::object out, py::object dpi, py::object ymax,
                             const std::string& dos, const std::string& bands,
                             const std::string& spin, const std::optional<std::string>& kaxis,
                             const std::optional<std::string>& dos_mode, py::object sigma,
                             const std::optional<std::string>& panels) {
    // The window is not a parameter here, yet request_for needs its three entries and entry_text
    // refuses None, so the fixed values -5, 5 and 0.05 fill them.
    PlotRequest r =
        request_for(py::int_(-5), py::int_(5), py::float_(0.05), spin, kaxis, dos_mode, sigma);
    r.dpi = entry_text(dpi, "dpi");
    r.max_dos = entry_text(ymax, "ymax");
    r.dos = dos;
    r.bands = bands;
    r.panels = panels;
    // Holding a shared_ptr keeps the record alive while the GIL is released below, even if another
    // thread drops the Python Load meanwhile.
    const std::shared_ptr<const LoadResult> record = load_record(load);
    const std::string to = path_text(out);
    // plot_folder takes the request whole, but save_band_figure wants its parts, so settings,
    // options and dpi are derived from r here; r must be complete by this point.
    const PlotSettings settings = settings_for(working_directory_plot_settings(), r);
    const BandPlotOptions options = plot_options_for(r);
    const int dots = dpi_from_entry(r.dpi);
    py::gil_scoped_release unlocked;
    return save_band_figure(*record, settings, options, to, dots);
}

}  // namespace

// pybind11 pairs the py::arg list with the function's parameters by position, so both must change
// together: swapping dos and bands in one of them would still compile and pass each value under
// the other's name. dos, bands and spin are std::string and cannot take None, so their table rows
// need a non-empty default; kaxis, dos_mode, panels and project are std::optional and can do
// without.
void bind_plot(py::module_& m) {
    def_with_signature(
        m, "plot", &plot, "str",
        "Loads the calculation folder and saves its band-structure and DOS figure as Save\n"
        "and orvalis-cli plot do: 12 by 8 inches (or size=(width, height) in inches) at\n"
        "dpi, the format from the extension of out (.png, .pdf, .eps, .svg; another name\n"
        "gets \".png\" appended). Returns the file name written. The look comes from\n"
        "~default.json in the working directory, or the built-in settings.\n"
        "\n"
        "ymax: the maximum DOS, a number or 'auto' (1.1 x the largest DOS in the window).\n"
        "dos: 'total', 'elemental' or 'orbital'. bands: 'plain', 'elemental' or 'orbital'\n"
        "(coloured by 2 or 3 species or orbital columns), 'project' (by 2 or 3 projection\n"
        "groups) or 'fat' (each group as a translucent band around the lines).\n"
        "project: projection groups as orvalis-cli --project takes them (\"Mo.d,S.p\"); the\n"
        "DOS panel then draws one curve per group; None takes the settings' choice.\n"
        "spin: 'both', 'up' or 'down'. kaxis: 'counts' or 'distance'; dos_mode:\n"
        "'histogram', 'smeared' with sigma (eV) or 'vasp' (the DOS VASP computed, from the\n"
        "vasprun.xml or DOSCAR of the DOS run); panels: 'both', 'bands' or 'dos'; None\n"
        "takes the settings' choice. Raises orvalis.Error naming the file or the refused\n"
        "value.",
        py::arg("folder"), py::arg("out"), option_arg("dpi", "--dpi"), option_arg("emin", "--emin"),
        option_arg("emax", "--emax"), option_arg("eres", "--eres"), option_arg("ymax", "--ymax"),
        option_arg("dos", "--dos"), option_arg("bands", "--bands"), option_arg("spin", "--spin"),
        option_arg("kaxis", "--kaxis"), option_arg("dos_mode", "--dos-mode"),
        option_arg("sigma", "--sigma"), option_arg("panels", "--panels"),
        option_arg("project", "--project"), py::arg("size") = py::none());
    // The argument list is shorter than that of plot(): the function has no parameter for the
    // window, project or size. load is an untyped handle, so load_record has to get the record
    // from it at call time.
    def_with_signature(
        m, "_save_load_figure", &save_load_figure, "str",
        "Saves the figure of a Load as plot() saves that of its folder; returns the file name\n"
        "written.",
        py::arg("load"), py::arg("out"), option_arg("dpi", "--dpi"), option_arg("ymax", "--ymax"),
        option_arg("dos", "--dos"), option_arg("bands", "--bands"), option_arg("spin", "--spin"),
        option_arg("kaxis", "--kaxis"), option_arg("dos_mode", "--dos-mode"),
        option_arg("sigma", "--sigma"), option_arg("panels", "--panels"));
    // The keywords shared with plot() read the same table rows, so their defaults agree between
    // the two calls. csv_layout is a std::string like spin, so its row needs a non-empty default
    // too.
    def_with_signature(
        m, "csv", &csv, "list[str]",
        "Loads the calculation folder and writes NAME_DOS.csv and NAME_Band.csv exactly as\n"
        "\"Save as .csv\" and orvalis-cli csv do; for a spin-polarised run NAME_DOS_up.csv,\n"
        "NAME_Band_up.csv, NAME_DOS_down.csv and NAME_Band_down.csv (or the pair of the\n"
        "channel spin chooses). Returns the paths written. The options are those of plot();\n"
        "csv_layout='tidy' writes NAME_Band.csv with one line per band and k-point, the\n"
        "columns k,label,band,spin,energy (as Load.to_dataframe() gives them).",
        py::arg("folder"), py::arg("name"), option_arg("emin", "--emin"),
        option_arg("emax", "--emax"), option_arg("eres", "--eres"), option_arg("spin", "--spin"),
        option_arg("kaxis", "--kaxis"), option_arg("dos_mode", "--dos-mode"),
        option_arg("sigma", "--sigma"), option_arg("project", "--project"),
        option_arg("csv_layout", "--csv-layout"));
}

}  // namespace orvalis::python
