// Edit > Edit Graph: the modal dialog whose controls edit the plot settings in place, with the
// band colour chooser, "Save as Default" and "Save/Close".
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/bindings.hpp"
#include "app/figure_canvas.hpp"
#include "app/grid_cell.hpp"
#include "app/main_application.hpp"
#include "app/window_style.hpp"

namespace {

// Whether an entry text is a usable value of its setting.
bool acceptable(const QString& text, bool positive) {
    // The text goes through the same variable type that holds the settings, so an entry is judged
    // by the parsing the settings use. The result is tested before it is dereferenced, because
    // text that is no number yields none. "0" passes when positive is false and fails when it is
    // true.
    DoubleVar probe;
    probe.set(text);
    const auto v = probe.value();
    return v && (!positive || *v > 0);
}

// An empty style sheet gives the entry its normal look back. The "wrong" property records the same
// state as the red background, so it can be read without parsing the style.
void mark_entry(QLineEdit* entry, bool ok) {
    entry->setStyleSheet(ok ? QString() : QStringLiteral("QLineEdit { background: #ffb0b0; }"));
    entry->setProperty("wrong", !ok);
}

void paint_swatch(QFrame* swatch, const QString& hex) { apply_background(swatch, hex); }

}  // namespace

// Builds the dialog afresh on each call and binds its controls to the window's own setting
// variables, so there is no separate copy of the values to apply at the end. choose_color and
// close_update_graph carry on from its buttons.
void MainApplication::Edit_graph() {
    // 1. The window: 800 x 650, the program's colour and icon, input to it alone.
    Top = new QDialog(parent);
    QDialog* top = Top;
    // Closing destroys the dialog together with every child created below, so pointers to those
    // widgets are good only while it is open.
    top->setAttribute(Qt::WA_DeleteOnClose);
    apply_window_background(top);
    top->setWindowIcon(program_icon());
    top->resize(800, 650);
    // Modality has to be set before show(), since Qt ignores a change on a visible window.
    top->setWindowModality(Qt::ApplicationModal);
    auto* g = new QGridLayout(top);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(0);
    // Without a constraint the layout does not force its own minimum size on the dialog.
    g->setSizeConstraint(QLayout::SetNoConstraint);
    // Row 14 and column 4 stay empty and take the spare room, which keeps the controls packed
    // towards the top left.
    g->setRowStretch(14, 1);
    g->setColumnStretch(4, 1);
    dialog_entries.clear();

    auto heading = [&](const QString& text, int column) {
        auto* l = new QLabel(text, top);
        l->setFont(font_window);
        place_in_grid(g, l, {0, column, 1, 1, 0, 10, 5, 0, 0, Qt::AlignCenter});
    };
    heading(QStringLiteral("Labels/Ticks"), 0);
    heading(QStringLiteral("Figure"), 2);

    const auto sizes = size_settings();
    // Row, column of the entry, extra width of its label, and the label's spacing above/below.
    struct Place {
        int row, column, ipadx, pady;
    };
    // Matched by index with size_settings(), so both must keep the same order and a setting added
    // there needs a place here. For example, the setting at index 7 gets {1, 3, 37, 10}: its entry
    // in row 1, column 3, and its label in column 2.
    const Place places[13] = {
        {1, 1, 14, 10}, {2, 1, 14, 0},  {3, 1, 0, 10},  {4, 1, 0, 10},  {5, 1, 39, 10},
        {6, 1, 39, 10}, {7, 1, 31, 10}, {1, 3, 37, 10}, {2, 3, 35, 10}, {3, 3, 8, 10},
        {4, 3, 17, 10}, {5, 3, 5, 10},  {6, 3, 14, 10},
    };
    const QString stored_only = QStringLiteral(
        "Kept in the defaults file with \"Save as Default\"; it does not move or size the "
        "figure.");
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const SizeSetting& s = sizes[i];
        const Place& p = places[i];
        auto* entry = new QLineEdit(top);
        entry->setObjectName(s.caption + QStringLiteral(" entry"));
        // 24 characters of the entry's font, as wide as the dialog allows.
        entry->setFixedWidth(entry->fontMetrics().averageCharWidth() * 24 + 6);
        bind_line_edit(entry, s.var);
        // The positive flag serves two ends: it sets the range check, and its absence picks out
        // the settings that get this tooltip.
        if (!s.positive) entry->setToolTip(stored_only);
        // Copied because the slot below runs after this function has returned, when sizes and the
        // reference s no longer exist.
        const bool positive = s.positive;
        // textChanged reports later edits only, so the value the binding has just put in the entry
        // is marked here once.
        mark_entry(entry, acceptable(entry->text(), positive));
        connect(entry, &QLineEdit::textChanged, entry, [entry, positive](const QString& text) {
            mark_entry(entry, acceptable(text, positive));
        });
        place_in_grid(g, entry, {p.row, p.column, 1, 1, 10, p.pady, p.pady, 0, 0, Qt::AlignCenter});
        auto* label = new QLabel(s.caption, top);
        style_ridge_label(label);
        if (!s.positive) label->setToolTip(stored_only);
        place_in_grid(g, label,
                      {p.row, p.column - 1, 1, 1, 10, p.pady, p.pady, p.ipadx, 0, Qt::AlignCenter});
        dialog_entries.emplace_back(s.var, entry);
    }

    // Font and two-colour scheme: an option menu in row 8 with its ridged caption to the left.
    auto option_menu = [&](const QString& caption, const QStringList& options, StringVar* var,
                           int column, int label_ipadx) {
        auto* menu = new QComboBox(top);
        menu->setObjectName(caption + QStringLiteral(" menu"));
        menu->addItems(options);
        // Filling an empty combo box makes its first item current. Binding comes after that, so
        // this change is not passed on to the variable.
        bind_combo_box(menu, var);
        place_in_grid(g, menu, {8, column, 1, 1, 10, 10, 10, 0, 0, Qt::AlignCenter});
        auto* label = new QLabel(caption, top);
        style_ridge_label(label);
        place_in_grid(g, label, {8, column - 1, 1, 1, 10, 10, 10, label_ipadx, 0, Qt::AlignCenter});
    };
    option_menu(QStringLiteral("Font"), font_options, initial_font, 1, 32);
    option_menu(QStringLiteral("Color for 2 Elements"), color_2plot_options, initial_color_2plot, 3,
                2);

    // The ten display switches.
    struct Switch {
        const char* text;
        BoolVar* var;
        int row, column, columnspan, ipadx;
    };
    const Switch switches[] = {
        {"Energy Label Band Structure", label_energy_var, 9, 0, 2, 5},
        {"Wavevector Label", label_ticks_var, 9, 2, 1, 18},
        {"Energy Label DOS", label_energy_DOS_var, 10, 0, 2, 33},
        {"DOS Label", label_DOS_var, 10, 2, 1, 37},
        {"Grid Band Structure", grid_energy_var, 11, 0, 2, 29},
        {"Grid DOS", grid_DOS_var, 11, 2, 1, 40},
        {"Ticks Energy Band", ticks_energy_var, 9, 3, 1, 20},
        {"Ticks Wavevector", ticks_wavevector_var, 10, 3, 1, 22},
        {"Ticks Energy DOS", ticks_energy_DOS_var, 11, 3, 1, 22},
        {"Ticks DOS", ticks_DOS_var, 12, 3, 1, 42},
    };
    for (const Switch& s : switches) {
        auto* box = new QCheckBox(QString::fromLatin1(s.text), top);
        bind_check_box(box, s.var);
        place_in_grid(g, box,
                      {s.row, s.column, 1, s.columnspan, 0, 10, 10, s.ipadx, 0, Qt::AlignCenter});
    }

    // Band colour: the chooser's button and the swatch showing the colour.
    auto* colour_button = new QPushButton(QStringLiteral("Color Band Structure"), top);
    colour_button->setFont(font_window);
    connect(colour_button, &QPushButton::clicked, this, &MainApplication::choose_color);
    place_in_grid(g, colour_button, {7, 2, 1, 1, 10, 10, 10, 13, 0, Qt::AlignCenter});
    // Kept in a member so that choose_color can repaint the swatch while the dialog is open.
    frame = new QFrame(top);
    frame->setObjectName(QStringLiteral("swatch"));
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->setLineWidth(1);
    frame->setFixedSize(60, 30);
    paint_swatch(frame, hx);
    place_in_grid(g, frame, {7, 3, 1, 1, 10, 10, 10, 10, 0, Qt::AlignCenter});

    auto* close_button = new QPushButton(QStringLiteral("Save/Close"), top);
    close_button->setFont(font_window);
    connect(close_button, &QPushButton::clicked, this, &MainApplication::close_update_graph);
    place_in_grid(g, close_button, {13, 3, 1, 1, 10, 10, 10, 35, 0, Qt::AlignCenter});
    auto* default_button = new QPushButton(QStringLiteral("Save as Default"), top);
    default_button->setFont(font_window);
    // The returned bool is dropped because default_ tells the user itself why it failed. The
    // dialog stays open either way.
    connect(default_button, &QPushButton::clicked, this, [this] { default_(); });
    place_in_grid(g, default_button, {12, 0, 1, 1, 10, 10, 10, 35, 0, Qt::AlignCenter});

    // show() returns at once, unlike exec(), so nothing a slot uses later may be a captured
    // reference to a local of this function.
    top->show();
}

