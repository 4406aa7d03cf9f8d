#include "app/main_application.hpp"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QColorDialog>
#include <QCursor>
#include <QFileDialog>
#include <QGridLayout>
#include <QMenuBar>
#include <QMessageBox>

#include "analysis/csv_export.hpp"
#include "app/bindings.hpp"
#include "app/figure_canvas.hpp"
#include "app/grid_cell.hpp"
#include "app/help.hpp"
#include "app/kpoints_dialog.hpp"
#include "app/window_style.hpp"
#include "bandplot/band_plot.hpp"
#include "bandplot/figure_export.hpp"
#include "figure/figure_formats.hpp"
#include "session/plot_choices.hpp"

namespace {

const char* const new_range_title = "New energy range!";
const char* const new_range_text =
    "You have changed minimum energy, maximum energy, or the resolution. You need to load first "
    "the new data. Do you want to load the data?";

// The Load blocks the window for up to a few seconds on large PROCAR files: a busy cursor
// says so while it runs.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

std::string text_of(const EntryItem* e) { return e->get_name().toStdString(); }

}  // namespace

MainApplication::MainApplication(QMainWindow* parent_) : QObject(parent_), parent(parent_) {
    install_default_seams();
    apply_window_background(parent);
    parent->setWindowTitle(QStringLiteral("Orvalis"));
    parent->setWindowIcon(program_icon());
    parent->installEventFilter(this);
    font_window = window_font();

    build_panels();
    build_menus();
    app = new FullScreenApp(parent);
    build_setting_variables();
    build_entries();
    build_dos_choice();
    build_buttons();
    build_plot_area();

    initial_parameters();
    create_empty_plot();
}

MainApplication::~MainApplication() = default;

