// The plot settings of the main window: their variables, the defaults file, the empty plot and
// the Edit Graph dialog whose controls edit them in place.
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/bindings.hpp"
#include "app/figure_canvas.hpp"
#include "app/grid_cell.hpp"
#include "app/main_application.hpp"
#include "app/window_style.hpp"
#include "bandplot/empty_plot.hpp"
#include "bandplot/plot_settings.hpp"
#include "common/error.hpp"
#include "common/number_format.hpp"
#include "common/number_parse.hpp"
#include "session/working_directory.hpp"

namespace {

QStringList to_qt(const std::vector<std::string>& v) {
    QStringList out;
    for (const auto& s : v) out << QString::fromStdString(s);
    return out;
}

// An empty style sheet takes the entry back to its normal look. The "wrong" property holds the
// same state as the colour, so it can be asked for without reading the style sheet.
void mark_entry(QLineEdit* entry, bool ok) {
    entry->setStyleSheet(ok ? QString() : QStringLiteral("QLineEdit { background: #ffb0b0; }"));
    entry->setProperty("wrong", !ok);
}

// Uses the same reader as plot_settings() and edit_graph_entries_usable(), so an entry is marked
// exactly when those two would refuse its text.
bool acceptable(const orvalis::NumberSetting& field, const QString& text) {
    return orvalis::read_setting_text(field, text.toStdString()).value.has_value();
}

// The caption of the smeared DOS's width in Edit Graph, and the number its entry holds.
const char* const sigma_caption = "Sigma / eV";

// Returns either a value or a problem and lets no parsing error out, so it can run at each
// keystroke. The problem ends without a full stop because the callers add their own.
orvalis::SettingText read_sigma(const QString& text) {
    orvalis::SettingText out;
    const std::string t = text.toStdString();
    try {
        const double v = orvalis::require_real(t, sigma_caption);
        // Written as the accepted range, so a value that compares false, such as NaN, falls to the
        // problem branch. With 0 the first test fails, while the upper limit itself is accepted.
        // The limit is spelled out in the message below and has to be changed together with
        // max_dos_sigma.
        if (v > 0 && v <= orvalis::max_dos_sigma)
            out.value = v;
        else
            out.problem =
                std::string(sigma_caption) + ": \"" + t + "\" must be above 0 and at most 10 (eV)";
    } catch (const std::exception& e) {
        out.problem = e.what();
    }
    return out;
}

// Finds a variable through the position of its name in the table: vars[i] must belong to
// fields[i], which holds because build_setting_variables() appends in table order.
template <class Var, class Field>
Var* find_var(const std::vector<Var*>& vars, const Field& fields, const char* name) {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (std::string_view(fields[i].name) == name) return vars[i];
    // An unknown name gives null instead of an error, so a name in the lookups below has to be
    // spelled exactly as in its table.
    return nullptr;
}

}  // namespace

