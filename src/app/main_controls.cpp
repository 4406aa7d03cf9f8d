#include "app/main_controls.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <memory>

#include "app/bindings.hpp"
#include "app/controls_layout.hpp"
#include "app/entry_item.hpp"
#include "app/figure_canvas.hpp"
#include "app/grid_cell.hpp"
#include "app/variables.hpp"
#include "app/window_style.hpp"
#include "bandplot/plot_settings.hpp"
#include "session/option_table.hpp"

namespace {

std::string text_of(const EntryItem* e) { return e->get_name().toStdString(); }

// The platform's key of a standard command, or the common one where the platform names none.
QKeySequence standard_key(QKeySequence::StandardKey key, const char* common) {
    const QKeySequence platform(key);
    return platform.isEmpty() ? QKeySequence(QString::fromLatin1(common)) : platform;
}

// A shortcut's text for a tooltip: "Load (Ctrl+L)".
QString with_shortcut(const QString& text, const QKeySequence& key) {
    return text + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) +
           QStringLiteral(")");
}

template <class T>
T* named(T* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

}  // namespace

MainControls::MainControls(QMainWindow* window, bool fit_to_window, const QKeySequence& plot_key,
                           QObject* parent)
    : QObject(parent) {
    build_panels(window);
    build_entries();
    build_dos_choice();
    build_buttons(plot_key);
    build_plot_area(fit_to_window);
}

