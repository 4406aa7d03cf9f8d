/*
 * Builds a modal form over the plot settings and keeps it open while an entry holds an unusable
 * value. The constructor runs build() once, which puts captions and controls into a single grid
 * and binds the entries, menus and checkboxes to the variables of the settings object, so edits go
 * straight there. The red mark is only a sign on its own entry. What decides whether the dialog
 * may close is the settings' problem(), which entries_usable() asks on the way through Save/Close,
 * the close event and reject(). Of these only Save/Close redraws, and it does so before closing.
 */
#include "app/edit_graph_dialog.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <string_view>

#include "app/bindings.hpp"
#include "app/grid_cell.hpp"
#include "app/plot_setting_variables.hpp"
#include "app/prompts.hpp"
#include "app/window_style.hpp"
#include "common/error.hpp"

namespace {

// An empty style sheet gives the entry its normal look back. The property "wrong" carries the same
// state, so it can be read without parsing the style.
void mark_entry(QLineEdit* entry, bool ok) {
    entry->setStyleSheet(ok ? QString() : QStringLiteral("QLineEdit { background: #ffb0b0; }"));
    entry->setProperty("wrong", !ok);
}

// Judges the text with the reader that belongs to the setting, so the mark follows that setting's
// own rules; a result without a value means the text is unusable.
bool acceptable(const orvalis::NumberSetting& field, const QString& text) {
    return orvalis::read_setting_text(field, text.toStdString()).value.has_value();
}

// Where each size setting's entry and caption stand in the dialog, by its key.
struct EntryPlace {
    const char* key;
    // The entry stands at (row, column) and its caption at column - 1, so column must be at least
    // 1. label_ipadx widens the caption alone, while pady goes above and below both.
    int row, column, label_ipadx, pady;
};
// Entries use columns 1 and 3, which leaves columns 0 and 2 to the captions: figure_size_x at (1,
// 3) has its caption at (1, 2). The order of the rows here does not matter, since they are looked
// up by key.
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
// A span of 2 lets a box cover a caption column and the entry column beside it: label_energy takes
// columns 0 and 1 of row 9, label_ticks column 2 and ticks_energy column 3.
constexpr SwitchPlace switch_places[] = {
    {"label_energy", 9, 0, 2, 5},       {"label_ticks", 9, 2, 1, 18},
    {"label_energy_DOS", 10, 0, 2, 33}, {"label_DOS", 10, 2, 1, 37},
    {"grid_energy", 11, 0, 2, 29},      {"grid_DOS", 11, 2, 1, 40},
    {"ticks_energy", 9, 3, 1, 20},      {"ticks_wavevector", 10, 3, 1, 22},
    {"ticks_energy_DOS", 11, 3, 1, 22}, {"ticks_DOS", 12, 3, 1, 42},
};

// Compares the keys as text, not as pointers, and returns a copy of the first match.
template <class Places>
auto find_place(const Places& places, const char* key) {
    for (const auto& p : places)
        if (std::string_view(p.key) == key) return p;
    // A setting added to the settings table without a place here ends up in this throw while the
    // dialog is being built, instead of silently going without a control.
    throw orvalis::Error(std::string("no place in the Edit Graph dialog for ") + key);
}

void paint_swatch(QFrame* swatch, const QString& hex) { apply_background(swatch, hex); }

// The grid of the Edit Graph window: each control in its cell with its ridged caption in the
// cell to its left.
struct DialogGrid {
    QDialog* top;
    QGridLayout* g;