// One variable per setting of the tables, named after it; the named members point into them.
void MainApplication::build_setting_variables() {
    // The position in number_vars is the link to the table: entry i is read, written and shown
    // through row i everywhere below. The loop only appends, so this method is meant to run once,
    // before apply_stored_settings() indexes the vectors.
    for (const auto& f : orvalis::number_settings()) {
        auto* v = new DoubleVar(this);
        v->setObjectName(QString::fromLatin1(f.name));
        number_vars.push_back(v);
    }
    for (const auto& f : orvalis::switch_settings()) {
        auto* v = new BoolVar(this);
        v->setObjectName(QString::fromLatin1(f.name));
        switch_vars.push_back(v);
    }
    auto number = [this](const char* name) {
        return find_var(number_vars, orvalis::number_settings(), name);
    };
    auto flag = [this](const char* name) {
        return find_var(switch_vars, orvalis::switch_settings(), name);
    };
    // These members are second pointers to variables already held in number_vars and switch_vars,
    // so a change through either is the same change.
    font_size_band_x = number("font_size_band_x");
    font_size_band_y = number("font_size_band_y");
    font_size_band_ticks = number("font_size_band_ticks");
    font_size_band_energy = number("font_size_band_energy");
    font_size_DOS_x = number("font_size_DOS_x");
    font_size_DOS_y = number("font_size_DOS_y");
    font_size_DOS_number = number("font_size_DOS_number");
    size_x = number("size_x");
    size_y = number("size_y");
    size_x_space = number("size_x_space");
    size_x_length = number("size_x_length");
    size_y_space = number("size_y_space");
    size_y_length = number("size_y_length");
    label_energy_var = flag("label_energy_var");
    label_ticks_var = flag("label_ticks_var");
    label_DOS_var = flag("label_DOS_var");
    label_energy_DOS_var = flag("label_energy_DOS_var");
    grid_energy_var = flag("grid_energy_var");
    grid_DOS_var = flag("grid_DOS_var");
    ticks_energy_var = flag("ticks_energy_var");
    ticks_wavevector_var = flag("ticks_wavevector_var");
    ticks_energy_DOS_var = flag("ticks_energy_DOS_var");
    ticks_DOS_var = flag("ticks_DOS_var");

    // These settings stand in no table, so the loops do not reach them: each needs its own line in
    // apply_stored_settings(), in plot_settings() and in the dialog.
    kaxis_var = new StringVar(this);
    dos_mode_var = new StringVar(this);
    dos_sigma_var = new DoubleVar(this);
    dos_scale_auto_var = new BoolVar(this);
    panels_var = new StringVar(this);

    font_options = to_qt(orvalis::font_options());
    initial_font = new StringVar(this);
    color_2plot_options = to_qt(orvalis::color_2plot_options());
    initial_color_2plot = new StringVar(this);
}

// The reverse of plot_settings(): spreads one settings record over the variables. Both walk the
// same tables through member pointers, so a new table row is carried both ways without a change
// here, while a setting outside the tables must be added to both.
void MainApplication::apply_stored_settings(const orvalis::StoredSettings& stored) {
    const auto& numbers = orvalis::number_settings();
    for (std::size_t i = 0; i < numbers.size(); ++i)
        number_vars[i]->set_number(stored.settings.*numbers[i].member, stored.whole_number[i]);
    const auto& switches = orvalis::switch_settings();
    for (std::size_t i = 0; i < switches.size(); ++i)
        switch_vars[i]->set(stored.settings.*switches[i].member);
    kaxis_var->set(QString::fromStdString(stored.settings.kaxis));
    dos_mode_var->set(QString::fromStdString(stored.settings.dos_mode));
    dos_sigma_var->set(
        QString::fromStdString(orvalis::shortest_entry_text(stored.settings.dos_sigma)));
    dos_scale_auto_var->set(stored.settings.dos_scale_auto);
    panels_var->set(QString::fromStdString(stored.settings.panels));
    // The band colour is kept three times, as components, as their whole-number flags and as hex
    // text. They are set together here and in choose_color(), and must stay in step because
    // plot_settings() passes on all three.
    color = stored.settings.color;
    color_whole = stored.settings.color_whole;
    hx = QString::fromStdString(stored.settings.color_hex);
    // Without its use flag the font or the two-colour scheme is not touched, so the variable keeps
    // the value it had before.
    if (stored.use_font) initial_font->set(QString::fromStdString(stored.settings.font));
    if (stored.use_color_2plot)
        initial_color_2plot->set(QString::fromStdString(stored.settings.color_2plot));
}

// Puts the settings and the energy, resolution and dpi entries back to their starting values. The
// settings come from the working directory, the entries from fixed defaults.
void MainApplication::initial_parameters() {
    const orvalis::StoredSettings stored = orvalis::working_directory_settings();
    apply_stored_settings(stored);
    // A faulty defaults file is reported once, not again at every File > New.
    if (!stored.problem.empty()) {
        const QString problem = QString::fromStdString(stored.problem);
        // Only a text equal to the last one is held back. If the file first has problem A, then
        // problem B, both are reported; A twice in a row is reported once.
        if (problem != last_defaults_problem_) {
            last_defaults_problem_ = problem;
            // Shown once the event loop runs, so at start the box stands over the window.
            QTimer::singleShot(0, this, [this, problem] { show_error(problem); });
        }
    } else {
        // A good read forgets the old problem, so the same fault is reported again if it comes
        // back later.
        last_defaults_problem_.clear();
    }

    minE->set_name(QString::fromLatin1(orvalis::defaults::min_energy));
    maxE->set_name(QString::fromLatin1(orvalis::defaults::max_energy));
    Eres->set_name(QString::fromLatin1(orvalis::defaults::energy_resolution));
    pDOS_E_var->set(false);
    session.disable_projections();
    apply_controls();
    set_dpi->set_name(QString::fromLatin1(orvalis::defaults::dpi));
}