// The input panel (top left) and the DOS panel below it, each with its caption drawn over it.
void MainControls::build_panels(QMainWindow* window) {
    // The controls stand in a scroll area: a window made smaller than they need (Escape, a
    // small screen) scrolls them instead of pushing one over another. Wherever the window has
    // room, the area shows them whole and no scroll bar appears.
    auto* scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Not a stop of its own for Tab; it follows the focus to the control that has it.
    scroll->setFocusPolicy(Qt::NoFocus);
    central_ = new QWidget;
    central_->setObjectName(QStringLiteral("central"));
    grid_ = new QGridLayout(central_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(0);
    // The least size of the controls is set by set_least_size, not by the layout itself.
    grid_->setSizeConstraint(QLayout::SetNoConstraint);
    central_->setMinimumSize(1, 1);
    scroll->setWidget(central_);
    window->setCentralWidget(scroll);

    const QFont font_window = window_font();
    input_ = named(new QFrame(central_), "input");
    input_->setMinimumSize(395, 308);
    apply_background(input_, _from_rgb(input_rgb));
    // The panels fill their cells, so no strip of window colour shows between them.
    place_in_grid(grid_, input_, {0, 0, 9, 2, 0, 10, 5, 0, 0, {}});
    auto* label_input =
        named(new QLabel(QStringLiteral("Input parameters"), central_), "label_input");
    label_input->setFont(font_window);
    apply_background(label_input, _from_rgb(input_rgb));
    QPalette white_text = label_input->palette();
    white_text.setColor(QPalette::WindowText, Qt::white);
    label_input->setPalette(white_text);
    place_in_grid(grid_, label_input, {0, 0, 1, 1, 0, 10, 5, 0, 0, Qt::AlignCenter});

    output_ = named(new QFrame(central_), "output");
    output_->setMinimumSize(395, 302);
    apply_background(output_, _from_rgb(dos_panel_rgb));
    place_in_grid(grid_, output_, {9, 0, 9, 2, 0, 0, 5, 0, 0, {}});
    auto* label_pDOS =
        named(new QLabel(QStringLiteral("Partial Density of States"), central_), "label_pDOS");
    label_pDOS->setFont(font_window);
    apply_background(label_pDOS, _from_rgb(dos_panel_rgb));
    place_in_grid(grid_, label_pDOS, {9, 0, 1, 1, 0, 0, 5, 0, 0, Qt::AlignCenter});
}

// The labelled entries of the input panel, and the dpi entry beside the toolbar.
void MainControls::build_entries() {
    filename_ = named(new EntryItem(central_, QStringLiteral("Filename"), 1, 1, 10, 6, 20, 1,
                                    EntryState::disabled),
                      "filename");
    filename_->create_EntryItem(10, 6, 45);
    // The captions of the option table.
    auto caption = [](const char* flag) {
        return QString::fromStdString(orvalis::option_row(flag).caption);
    };
    minE_ = named(new EntryItem(central_, caption("--emin"), 2), "minE");
    minE_->create_EntryItem(10, 6, 26);
    maxE_ = named(new EntryItem(central_, caption("--emax"), 3), "maxE");
    maxE_->create_EntryItem(10, 6, 26);
    Eres_ = named(new EntryItem(central_, caption("--eres"), 4), "Eres");
    Eres_->create_EntryItem(10, 6, 12);
    ymax_ = named(new EntryItem(central_, caption("--ymax"), 5), "ymax");
    ymax_->create_EntryItem(10, 6, 29);
    ymax_->set_name(QString::fromLatin1(orvalis::defaults::max_dos));
    set_dpi_ =
        named(new EntryItem(central_, caption("--dpi"), main_grid::dpi_row, main_grid::dpi_column),
              "set_dpi");
    set_dpi_->create_EntryItem(10, 6, 40);
}

// The DOS choice (three radio buttons on pDOS) and the two bands-colouring checkboxes, kept
// exclusive through the write traces of their variables.
void MainControls::build_dos_choice() {
    pDOS_ = named(new IntVar(this, int(DosPanelChoice::total)), "pDOS");
    pDOS_E_var_ = named(new BoolVar(this), "pDOS_E_var");
    pDOS_O_var_ = named(new BoolVar(this), "pDOS_O_var");

    auto* DOS_label =
        named(new QLabel(QStringLiteral("Choose DOS to plot"), central_), "DOS_label");
    style_ridge_label(DOS_label);
    place_in_grid(grid_, DOS_label, {10, 0, 1, 1, 0, 0, 0, 30, 0, Qt::AlignCenter});
    auto* TotalDOS = named(new QRadioButton(QStringLiteral("Total DOS"), central_), "TotalDOS");
    place_in_grid(grid_, TotalDOS, {10, 1, 1, 1, 0, 0, 0, 25, 0, Qt::AlignCenter});
    auto* partialDOS =
        named(new QRadioButton(QStringLiteral("Elemental DOS"), central_), "partialDOS");
    place_in_grid(grid_, partialDOS, {11, 1, 1, 1, 0, 0, 0, 12, 0, Qt::AlignCenter});
    auto* orbitalDOS =
        named(new QRadioButton(QStringLiteral("Orbital DOS"), central_), "orbitalDOS");
    place_in_grid(grid_, orbitalDOS, {12, 1, 1, 1, 0, 0, 0, 20, 0, Qt::AlignCenter});
    // The projection groups the user writes, under the Load and Plot buttons.
    auto* projectionsDOS =
        named(new QRadioButton(QStringLiteral("Projections..."), central_), "projectionsDOS");
    projectionsDOS->setToolTip(QStringLiteral("One DOS curve per projection group, e.g. Mo.d,S.p"));
    place_in_grid(grid_, projectionsDOS, {16, 1, 1, 1, 0, 0, 0, 20, 0, Qt::AlignCenter});
    auto* choice = new QButtonGroup(this);
    choice->addButton(TotalDOS, int(DosPanelChoice::total));
    choice->addButton(partialDOS, int(DosPanelChoice::elemental));
    choice->addButton(orbitalDOS, int(DosPanelChoice::orbital));
    choice->addButton(projectionsDOS, int(DosPanelChoice::projections));
    TotalDOS->setChecked(true);
    // Each click asks for the groups anew, also when the choice was already on; the choice
    // before it is taken when the button is pressed, before the click checks it.
    auto before = std::make_shared<DosPanelChoice>(DosPanelChoice::total);
    connect(projectionsDOS, &QRadioButton::pressed, this,
            [this, before] { *before = dos_choice(); });
    connect(projectionsDOS, &QRadioButton::clicked, this,
            [this, before] { emit projections_clicked(*before); });
    connect(choice, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on && pDOS_->get() != id) pDOS_->set(id);
    });
    connect(pDOS_, &IntVar::written, this, [choice](int id) {
        if (QAbstractButton* b = choice->button(id)) b->setChecked(true);
    });

    pDOS_E_ =
        named(new QCheckBox(QStringLiteral("Elemental DOS on Electronic Band Structure"), central_),
              "pDOS_E");
    place_in_grid(grid_, pDOS_E_, {13, 0, 1, 2, 0, 0, 0, 20, 0, Qt::AlignCenter});
    pDOS_O_ =
        named(new QCheckBox(QStringLiteral("Orbital DOS on Electronic Band Structure"), central_),
              "pDOS_O");
    place_in_grid(grid_, pDOS_O_, {14, 0, 1, 2, 0, 0, 0, 28, 0, Qt::AlignCenter});
    bind_check_box(pDOS_E_, pDOS_E_var_);
    bind_check_box(pDOS_O_, pDOS_O_var_);
    connect(pDOS_E_var_, &BoolVar::written, this, &MainControls::check_orbital);
    connect(pDOS_O_var_, &BoolVar::written, this, &MainControls::check_elemental);

    // The spin channels drawn, under the DOS caption: alive for a Load of two channels.
    spin_label_ = named(new QLabel(QStringLiteral("Spin channels"), central_), "spin_label");
    style_ridge_label(spin_label_);
    place_in_grid(grid_, spin_label_, {11, 0, 1, 1, 0, 0, 0, 30, 0, Qt::AlignCenter});
    spin_menu_ = named(new QComboBox(central_), "spin_menu");
    spin_menu_->addItem(QStringLiteral("both"), int(orvalis::SpinChoice::both));
    spin_menu_->addItem(QStringLiteral("up"), int(orvalis::SpinChoice::up));
    spin_menu_->addItem(QStringLiteral("down"), int(orvalis::SpinChoice::down));
    spin_menu_->setToolTip(
        QStringLiteral("Both: spin up solid, spin down dashed and its DOS mirrored to the left"));
    place_in_grid(grid_, spin_menu_, {12, 0, 1, 1, 0, 0, 0, 0, 0, Qt::AlignCenter});
}