void MainApplication::install_default_seams() {
    choose_folder = [this] { return QFileDialog::getExistingDirectory(parent); };
    choose_save_file = [this](const QString& title, const QString& filter, QString* selected) {
        return QFileDialog::getSaveFileName(parent, title, QString(), filter, selected);
    };
    show_error = [this](const QString& text) { QMessageBox::critical(parent, QString(), text); };
    ask_yes_no = [this](const QString& title, const QString& text) {
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    ask_ok_cancel = [this](const QString& title, const QString& text) {
        return QMessageBox::question(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                                     QMessageBox::Ok) == QMessageBox::Ok;
    };
    choose_colour = [this](const QColor& initial) -> std::optional<QColor> {
        QWidget* owner = Top ? static_cast<QWidget*>(Top.data()) : parent;
        const QColor c = QColorDialog::getColor(initial, owner);
        if (!c.isValid()) return std::nullopt;
        return c;
    };
    quit_program = [this] {
        parent->close();
        QCoreApplication::quit();
    };
}

// The input panel (top left) and the DOS panel below it, each with its caption drawn over it.
void MainApplication::build_panels() {
    central = new QWidget(parent);
    central->setObjectName(QStringLiteral("central"));
    parent->setCentralWidget(central);
    grid = new QGridLayout(central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // The window may be made smaller than its controls (Escape); they are then cut off.
    grid->setSizeConstraint(QLayout::SetNoConstraint);
    central->setMinimumSize(1, 1);

    input = new QFrame(central);
    input->setMinimumSize(395, 308);
    apply_background(input, _from_rgb(input_rgb));
    // The panels fill their cells, so no strip of window colour shows between them.
    place_in_grid(grid, input, {0, 0, 9, 2, 0, 10, 5, 0, 0, {}});
    label_input = new QLabel(QStringLiteral("Input parameters"), central);
    label_input->setFont(font_window);
    apply_background(label_input, _from_rgb(input_rgb));
    QPalette white_text = label_input->palette();
    white_text.setColor(QPalette::WindowText, Qt::white);
    label_input->setPalette(white_text);
    place_in_grid(grid, label_input, {0, 0, 1, 1, 0, 10, 5, 0, 0, Qt::AlignCenter});

    output = new QFrame(central);
    output->setMinimumSize(395, 302);
    apply_background(output, _from_rgb(dos_panel_rgb));
    place_in_grid(grid, output, {9, 0, 9, 2, 0, 0, 5, 0, 0, {}});
    label_pDOS = new QLabel(QStringLiteral("Partial Density of States"), central);
    label_pDOS->setFont(font_window);
    apply_background(label_pDOS, _from_rgb(dos_panel_rgb));
    place_in_grid(grid, label_pDOS, {9, 0, 1, 1, 0, 0, 5, 0, 0, Qt::AlignCenter});
}

void MainApplication::build_menus() {
    QMenuBar* bar = parent->menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("New"), this, &MainApplication::clear);
    file->addAction(QStringLiteral("Open File"), this, &MainApplication::open_file);
    file->addSeparator();
    file->addAction(QStringLiteral("Exit"), this, &MainApplication::close_program);
    QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
    edit->addAction(QStringLiteral("Edit Graph"), this, &MainApplication::Edit_graph);
    QMenu* kpoints = bar->addMenu(QStringLiteral("KPOINTS"));
    kpoints->addAction(QStringLiteral("Create KPOINTS"), this, &MainApplication::create_kpoint);
    QMenu* plot_menu = bar->addMenu(QStringLiteral("Plot"));
    plot_menu->addAction(QStringLiteral("Plot VASP"), this,
                         &MainApplication::plot_electronic_structure);
    QMenu* help = bar->addMenu(QStringLiteral("Help"));
    help->addAction(QStringLiteral("Welcome"), this, &MainApplication::welcome);
    help->addAction(QStringLiteral("Documentations"), this, &MainApplication::documentary);
    help->addSeparator();
    help->addAction(QStringLiteral("About"), this, &MainApplication::about);
}

// The labelled entries of the input panel, and the dpi entry beside the toolbar.
void MainApplication::build_entries() {
    filename = new EntryItem(central, QStringLiteral("Filename"), 1, 1, 10, 6, 20, 1,
                             EntryState::disabled);
    filename->create_EntryItem(10, 6, 45);
    minE = new EntryItem(central, QStringLiteral("min. Energy / eV"), 2);
    minE->create_EntryItem(10, 6, 26);
    maxE = new EntryItem(central, QStringLiteral("max. Energy / eV"), 3);
    maxE->create_EntryItem(10, 6, 26);
    Eres = new EntryItem(central, QStringLiteral("Energy resolution / eV"), 4);
    Eres->create_EntryItem(10, 6, 12);
    ymax = new EntryItem(central, QStringLiteral("maximum DOS"), 5);
    ymax->create_EntryItem(10, 6, 29);
    ymax->set_name(QString::fromLatin1(orvalis::defaults::max_dos));
    set_dpi = new EntryItem(central, QStringLiteral("dpi"), 14, 8);
    set_dpi->create_EntryItem(10, 6, 40);
}

// The DOS choice (three radio buttons on pDOS) and the two bands-colouring checkboxes, kept
// exclusive through the write traces of their variables.
void MainApplication::build_dos_choice() {
    pDOS = new IntVar(this, 1);
    pDOS_E_var = new BoolVar(this);
    pDOS_O_var = new BoolVar(this);

    DOS_label = new QLabel(QStringLiteral("Choose DOS to plot"), central);
    style_ridge_label(DOS_label);
    place_in_grid(grid, DOS_label, {10, 0, 1, 1, 0, 0, 0, 30, 0, Qt::AlignCenter});
    TotalDOS = new QRadioButton(QStringLiteral("Total DOS"), central);
    place_in_grid(grid, TotalDOS, {10, 1, 1, 1, 0, 0, 0, 25, 0, Qt::AlignCenter});
    partialDOS = new QRadioButton(QStringLiteral("Elemental DOS"), central);
    place_in_grid(grid, partialDOS, {11, 1, 1, 1, 0, 0, 0, 12, 0, Qt::AlignCenter});
    orbitalDOS = new QRadioButton(QStringLiteral("Orbital DOS"), central);
    place_in_grid(grid, orbitalDOS, {12, 1, 1, 1, 0, 0, 0, 20, 0, Qt::AlignCenter});
    auto* choice = new QButtonGroup(this);
    choice->addButton(TotalDOS, 1);
    choice->addButton(partialDOS, 2);
    choice->addButton(orbitalDOS, 3);
    TotalDOS->setChecked(true);
    connect(choice, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on && pDOS->get() != id) pDOS->set(id);
    });
    connect(pDOS, &IntVar::written, this, [choice](int id) {
        if (QAbstractButton* b = choice->button(id)) b->setChecked(true);
    });

    pDOS_E = new QCheckBox(QStringLiteral("Elemental DOS on Electronic Band Structure"), central);
    place_in_grid(grid, pDOS_E, {13, 0, 1, 2, 0, 0, 0, 20, 0, Qt::AlignCenter});
    pDOS_O = new QCheckBox(QStringLiteral("Orbital DOS on Electronic Band Structure"), central);
    place_in_grid(grid, pDOS_O, {14, 0, 1, 2, 0, 0, 0, 28, 0, Qt::AlignCenter});
    bind_check_box(pDOS_E, pDOS_E_var);
    bind_check_box(pDOS_O, pDOS_O_var);
    connect(pDOS_E_var, &BoolVar::written, this, &MainApplication::check_orbital);
    connect(pDOS_O_var, &BoolVar::written, this, &MainApplication::check_elemental);
}