// Gathers the variables into one record and throws orvalis::Error at the first text that is not
// usable. Callers therefore need a try block, and they get either a complete record or none.
orvalis::PlotSettings MainApplication::plot_settings() const {
    orvalis::PlotSettings s;
    s.font = initial_font->get().toStdString();
    s.color_2plot = initial_color_2plot->get().toStdString();
    const auto& numbers = orvalis::number_settings();
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const auto field =
            orvalis::read_setting_text(numbers[i], number_vars[i]->get().toStdString());
        // The problem text becomes the message of the error, which plot(), default_() and
        // create_empty_plot() show to the user.
        if (!field.value) throw orvalis::Error(field.problem);
        s.*numbers[i].member = *field.value;
    }
    const auto& switches = orvalis::switch_settings();
    for (std::size_t i = 0; i < switches.size(); ++i) s.*switches[i].member = switch_vars[i]->get();
    s.kaxis = kaxis_var->get().toStdString();
    s.dos_mode = dos_mode_var->get().toStdString();
    const auto sigma = read_sigma(dos_sigma_var->get());
    // The width is checked in histogram mode too, so an unusable text stops the drawing even when
    // no smeared DOS is asked for.
    if (!sigma.value) throw orvalis::Error(sigma.problem);
    s.dos_sigma = *sigma.value;
    s.dos_scale_auto = dos_scale_auto_var->get();
    s.panels = panels_var->get().toStdString();
    // The colour has no variable of its own: choose_color() writes these members directly, so they
    // are copied without a check.
    s.color = color;
    s.color_whole = color_whole;
    s.color_hex = hx.toStdString();
    return s;
}