    // Takes pady before ipadx, whereas place() ends with padx, pady, ipadx. All of them are int,
    // so swapped arguments compile without a word.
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
        // For a font whose average character is 7 pixels wide this gives 24 * 7 + 6 = 174 pixels.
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
void size_entries(const DialogGrid& d, const std::vector<DoubleVar*>& vars) {
    const QString stored_only = QStringLiteral(
        "Kept in the defaults file with \"Save as Default\"; it does not move or size the "
        "figure.");
    const auto& numbers = orvalis::number_settings();
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const orvalis::NumberSetting& field = numbers[i];
        const EntryPlace p = find_place(entry_places, field.key);
        const QString caption = QString::fromLatin1(field.caption);
        // Settings of the kind geometry are only stored, so their entry and caption both carry the
        // tip that says so.
        const bool stored = field.kind == orvalis::NumberKind::geometry;
        QLineEdit* entry = d.entry(caption);
        bind_line_edit(entry, vars[i]);
        if (stored) entry->setToolTip(stored_only);
        // textChanged reports later changes only, so the text that stands in the entry after
        // binding is marked here once.
        mark_entry(entry, acceptable(field, entry->text()));
        // The entry is also the context object, so the connection ends with it. The handler keeps
        // a reference to `field`, so the settings table must outlive the entry.
        QObject::connect(
            entry, &QLineEdit::textChanged, entry,
            [entry, &field](const QString& text) { mark_entry(entry, acceptable(field, text)); });
        d.place(entry, p.row, p.column, 1, 10, p.pady);
        d.caption(caption, p.row, p.column - 1, p.pady, p.label_ipadx,
                  stored ? stored_only : QString());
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

// The figure options in two columns of their own to the right, so every control of the first
// design keeps its place: each a choice or entry with its ridged caption.
void figure_option_column(const DialogGrid& d, const FigureOptionVars& v) {
    // Each item shows shown[i] and carries words[i] as its data, so the setting keeps its fixed
    // word while the wording on screen can change. `shown` must follow the order of `words` and
    // have a text for each of them.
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
              {QStringLiteral("histogram"), QStringLiteral("smeared"),
               QStringLiteral("as VASP computed it")},
              v.dos_mode, 2);

    QLineEdit* sigma = d.entry(QString::fromLatin1(sigma_caption));
    sigma->setToolTip(QStringLiteral("Width of the Gaussians of the smeared DOS"));
    bind_line_edit(sigma, v.dos_sigma);
    // Captures the entry by pointer and serves twice: called directly for the text already there,
    // then connected for each later change.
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
    // Spans columns 4 and 5, because a checkbox brings its own text and needs no caption cell.
    d.place(automatic, 4, 4, 2, 0);

    word_menu(QStringLiteral("Panels"), orvalis::panels_options(),
              {QStringLiteral("both"), QStringLiteral("bands only"), QStringLiteral("DOS only")},
              v.panels, 5);
    word_menu(QStringLiteral("Legend"), orvalis::legend_options(),
              {QStringLiteral("best"), QStringLiteral("inside"), QStringLiteral("outside"),
               QStringLiteral("none")},
              v.legend, 6);

    QLineEdit* legend_size = d.entry(QString::fromLatin1(legend_size_caption));
    legend_size->setToolTip(QStringLiteral("Font size of the legends in points"));
    bind_line_edit(legend_size, v.legend_size);
    auto mark_size = [legend_size](const QString& text) {
        mark_entry(legend_size, read_legend_size(text).value.has_value());
    };
    mark_size(legend_size->text());
    QObject::connect(legend_size, &QLineEdit::textChanged, legend_size, mark_size);
    d.place(legend_size, 7, 5);
    d.caption(QString::fromLatin1(legend_size_caption), 7, 4, 10, 0);
}

}  // namespace

// `settings` and `prompts` are kept as references and must outlive the dialog. Both callbacks must
// hold a function, as calling an empty std::function throws.
EditGraphDialog::EditGraphDialog(QWidget* parent, PlotSettingVariables& settings, Prompts& prompts,
                                 std::function<void()> redraw, std::function<void()> store_defaults)
    : QDialog(parent),
      settings_(settings),
      prompts_(prompts),
      redraw_(std::move(redraw)),
      store_defaults_(std::move(store_defaults)) {
    build();
}

void EditGraphDialog::build() {
    // The window: 800 x 650, the program's colour and icon, input to it alone.
    setObjectName(QStringLiteral("Top"));
    // Closing deletes the dialog, so it must be created with new, and a caller that keeps a
    // pointer to it needs one that notices the deletion, such as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    apply_window_background(this);
    setWindowIcon(program_icon());
    setWindowTitle(QStringLiteral("Edit Graph"));
    resize(800, 650);
    setWindowModality(Qt::ApplicationModal);
    auto* g = new QGridLayout(this);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(0);
    // Keeps the layout from forcing its own size limits on the window, so the size set by resize()
    // stands.
    g->setSizeConstraint(QLayout::SetNoConstraint);
    // Row 14 lies below the last row in use, 13, and takes the spare height, which keeps the
    // controls together at the top.
    g->setRowStretch(14, 1);
    const DialogGrid d{this, g};
    const QFont font_window = window_font();

    auto heading = [&](const QString& text, int column) {
        auto* l = new QLabel(text, this);
        l->setFont(font_window);
        place_in_grid(g, l, {0, column, 1, 1, 0, 10, 5, 0, 0, Qt::AlignCenter});
    };
    heading(QStringLiteral("Labels/Ticks"), 0);
    heading(QStringLiteral("Figure"), 2);
    size_entries(d, settings_.numbers());

    // Font and two-colour scheme: an option menu in row 8 with its ridged caption to the left.
    auto option_menu = [&](const QString& caption, const QStringList& options, StringVar* var,
                           int column, int label_ipadx) {
        QComboBox* menu = d.menu(caption);
        menu->addItems(options);
        // The options are added before the menu is bound, so the binding meets a filled menu.
        bind_combo_box(menu, var);
        d.place(menu, 8, column);
        d.caption(caption, 8, column - 1, 10, label_ipadx);
    };
    option_menu(QStringLiteral("Font"), settings_.font_options(), settings_.initial_font(), 1, 32);
    option_menu(QStringLiteral("Color for 2 Elements"), settings_.color_2plot_options(),
                settings_.initial_color_2plot(), 3, 2);
    switch_boxes(d, settings_.switches());

    // Band colour: the chooser's button and the swatch showing the colour.
    auto* colour_button = new QPushButton(QStringLiteral("Color Band Structure"), this);
    colour_button->setFont(font_window);
    connect(colour_button, &QPushButton::clicked, this, &EditGraphDialog::choose_color);
    // Row 7 is free in columns 2 and 3, since the figure entries there end at row 6 and the option
    // menus start at row 8.
    d.place(colour_button, 7, 2, 1, 10, 10, 13);
    frame_ = new QFrame(this);
    frame_->setObjectName(QStringLiteral("frame"));
    frame_->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame_->setLineWidth(1);
    frame_->setFixedSize(60, 30);
    paint_swatch(frame_, settings_.hx());
    d.place(frame_, 7, 3, 1, 10, 10, 10);

    heading(QStringLiteral("Options"), 4);
    figure_option_column(d, settings_.figure_options());
    g->setColumnStretch(4, 0);
    // Column 6 lies to the right of the options in columns 4 and 5 and takes the spare width.
    g->setColumnStretch(6, 1);
    // Must follow the options column, which the size hint has to include. A hint of 930 widens the
    // window to 930 x 650, while one of 700 leaves it at 800 x 650.
    resize(std::max(width(), g->sizeHint().width()), height());

    auto* close_button = new QPushButton(QStringLiteral("Save/Close"), this);
    close_button->setFont(font_window);
    connect(close_button, &QPushButton::clicked, this, &EditGraphDialog::close_update_graph);
    d.place(close_button, 13, 3, 1, 10, 10, 35);
    auto* default_button = new QPushButton(QStringLiteral("Save as Default"), this);
    default_button->setFont(font_window);
    connect(default_button, &QPushButton::clicked, this, [this] { store_defaults_(); });
    d.place(default_button, 12, 0, 1, 10, 10, 35);
}

// An empty problem() means that nothing is wrong. Otherwise its text is joined with `then` into
// one message: "<problem>. Correct the entry, then press Save/Close again."
bool EditGraphDialog::entries_usable(const QString& then) {
    const std::string problem = settings_.problem();
    if (problem.empty()) return true;
    prompts_.show_error(QString::fromStdString(problem) +
                        QStringLiteral(". Correct the entry, then ") + then);
    return false;
}

// For a visible dialog QDialog::closeEvent() calls the virtual reject(), so a close that passes
// here is checked once more there. A refused close stops before that, so its message appears once.
void EditGraphDialog::closeEvent(QCloseEvent* event) {
    if (entries_usable(QStringLiteral("close the dialog again.")))
        QDialog::closeEvent(event);
    else
        event->ignore();
}

// Escape comes here directly and not through the close event, so the check is needed here as well.
void EditGraphDialog::reject() {
    if (entries_usable(QStringLiteral("close the dialog again."))) QDialog::reject();
}

void EditGraphDialog::choose_color() {
    const std::optional<QColor> picked = prompts_.choose_colour(QColor(settings_.hx()));
    if (!picked) return;  // cancelled: colour, swatch text and swatch stay as they were
    settings_.set_band_colour(*picked);
    // The swatch is painted from hx() read again after the change, so it shows the colour the
    // settings now hold.
    if (frame_) paint_swatch(frame_, settings_.hx());
}

void EditGraphDialog::close_update_graph() {
    // A size entry that is not a usable number keeps the dialog open and says which one.
    if (!entries_usable(QStringLiteral("press Save/Close again."))) return;
    // Redraws while the dialog still exists, because close() leads to its deletion. The close
    // event then repeats the entry check.
    redraw_();
    close();
}
