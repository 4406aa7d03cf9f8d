/*
 * Keeps the plot settings as variables that dialog controls can be bound to, and converts them to
 * and from the plain settings structures. The constructor creates one variable per row of the
 * settings tables, and every later loop pairs variable i with row i, so the table order must stay
 * the same throughout. Numbers are held as entry text and parsed only when the settings are read
 * back or checked. The band colour is the exception: it lives in plain members that are replaced
 * together.
 */
#include "app/plot_setting_variables.hpp"

#include "common/error.hpp"
#include "common/number_format.hpp"
#include "common/number_parse.hpp"

// The header's extern declaration gives this constant external linkage; without that include it
// would be private to this file.
const char* const sigma_caption = "Sigma / eV";

// Returns either a value or a problem text, which callers tell apart by testing `value` or
// `problem`. Zero is refused and the upper limit itself is accepted.
orvalis::SettingText read_sigma(const QString& text) {
    orvalis::SettingText out;
    const std::string t = text.toStdString();
    try {
        const double v = orvalis::require_real(t, sigma_caption);
        if (v > 0 && v <= orvalis::max_dos_sigma)
            out.value = v;
        else
            out.problem =
                std::string(sigma_caption) + ": \"" + t + "\" must be above 0 and at most 10 (eV)";
    } catch (const std::exception& e) {
        // A parse failure becomes a problem text here, so callers need no try block of their own
        // for unreadable input.
        out.problem = e.what();
    }
    return out;
}

const char* const legend_size_caption = "Legend size";

// Works like read_sigma, with the limit in the message printed from the same constant the test
// uses, so the two cannot drift apart.
orvalis::SettingText read_legend_size(const QString& text) {
    orvalis::SettingText out;
    const std::string t = text.toStdString();
    try {
        const double v = orvalis::require_real(t, legend_size_caption);
        if (v > 0 && v <= orvalis::max_font_size)
            out.value = v;
        else
            out.problem = std::string(legend_size_caption) + ": \"" + t +
                          "\" must be above 0 and at most " +
                          orvalis::shortest_entry_text(orvalis::max_font_size) + " (points)";
    } catch (const std::exception& e) {
        out.problem = e.what();
    }
    return out;
}

namespace {

QStringList to_qt(const std::vector<std::string>& v) {
    QStringList out;
    for (const auto& s : v) out << QString::fromStdString(s);
    return out;
}

// The parent owns the variable, and the object name lets findChild reach it. `Var` must be
// constructible from a parent pointer alone.
template <class Var>
Var* named(QObject* parent, const char* name) {
    auto* v = new Var(parent);
    v->setObjectName(QString::fromLatin1(name));
    return v;
}

}  // namespace

PlotSettingVariables::PlotSettingVariables(QObject* parent) : QObject(parent) {
    // Filling the vector in table order sets up the index pairing that apply, plot_settings and
    // problem depend on.
    for (const auto& f : orvalis::number_settings())
        number_vars_.push_back(named<DoubleVar>(this, f.name));
    for (const auto& f : orvalis::switch_settings())
        switch_vars_.push_back(named<BoolVar>(this, f.name));
    options_.kaxis = named<StringVar>(this, "kaxis_var");
    options_.dos_mode = named<StringVar>(this, "dos_mode_var");
    options_.dos_sigma = named<DoubleVar>(this, "dos_sigma_var");
    options_.dos_scale_auto = named<BoolVar>(this, "dos_scale_auto_var");
    options_.panels = named<StringVar>(this, "panels_var");
    options_.legend = named<StringVar>(this, "legend_var");
    options_.legend_size = named<DoubleVar>(this, "legend_size_var");
    options_.project = named<StringVar>(this, "project_var");
    font_options_ = to_qt(orvalis::font_options());
    initial_font_ = named<StringVar>(this, "initial_font");
    color_2plot_options_ = to_qt(orvalis::color_2plot_options());
    initial_color_2plot_ = named<StringVar>(this, "initial_color_2plot");
}

// Picking red 255, green 128, blue 0 stores 0.99609375, 0.5 and 0, while the swatch text keeps the
// exact "#ff8000".
void PlotSettingVariables::set_band_colour(const QColor& picked) {
    color_ = {picked.red() / 256.0, picked.green() / 256.0, picked.blue() / 256.0};
    // All three flags are cleared, even for a component of 0, because the picked values now count
    // as real numbers.
    color_whole_ = {false, false, false};
    hx_ = picked.name(QColor::HexRgb);
}