void MainApplication::build_buttons() {
    auto make_button = [this](const QString& text, const CellPlacement& where,
                              void (MainApplication::*action)()) {
        auto* b = new QPushButton(text, central);
        b->setFont(font_window);
        place_in_grid(grid, b, where);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    load_button = make_button(QStringLiteral("Load"), {15, 0, 1, 1, 0, 10, 10, 20, 0},
                              &MainApplication::load_electronic_properties);
    plot_button = make_button(QStringLiteral("Plot"), {15, 1, 1, 1, 0, 10, 10, 20, 0},
                              &MainApplication::plot_electronic_structure);
    save_figure_button = make_button(QStringLiteral("Save"), {14, 9, 1, 2, 0, 10, 10, 28, 0},
                                     &MainApplication::save_electronic_structure);
    save_fig_csv_button =
        make_button(QStringLiteral("Save as .csv"), {15, 9, 1, 2, 0, 10, 10, 4, 0},
                    &MainApplication::save_csv_file);
    apply_controls();
}

// One canvas and its toolbar, given a new figure at every drawing.
void MainApplication::build_plot_area() {
    canvas = new FigureCanvas(central);
    plot_widget = canvas;
    place_in_grid(grid, canvas, {1, 3, 13, 11, 0, 0, 0, 0, 0, Qt::AlignLeft | Qt::AlignTop});
    toolbar = new NavigationToolbar(canvas, central);
    place_in_grid(grid, toolbar, {14, 3, 1, 4, 0, 0, 0, 0, 0, Qt::AlignLeft | Qt::AlignVCenter});

    // Keep everything at the top-left corner, as the window grows.
    grid->setRowStretch(18, 1);
    grid->setColumnStretch(14, 1);
    // The canvas's width beyond the toolbar and the dpi and Save controls goes to its last
    // column, so those controls sit right after the toolbar.
    grid->setColumnStretch(13, 1);
}

bool MainApplication::eventFilter(QObject* watched, QEvent* event) {
    // Closing the main window through the window manager ends the program like File > Exit.
    if (watched == parent && event->type() == QEvent::Close) close_program();
    return QObject::eventFilter(watched, event);
}

void MainApplication::apply_controls() {
    const orvalis::Controls& c = session.controls();
    load_button->setEnabled(c.load);
    plot_button->setEnabled(c.plot);
    pDOS_E->setEnabled(c.elemental_on_bands);
    pDOS_O->setEnabled(c.orbital_on_bands);
    save_figure_button->setEnabled(c.save);
    save_fig_csv_button->setEnabled(c.save);
}

orvalis::EnergyWindow MainApplication::typed_window() const {
    return {text_of(minE), text_of(maxE), text_of(Eres)};
}

// ---------------------------------------------------------------- checkbox traces

void MainApplication::check_orbital() {
    if (pDOS_E_var->get() && pDOS_O_var->get()) pDOS_O_var->set(false);
}

void MainApplication::check_elemental() {
    if (pDOS_E_var->get() && pDOS_O_var->get()) pDOS_E_var->set(false);
}

// ---------------------------------------------------------------- File menu

void MainApplication::clear() {
    initial_parameters();
    remove_plot_widget();
    create_empty_plot();
    pDOS_E_var->set(false);
    pDOS_O_var->set(false);
    session.clear();
    apply_controls();
}

void MainApplication::open_file() {
    clear();
    const auto outcome = session.open_file(choose_folder().toStdString());
    apply_controls();
    switch (outcome.opened) {
        case orvalis::Session::Opened::cancelled:
            return;
        case orvalis::Session::Opened::refused:
            show_error(QString::fromStdString(outcome.message));
            return;
        case orvalis::Session::Opened::accepted:
            filename->set_name(QString::fromStdString(session.filename()));
            remove_plot_widget();
            create_empty_plot();
            return;
    }
}

void MainApplication::close_program() {
    if (closing_) return;
    closing_ = true;
    quit_program();
}

// ---------------------------------------------------------------- Load, Plot and the exports

void MainApplication::load_electronic_properties() {
    // The core returns a complete result or throws: on an error the results of the previous
    // Load stay as they were and Plot keeps its state.
    std::shared_ptr<const orvalis::LoadResult> result;
    try {
        BusyCursor busy;
        result = std::make_shared<const orvalis::LoadResult>(session.run_load(typed_window()));
    } catch (const std::exception& e) {
        show_core_error(e);
        return;
    }
    load_completed(std::move(result));
}

void MainApplication::load_completed(std::shared_ptr<const orvalis::LoadResult> result) {
    session.load_completed(std::move(result));
    apply_controls();
}

void MainApplication::plot_electronic_structure() {
    if (!session.plot()) return;
    apply_controls();
    remove_plot_widget();
    plot();
}

void MainApplication::plot(bool save, QString filename_to_save) {
    if (!session.last_load()) return;

    // The histograms were built for the energy entries of the last Load; the entries are
    // compared as texts, so "5.0" in place of "5" also counts as a change.
    const orvalis::EnergyWindow typed = typed_window();
    if (session.window_changed(typed) &&
        ask_yes_no(QString::fromLatin1(new_range_title), QString::fromLatin1(new_range_text))) {
        const auto before = session.last_load();
        load_electronic_properties();
        // A Load that failed has said why; drawing the old data now would pass it off as new.
        if (session.last_load() == before) return;
    }

    const orvalis::LoadResult& load = *session.last_load();
    try {
        const orvalis::PlotSettings settings = plot_settings();
        const orvalis::BandPlotOptions options = orvalis::band_plot_options_from_entries(
            typed.min_energy, typed.max_energy, text_of(ymax), pDOS->get(), pDOS_E_var->get(),
            pDOS_O_var->get());
        if (save) {
            // Drawn anew at 12 x 8 inches into the file; the plot area keeps its figure.
            const int dpi = orvalis::dpi_from_entry(text_of(set_dpi));
            orvalis::save_band_figure(load, settings, options, filename_to_save.toStdString(), dpi);
            return;
        }
        fig = orvalis::build_band_plot(load, settings, options).fig;
        canvas->set_figure(fig);
    } catch (const std::exception& e) {
        show_core_error(e);
        if (!save) {
            fig.reset();
            canvas->show_message(QStringLiteral("The plot cannot be drawn: ") +
                                 QString::fromStdString(e.what()) + QStringLiteral("."));
        }
    }
}

void MainApplication::save_electronic_structure() {
    if (!session.last_load()) return;
    // A dpi that cannot be used is said at once, before a name is asked for.
    try {
        orvalis::dpi_from_entry(text_of(set_dpi));
    } catch (const std::exception& e) {
        show_core_error(e);
        return;
    }
    QString picked;
    const QString name =
        choose_save_file(QStringLiteral("Save file"),
                         QString::fromStdString(orvalis::figure::figure_file_filter()) +
                             QStringLiteral(";;All files (*)"),
                         &picked);
    if (name.isEmpty()) return;
    // A name without a figure extension takes that of the picked file type (".png" when the
    // list was left at "All files").
    plot(true,
         QString::fromStdString(orvalis::figure_file_name(
             name.toStdString(), orvalis::figure::figure_format_of_filter(picked.toStdString()))));
}

void MainApplication::save_csv_file() {
    if (!session.last_load()) return;
    const QString name = choose_save_file(QStringLiteral("Save file"),
                                          QStringLiteral("CSV (Comma delimited) (*.csv)"), nullptr);
    if (name.isEmpty()) return;
    // NAME_DOS.csv, then NAME_Band.csv, each written whole under a temporary name and renamed;
    // the numbers and species names are those kept with the last Load.
    try {
        orvalis::write_csv_files(*session.last_load(), name.toStdString());
    } catch (const std::exception& e) {
        show_core_error(e);
    }
}

void MainApplication::show_core_error(const std::exception& e) {
    show_error(QString::fromStdString(e.what()));
}

// ---------------------------------------------------------------- KPOINTS and Help menus

void MainApplication::create_kpoint() {
    // The dialog is modal; should it still be open, bring it to the front instead of a second.
    if (kpoints_window) {
        kpoints_window->raise();
        kpoints_window->activateWindow();
        return;
    }
    auto* dialog = new KpointsDialog(parent);
    // The folder chooser and the error box go through the main window's seams.
    dialog->choose_folder = [this] { return choose_folder(); };
    dialog->show_error = [this](const QString& text) { show_error(text); };
    kpoints_window = dialog;
    dialog->create_kpoint();
}

void MainApplication::welcome() { (new Help(parent))->welcome(); }

void MainApplication::documentary() { (new Help(parent))->documentary(); }

void MainApplication::about() {
    auto* h = new Help(parent);
    h->screen_help->resize(700, 450);
    h->about();
}