void MainControls::build_buttons(const QKeySequence& plot_key) {
    const QFont font_window = window_font();
    auto make_button = [&](const QString& text, const char* name, const CellPlacement& where,
                           void (MainControls::*clicked)(), QLayout** cell = nullptr) {
        auto* b = named(new QPushButton(text, central_), name);
        b->setFont(font_window);
        QLayout* placed = place_in_grid(grid_, b, where);
        if (cell) *cell = placed;
        connect(b, &QPushButton::clicked, this, clicked);
        return b;
    };
    load_button_ = make_button(QStringLiteral("Load"), "load_button",
                               {15, 0, 1, 1, 0, 10, 10, 20, 0}, &MainControls::load_clicked);
    plot_button_ = make_button(QStringLiteral("Plot"), "plot_button",
                               {15, 1, 1, 1, 0, 10, 10, 20, 0}, &MainControls::plot_clicked);
    save_figure_button_ =
        make_button(QStringLiteral("Save"), "save_figure_button", main_grid::save_beside_toolbar,
                    &MainControls::save_clicked, &save_cell_);
    save_fig_csv_button_ = make_button(QStringLiteral("Save as .csv"), "save_fig_csv_button",
                                       main_grid::save_csv_under_save,
                                       &MainControls::save_csv_clicked, &save_csv_cell_);
    // Shortcuts of the buttons; a disabled button ignores its shortcut.
    const std::pair<QPushButton*, QKeySequence> keys[] = {
        {load_button_, QKeySequence(Qt::CTRL | Qt::Key_L)},
        {save_figure_button_, standard_key(QKeySequence::Save, "Ctrl+S")},
        {save_fig_csv_button_, standard_key(QKeySequence::SaveAs, "Ctrl+Shift+S")},
    };
    for (const auto& [button, key] : keys) {
        button->setShortcut(key);
        button->setToolTip(with_shortcut(button->text(), key));
    }
    plot_button_->setToolTip(with_shortcut(QStringLiteral("Plot"), plot_key));
    apply({}, false);
}