void PlotSettingVariables::apply(const orvalis::StoredSettings& stored) {
    const auto& numbers = orvalis::number_settings();
    // Each row carries a pointer to its settings member, so a single loop serves every number.
    // `whole_number` is indexed by the same row.
    for (std::size_t i = 0; i < numbers.size(); ++i)
        number_vars_[i]->set_number(stored.settings.*numbers[i].member, stored.whole_number[i]);
    const auto& switches = orvalis::switch_settings();
    for (std::size_t i = 0; i < switches.size(); ++i)
        switch_vars_[i]->set(stored.settings.*switches[i].member);
    options_.kaxis->set(QString::fromStdString(stored.settings.kaxis));
    options_.dos_mode->set(QString::fromStdString(stored.settings.dos_mode));
    // The variable holds entry text, so the number is written out as text that read_sigma later
    // parses again.
    options_.dos_sigma->set(
        QString::fromStdString(orvalis::shortest_entry_text(stored.settings.dos_sigma)));
    options_.dos_scale_auto->set(stored.settings.dos_scale_auto);
    options_.panels->set(QString::fromStdString(stored.settings.panels));
    options_.legend->set(QString::fromStdString(stored.settings.legend));
    options_.legend_size->set(
        QString::fromStdString(orvalis::shortest_entry_text(stored.settings.legend_size)));
    options_.project->set(QString::fromStdString(stored.settings.project));
    color_ = stored.settings.color;
    color_whole_ = stored.settings.color_whole;
    hx_ = QString::fromStdString(stored.settings.color_hex);
    // When the store gives no usable font or scheme, the variable keeps whatever it held before
    // this call.
    if (stored.use_font) initial_font_->set(QString::fromStdString(stored.settings.font));
    if (stored.use_color_2plot)
        initial_color_2plot_->set(QString::fromStdString(stored.settings.color_2plot));
}

// Entries are read in the same order as in problem(): table rows, sigma, then legend size. The
// first unusable one throws, and the partly filled result is discarded without touching the
// variables.
orvalis::PlotSettings PlotSettingVariables::plot_settings() const {
    orvalis::PlotSettings s;
    s.font = initial_font_->get().toStdString();
    s.color_2plot = initial_color_2plot_->get().toStdString();
    const auto& numbers = orvalis::number_settings();
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const auto field =
            orvalis::read_setting_text(numbers[i], number_vars_[i]->get().toStdString());
        // The value may be absent, so this test has to come before it is dereferenced below.
        if (!field.value) throw orvalis::Error(field.problem);
        s.*numbers[i].member = *field.value;
    }
    const auto& switches = orvalis::switch_settings();
    for (std::size_t i = 0; i < switches.size(); ++i)
        s.*switches[i].member = switch_vars_[i]->get();
    // The choice texts are copied as they stand; unlike the numbers, they are not checked here.
    s.kaxis = options_.kaxis->get().toStdString();
    s.dos_mode = options_.dos_mode->get().toStdString();
    const auto sigma = read_sigma(options_.dos_sigma->get());
    if (!sigma.value) throw orvalis::Error(sigma.problem);
    s.dos_sigma = *sigma.value;
    s.dos_scale_auto = options_.dos_scale_auto->get();
    s.panels = options_.panels->get().toStdString();
    s.legend = options_.legend->get().toStdString();
    const auto legend_size = read_legend_size(options_.legend_size->get());
    if (!legend_size.value) throw orvalis::Error(legend_size.problem);
    s.legend_size = *legend_size.value;
    s.project = options_.project->get().toStdString();
    s.color = color_;
    s.color_whole = color_whole_;
    s.color_hex = hx_.toStdString();
    return s;
}

// Makes the number checks of plot_settings without throwing. With both a bad size and a bad sigma,
// only the size is reported.
std::string PlotSettingVariables::problem() const {
    const auto& numbers = orvalis::number_settings();
    std::string problem;
    // The loop ends at the first non-empty text, and the later checks run only while none has been
    // found. This relies on the readers leaving `problem` empty on success.
    for (std::size_t i = 0; i < numbers.size() && problem.empty(); ++i)
        problem =
            orvalis::read_setting_text(numbers[i], number_vars_[i]->get().toStdString()).problem;
    if (problem.empty()) problem = read_sigma(options_.dos_sigma->get()).problem;
    if (problem.empty()) problem = read_legend_size(options_.legend_size->get()).problem;
    return problem;
}