// Returns true only after the file was written. In both failing cases the user has already been
// told, so a caller need not show anything more.
bool MainApplication::default_() {
    // Every value is read before the file is opened, so a wrong entry leaves the file as it was.
    orvalis::PlotSettings settings;
    try {
        settings = plot_settings();
    } catch (const std::exception& e) {
        show_error(QStringLiteral("The defaults were not saved. ") +
                   QString::fromStdString(e.what()) + QStringLiteral("."));
        return false;
    }
    // Kept apart from the block above so that a failed write is reported as such and not as a
    // wrong entry.
    try {
        orvalis::write_defaults_file(orvalis::defaults_file_name, settings);
    } catch (const std::exception& e) {
        show_core_error(e);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- empty plot

void MainApplication::remove_plot_widget() { fig.reset(); }

// Draws axes for the energy window now typed in the main window, without needing a Load. Nothing
// is thrown to the caller: a wrong entry or a failed drawing ends as a message in the plot area.
void MainApplication::create_empty_plot() {
    try {
        const orvalis::PlotSettings settings = plot_settings();
        const double lo = orvalis::require_real(minE->get_name().toStdString(), "min. Energy / eV");
        const double hi = orvalis::require_real(maxE->get_name().toStdString(), "max. Energy / eV");
        fig = orvalis::create_empty_plot_figure(settings, lo, hi);
        canvas->set_figure(fig);
    } catch (const std::exception& e) {
        // Dropped together with the message, so fig does not go on holding an earlier figure that
        // the canvas no longer shows.
        fig.reset();
        canvas->show_message(QStringLiteral("The empty plot cannot be drawn: ") +
                             QString::fromStdString(e.what()) + QStringLiteral("."));
    }
}

// ---------------------------------------------------------------- Edit Graph dialog

namespace {

// Where each size setting's entry and caption stand in the dialog, by its key.
struct EntryPlace {
    const char* key;
    // The row and column are those of the entry. Its caption goes one column to the left, so the
    // column must be at least 1. The extra width applies to the caption alone, pady to both.
    int row, column, label_ipadx, pady;
};
// Needs one row for each key of number_settings(), or find_place() throws while the dialog is
// being built. For example, figure_size_x has its entry in row 1, column 3, and its caption in row
// 1, column 2.
constexpr EntryPlace entry_places[] = {
    {"size_band_x", 1, 1, 14, 10},     {"size_band_y", 2, 1, 14, 0},
    {"size_band_ticks", 3, 1, 0, 10},  {"size_band_energy", 4, 1, 0, 10},
    {"size_DOS_x", 5, 1, 39, 10},      {"size_DOS_y", 6, 1, 39, 10},
    {"size_DOS_ticks", 7, 1, 31, 10},  {"figure_size_x", 1, 3, 37, 10},
    {"figure_size_y", 2, 3, 35, 10},   {"figure_space_x", 3, 3, 8, 10},
    {"figure_space_y", 4, 3, 17, 10},  {"figure_length_x", 5, 3, 5, 10},
    {"figure_length_y", 6, 3, 14, 10},
};

// Where each display switch's checkbox stands: row, column, column span, extra width.
struct SwitchPlace {
    const char* key;
    int row, column, columnspan, ipadx;
};
// A checkbox carries its own caption, so it may start in column 0. In row 9, label_energy spans
// columns 0 and 1, label_ticks stands in 2 and ticks_energy in 3; a wider span would run into its
// neighbour.
constexpr SwitchPlace switch_places[] = {
    {"label_energy", 9, 0, 2, 5},       {"label_ticks", 9, 2, 1, 18},
    {"label_energy_DOS", 10, 0, 2, 33}, {"label_DOS", 10, 2, 1, 37},
    {"grid_energy", 11, 0, 2, 29},      {"grid_DOS", 11, 2, 1, 40},
    {"ticks_energy", 9, 3, 1, 20},      {"ticks_wavevector", 10, 3, 1, 22},
    {"ticks_energy_DOS", 11, 3, 1, 22}, {"ticks_DOS", 12, 3, 1, 42},
};

template <class Places>
auto find_place(const Places& places, const char* key) {
    for (const auto& p : places)
        if (std::string_view(p.key) == key) return p;
    // A setting added to a table without a place here fails loudly instead of being left out of
    // the dialog.
    throw orvalis::Error(std::string("no place in the Edit Graph dialog for ") + key);
}

void paint_swatch(QFrame* swatch, const QString& hex) { apply_background(swatch, hex); }

// The grid of the Edit Graph window: each control in its cell with its ridged caption in the
// cell to its left.
struct DialogGrid {
    // The dialog is the parent of each widget made here, so the widgets are deleted with it and
    // need no owner of their own.
    QDialog* top;
    QGridLayout* g;

    void caption(const QString& text, int row, int column, int pady, int ipadx,
                 const QString& tip = {}) const {
        auto* label = new QLabel(text, top);
        style_ridge_label(label);
        if (!tip.isEmpty()) label->setToolTip(tip);
        place_in_grid(g, label, {row, column, 1, 1, 10, pady, pady, ipadx, 0, Qt::AlignCenter});
    }
    void place(QWidget* w, int row, int column, int columnspan = 1, int padx = 10, int pady = 10,
               int ipadx = 0) const {
        place_in_grid(g, w,
                      {row, column, 1, columnspan, padx, pady, pady, ipadx, 0, Qt::AlignCenter});
    }
    // An entry 24 characters of its font wide, named for the tests and the accessibility tools.
    QLineEdit* entry(const QString& caption) const {
        auto* e = new QLineEdit(top);
        e->setObjectName(caption + QStringLiteral(" entry"));
        e->setFixedWidth(e->fontMetrics().averageCharWidth() * 24 + 6);
        return e;
    }
    QComboBox* menu(const QString& caption) const {
        auto* m = new QComboBox(top);
        m->setObjectName(caption + QStringLiteral(" menu"));
        return m;
    }
};

// The thirteen sizes: an entry bound to its variable, marked while its text is not a usable
// value, with its ridged caption to the left.
void size_entries(const DialogGrid& d, const std::vector<DoubleVar*>& vars,
                  std::vector<std::pair<DoubleVar*, QPointer<QLineEdit>>>& entries) {
    const QString stored_only = QStringLiteral(
        "Kept in the defaults file with \"Save as Default\"; it does not move or size the "
        "figure.");
    const auto& numbers = orvalis::number_settings();
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const orvalis::NumberSetting& field = numbers[i];
        const EntryPlace p = find_place(entry_places, field.key);
        const QString caption = QString::fromLatin1(field.caption);
        // Geometry values are stored with the defaults but have no effect on the figure, so both
        // the entry and its caption get a tooltip saying so.
        const bool stored = field.kind == orvalis::NumberKind::geometry;
        QLineEdit* entry = d.entry(caption);
        // Bound before the first marking, so that the text checked below is the variable's value
        // and not that of a new, empty entry.
        bind_line_edit(entry, vars[i]);
        if (stored) entry->setToolTip(stored_only);
        mark_entry(entry, acceptable(field, entry->text()));
        // The lambda keeps a reference to the table row, so the table must outlive the dialog.
        // With the entry as context object, the connection ends when the entry is deleted.
        QObject::connect(
            entry, &QLineEdit::textChanged, entry,
            [entry, &field](const QString& text) { mark_entry(entry, acceptable(field, text)); });
        d.place(entry, p.row, p.column, 1, 10, p.pady);
        d.caption(caption, p.row, p.column - 1, p.pady, p.label_ipadx,
                  stored ? stored_only : QString());
        // The guarded pointer turns null when the dialog deletes its entry, so a pair left in the
        // list after closing does not dangle.
        entries.emplace_back(vars[i], entry);
    }
}

// The ten display switches.
void switch_boxes(const DialogGrid& d, const std::vector<BoolVar*>& vars) {
    const auto& switches = orvalis::switch_settings();
    for (std::size_t i = 0; i < switches.size(); ++i) {
        const SwitchPlace p = find_place(switch_places, switches[i].key);
        auto* box = new QCheckBox(QString::fromLatin1(switches[i].caption), d.top);
        bind_check_box(box, vars[i]);
        d.place(box, p.row, p.column, p.columnspan, 0, 10, p.ipadx);
    }
}

// The variables of the figure options beyond the switches.
struct FigureOptionVars {
    // Edit_graph() fills this struct by position. Three members have the same type, so swapping
    // two of them would still compile but bind the menus to the wrong settings.
    StringVar* kaxis;
    StringVar* dos_mode;
    DoubleVar* dos_sigma;
    BoolVar* dos_scale_auto;
    StringVar* panels;
};

// The figure options in two columns of their own to the right, so every control of the first
// design keeps its place: each a choice or entry with its ridged caption.
void figure_option_column(const DialogGrid& d, const FigureOptionVars& v) {
    // Each item shows a readable text and carries the option's stored word as its data. The two
    // lists are matched by position, so shown needs a text for each word, in the order of the
    // option table.
    auto word_menu = [&](const QString& caption, const std::vector<std::string>& words,
                         const QStringList& shown, StringVar* var, int row) {
        QComboBox* menu = d.menu(caption);
        for (std::size_t i = 0; i < words.size(); ++i)
            menu->addItem(shown[int(i)], QString::fromStdString(words[i]));
        // As wide as the entries, so the column's choices line up.
        menu->setFixedWidth(menu->fontMetrics().averageCharWidth() * 24 + 6);
        bind_word_menu(menu, var);
        d.place(menu, row, 5);
        d.caption(caption, row, 4, 10, 0);
    };
    word_menu(QStringLiteral("K-axis"), orvalis::kaxis_options(),
              {QStringLiteral("counts"), QStringLiteral("true distance")}, v.kaxis, 1);
    word_menu(QStringLiteral("DOS"), orvalis::dos_mode_options(),
              {QStringLiteral("histogram"), QStringLiteral("smeared")}, v.dos_mode, 2);

    QLineEdit* sigma = d.entry(QString::fromLatin1(sigma_caption));
    sigma->setToolTip(QStringLiteral("Width of the Gaussians of the smeared DOS"));
    bind_line_edit(sigma, v.dos_sigma);
    // One check for both uses: called once for the text the entry opens with, then at every
    // change.
    auto mark = [sigma](const QString& text) {
        mark_entry(sigma, read_sigma(text).value.has_value());
    };
    mark(sigma->text());
    QObject::connect(sigma, &QLineEdit::textChanged, sigma, mark);
    d.place(sigma, 3, 5);
    d.caption(QString::fromLatin1(sigma_caption), 3, 4, 10, 0);

    auto* automatic = new QCheckBox(QStringLiteral("Automatic DOS Scale"), d.top);
    automatic->setObjectName(QStringLiteral("Automatic DOS Scale"));
    automatic->setToolTip(
        QStringLiteral("The DOS axis to 1.1 times the largest DOS in the energy window"));
    bind_check_box(automatic, v.dos_scale_auto);
    // Starts in the caption column and spans two, since a checkbox has no separate caption.
    d.place(automatic, 4, 4, 2, 0);

    word_menu(QStringLiteral("Panels"), orvalis::panels_options(),
              {QStringLiteral("both"), QStringLiteral("bands only"), QStringLiteral("DOS only")},
              v.panels, 5);
}

// The Edit Graph window. Closing it with the window's X or Escape keeps the edits for the next
// drawing without redrawing, but only when every size entry holds a usable value: otherwise it
// says which entry is wrong and stays open, so a wrong value never reaches a figure.
class EditGraphWindow : public QDialog {
  public:
    EditGraphWindow(QWidget* parent, std::function<bool()> entries_usable)
        : QDialog(parent), entries_usable_(std::move(entries_usable)) {}

  protected:
    // Ignoring the event keeps the window open. For a visible dialog, QDialog::closeEvent calls
    // reject(), so the check runs a second time; the entries have not changed, so it passes again
    // without a message.
    void closeEvent(QCloseEvent* event) override {
        if (entries_usable_())
            QDialog::closeEvent(event);
        else
            event->ignore();
    }
    // Escape comes here without a close event, so the check is needed in this method as well.
    void reject() override {
        if (entries_usable_()) QDialog::reject();
    }

  private:
    // Expected to tell the user what is wrong before it returns false, since the window itself
    // shows nothing when it refuses to close.
    std::function<bool()> entries_usable_;
};

}  // namespace

// Checks the sizes in table order, then the DOS width, and reports only the first problem. The
// argument completes the sentence: with "close the dialog again." the message ends "Correct the
// entry, then close the dialog again."
bool MainApplication::edit_graph_entries_usable(const QString& then) {
    const auto& numbers = orvalis::number_settings();
    std::string problem;
    for (std::size_t i = 0; i < numbers.size() && problem.empty(); ++i)
        problem =
            orvalis::read_setting_text(numbers[i], number_vars[i]->get().toStdString()).problem;
    if (problem.empty()) problem = read_sigma(dos_sigma_var->get()).problem;
    if (problem.empty()) return true;
    show_error(QString::fromStdString(problem) + QStringLiteral(". Correct the entry, then ") +
               then);
    return false;
}

void MainApplication::Edit_graph() {
    // The window: 800 x 650, the program's colour and icon, input to it alone.
    Top = new EditGraphWindow(parent, [this] {
        return edit_graph_entries_usable(QStringLiteral("close the dialog again."));
    });
    QDialog* top = Top;
    // Closing deletes the dialog with its controls. The edits survive because they live in the
    // variables, which belong to the main application.
    top->setAttribute(Qt::WA_DeleteOnClose);
    apply_window_background(top);
    top->setWindowIcon(program_icon());
    top->setWindowTitle(QStringLiteral("Edit Graph"));
    top->resize(800, 650);
    top->setWindowModality(Qt::ApplicationModal);
    auto* g = new QGridLayout(top);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(0);
    g->setSizeConstraint(QLayout::SetNoConstraint);
    // Row 14 lies below the last used row, 13, and takes the spare height, so the rows above stay
    // together.
    g->setRowStretch(14, 1);
    const DialogGrid d{top, g};
    // Drops the pairs of an earlier dialog before size_entries() adds those of this one.
    dialog_entries.clear();

    auto heading = [&](const QString& text, int column) {
        auto* l = new QLabel(text, top);
        l->setFont(font_window);
        place_in_grid(g, l, {0, column, 1, 1, 0, 10, 5, 0, 0, Qt::AlignCenter});
    };
    heading(QStringLiteral("Labels/Ticks"), 0);
    heading(QStringLiteral("Figure"), 2);
    size_entries(d, number_vars, dialog_entries);

    // Font and two-colour scheme: an option menu in row 8 with its ridged caption to the left.
    auto option_menu = [&](const QString& caption, const QStringList& options, StringVar* var,
                           int column, int label_ipadx) {
        QComboBox* menu = d.menu(caption);
        menu->addItems(options);
        bind_combo_box(menu, var);
        d.place(menu, 8, column);
        d.caption(caption, 8, column - 1, 10, label_ipadx);
    };
    option_menu(QStringLiteral("Font"), font_options, initial_font, 1, 32);
    option_menu(QStringLiteral("Color for 2 Elements"), color_2plot_options, initial_color_2plot, 3,
                2);
    switch_boxes(d, switch_vars);

    // Band colour: the chooser's button and the swatch showing the colour.
    auto* colour_button = new QPushButton(QStringLiteral("Color Band Structure"), top);
    colour_button->setFont(font_window);
    connect(colour_button, &QPushButton::clicked, this, &MainApplication::choose_color);
    d.place(colour_button, 7, 2, 1, 10, 10, 13);
    // Kept as a member so that choose_color() can repaint the swatch while the dialog is open.
    frame = new QFrame(top);
    frame->setObjectName(QStringLiteral("swatch"));
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->setLineWidth(1);
    frame->setFixedSize(60, 30);
    paint_swatch(frame, hx);
    d.place(frame, 7, 3, 1, 10, 10, 10);

    heading(QStringLiteral("Options"), 4);
    figure_option_column(d,
                         {kaxis_var, dos_mode_var, dos_sigma_var, dos_scale_auto_var, panels_var});
    g->setColumnStretch(4, 0);
    // Column 6 lies to the right of the last used column, 5, and takes the spare width.
    g->setColumnStretch(6, 1);
    // Widens the window only if the controls need it: a hint of 960 gives 960 x 650, a hint of 700
    // leaves 800 x 650. It must follow the option columns, whose width the hint has to include.
    top->resize(std::max(top->width(), g->sizeHint().width()), top->height());

    auto* close_button = new QPushButton(QStringLiteral("Save/Close"), top);
    close_button->setFont(font_window);
    connect(close_button, &QPushButton::clicked, this, &MainApplication::close_update_graph);
    d.place(close_button, 13, 3, 1, 10, 10, 35);
    auto* default_button = new QPushButton(QStringLiteral("Save as Default"), top);
    default_button->setFont(font_window);
    // The result is not used: the dialog stays open whether or not the defaults were written.
    connect(default_button, &QPushButton::clicked, this, [this] { default_(); });
    d.place(default_button, 12, 0, 1, 10, 10, 35);

    // Returns at once instead of waiting for the dialog to close, so the edits are acted on in
    // close_update_graph() and not after this line.
    top->show();
}

void MainApplication::choose_color() {
    const std::optional<QColor> picked = choose_colour(QColor(hx));
    if (!picked) return;  // cancelled: colour, swatch text and swatch stay as they were
    // Components on the chooser's 0..255 scale divided by 256, so full intensity is just
    // under 1.
    color = {picked->red() / 256.0, picked->green() / 256.0, picked->blue() / 256.0};
    // All three flags are cleared, even for a component of 0, because each component is now the
    // result of a division.
    color_whole = {false, false, false};
    // The hex text keeps the chooser's own scale: full red is #ff0000 here, while its component
    // above is 255 / 256 = 0.99609375.
    hx = picked->name(QColor::HexRgb);
    if (frame) paint_swatch(frame, hx);
}

// Redraws with the edited settings, then closes the dialog. An enabled Plot button decides for the
// full figure; otherwise the empty axes are drawn.
void MainApplication::close_update_graph() {
    // A size entry that is not a usable number keeps the dialog open and says which one.
    if (!edit_graph_entries_usable(QStringLiteral("press Save/Close again."))) return;
    remove_plot_widget();
    if (plot_button->isEnabled())
        plot();
    else
        create_empty_plot();
    if (Top) {
        // This passes through closeEvent() and its check again, which the entries have already met
        // above. The pointer is cleared afterwards because closing deletes the dialog.
        Top->close();
        Top = nullptr;
    }
}