void MainApplication::choose_color() {
    const std::optional<QColor> picked = choose_colour(QColor(hx));
    if (!picked) return;  // cancelled: colour, swatch text and swatch stay as they were
    // Components on the chooser's 0..255 scale divided by 256, so full intensity is just
    // under 1.
    color = {picked->red() / 256.0, picked->green() / 256.0, picked->blue() / 256.0};
    color_is_whole = false;
    // Taken from the undivided components: a pick of 255, 128, 0 gives "#ff8000" here, while color
    // holds 0.99609375, 0.5 and 0.
    hx = picked->name(QColor::HexRgb);
    if (frame) paint_swatch(frame, hx);
}

// Checks every size setting before touching the figure, so a refused entry leaves the current plot
// in place. The first unusable one ends the call, and any others are reported on later presses.
void MainApplication::close_update_graph() {
    // A size entry that is not a usable number keeps the dialog open and says which one.
    for (const SizeSetting& s : size_settings()) {
        if (!acceptable(s.var->get(), s.positive)) {
            show_error(s.caption + QStringLiteral(": \"") + s.var->get() +
                       (s.positive ? QStringLiteral("\" is not a number above zero.")
                                   : QStringLiteral("\" is not a number.")) +
                       QStringLiteral(" Correct the entry, then press Save/Close again."));
            return;
        }
    }
    remove_plot_widget();
    // The Plot button's state decides between the full figure and the empty one, so it must be up
    // to date when the dialog closes.
    if (plot_button->isEnabled())
        plot();
    else
        create_empty_plot();
    // Closing comes after the redraw, and the pointer is cleared at once because the close also
    // deletes the dialog.
    if (Top) {
        Top->close();
        Top = nullptr;
    }
}