// One canvas and its toolbar, given a new figure at every drawing. The canvas takes the width
// the window has beside the panels, and the height of the figure it shows (all the height
// above the toolbar when the figure is fitted to the window); the figure in it is scaled to
// fit, so nothing is ever covered or cut off.
void MainControls::build_plot_area(bool fit_to_window) {
    canvas_ = named(new FigureCanvas(central_), "canvas");
    QLayout* canvas_cell = place_in_grid(grid_, canvas_, main_grid::canvas_beside_panels);
    toolbar_ = named(new NavigationToolbar(canvas_, central_), "toolbar");
    QLayout* toolbar_cell = place_in_grid(grid_, toolbar_, main_grid::toolbar_under_canvas);
    layout_ = new ControlsLayout(
        {central_, grid_, input_, output_, canvas_, canvas_cell, toolbar_, toolbar_cell,
         save_figure_button_, save_cell_, save_fig_csv_button_, save_csv_cell_, set_dpi_},
        this);
    canvas_->set_fit_to_window(fit_to_window);
    layout_->place_spare_height();
    connect(canvas_, &FigureCanvas::scale_changed, this, [this] { layout_->place_spare_height(); });
}

void MainControls::set_least_size() { layout_->set_least_size(); }

void MainControls::check_orbital() {
    if (pDOS_E_var_->get() && pDOS_O_var_->get()) pDOS_O_var_->set(false);
}

void MainControls::check_elemental() {
    if (pDOS_E_var_->get() && pDOS_O_var_->get()) pDOS_E_var_->set(false);
}

void MainControls::apply(const orvalis::Controls& c, bool load_running, bool export_running) {
    // One Load at a time: the button comes back when the running one has ended.
    load_button_->setEnabled(c.load && !load_running);
    spin_label_->setEnabled(c.spin);
    spin_menu_->setEnabled(c.spin);
    plot_button_->setEnabled(c.plot);
    pDOS_E_->setEnabled(c.elemental_on_bands);
    pDOS_O_->setEnabled(c.orbital_on_bands);
    // One figure file at a time.
    save_figure_button_->setEnabled(c.save && !export_running);
    save_fig_csv_button_->setEnabled(c.save);
}

std::array<std::string, 3> MainControls::energy_texts() const {
    return {text_of(minE_), text_of(maxE_), text_of(Eres_)};
}

std::string MainControls::ymax_text() const { return text_of(ymax_); }

std::string MainControls::set_dpi_text() const { return text_of(set_dpi_); }

DosPanelChoice MainControls::dos_choice() const {
    return static_cast<DosPanelChoice>(pDOS_->get());
}

bool MainControls::elemental_on_bands() const { return pDOS_E_var_->get(); }

bool MainControls::orbital_on_bands() const { return pDOS_O_var_->get(); }

orvalis::SpinChoice MainControls::spin_choice() const {
    if (!spin_menu_->isEnabled()) return orvalis::SpinChoice::both;
    return static_cast<orvalis::SpinChoice>(spin_menu_->currentData().toInt());
}

bool MainControls::plot_enabled() const { return plot_button_->isEnabled(); }

void MainControls::show_filename(const QString& name) { filename_->set_name(name); }

void MainControls::reset_entries() {
    minE_->set_name(QString::fromLatin1(orvalis::defaults::min_energy));
    maxE_->set_name(QString::fromLatin1(orvalis::defaults::max_energy));
    Eres_->set_name(QString::fromLatin1(orvalis::defaults::energy_resolution));
    set_dpi_->set_name(QString::fromLatin1(orvalis::defaults::dpi));
}

void MainControls::set_dos_choice(DosPanelChoice choice) { pDOS_->set(int(choice)); }

void MainControls::untick_elemental_on_bands() { pDOS_E_var_->set(false); }

void MainControls::untick_both_on_bands() {
    pDOS_E_var_->set(false);
    pDOS_O_var_->set(false);
}
