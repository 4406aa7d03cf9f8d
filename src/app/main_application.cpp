#include "app/main_application.hpp"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

#include "analysis/contcar.hpp"
#include "analysis/load_pipeline.hpp"
#include "app/bindings.hpp"
#include "app/figure_canvas.hpp"
#include "app/grid_cell.hpp"
#include "app/help.hpp"
#include "app/window_style.hpp"
#include "bandplot/empty_plot.hpp"
#include "common/error.hpp"
#include "common/number_format.hpp"
#include "common/number_parse.hpp"

namespace {

const char* folder_error_text =
    "Folder needs to include CONTCAR, KPOINTS, PROCAR_band, PROCAR_DOS from VASP and POINTS.json "
    "calculated from this app! Please label them as stated.";

QStringList to_qt(const std::vector<std::string>& v) {
    QStringList out;
    for (const auto& s : v) out << QString::fromStdString(s);
    return out;
}

}  // namespace

MainApplication::MainApplication(QMainWindow* parent_) : QObject(parent_), parent(parent_) {
    // Modal boxes and choosers of the toolkit; tests put their own answers here.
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

    // 1. Title, colours, icon.
    apply_window_background(parent);
    parent->setWindowTitle(QStringLiteral("Orvalis"));
    parent->setWindowIcon(program_icon());
    parent->installEventFilter(this);

    // 2. Caption and button font.
    font_window = window_font();

    central = new QWidget(parent);
    central->setObjectName(QStringLiteral("central"));
    parent->setCentralWidget(central);
    grid = new QGridLayout(central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // The window may be made smaller than its controls (Escape); they are then cut off.
    grid->setSizeConstraint(QLayout::SetNoConstraint);
    central->setMinimumSize(1, 1);

    // 3. Input panel and its caption.
    input = new QFrame(central);
    input->setMinimumSize(395, 308);
    apply_background(input, _from_rgb(input_rgb));
    // The panels fill their cells, so no strip of window colour shows between them.
    place_in_grid(grid, input, {0, 0, 9, 2, 0, 10, 5, 0, 0, {}});
    label_input = new QLabel(QStringLiteral("Input parameters"), central);
    label_input->setFont(font_window);
    apply_background(label_input, _from_rgb(input_rgb));
    {
        QPalette p = label_input->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        label_input->setPalette(p);
    }
    place_in_grid(grid, label_input, {0, 0, 1, 1, 0, 10, 5, 0, 0, Qt::AlignCenter});

    // 4. DOS panel and its caption.
    output = new QFrame(central);
    output->setMinimumSize(395, 302);
    apply_background(output, _from_rgb(dos_panel_rgb));
    place_in_grid(grid, output, {9, 0, 9, 2, 0, 0, 5, 0, 0, {}});
    label_pDOS = new QLabel(QStringLiteral("Partial Density of States"), central);
    label_pDOS->setFont(font_window);
    apply_background(label_pDOS, _from_rgb(dos_panel_rgb));
    place_in_grid(grid, label_pDOS, {9, 0, 1, 1, 0, 0, 5, 0, 0, Qt::AlignCenter});

    // 5. Menus.
    build_menus();

    // 6. Window size and the Escape toggle.
    app = new FullScreenApp(parent);

    // 7. Size and geometry settings, empty until initial_parameters.
    auto make_double = [this](const char* name) {
        auto* v = new DoubleVar(this);
        v->setObjectName(QString::fromLatin1(name));
        return v;
    };
    font_size_band_x = make_double("font_size_band_x");
    font_size_band_y = make_double("font_size_band_y");
    font_size_band_ticks = make_double("font_size_band_ticks");
    font_size_band_energy = make_double("font_size_band_energy");
    font_size_DOS_x = make_double("font_size_DOS_x");
    font_size_DOS_y = make_double("font_size_DOS_y");
    font_size_DOS_number = make_double("font_size_DOS_number");
    size_x = make_double("size_x");
    size_y = make_double("size_y");
    size_x_space = make_double("size_x_space");
    size_x_length = make_double("size_x_length");
    size_y_space = make_double("size_y_space");
    size_y_length = make_double("size_y_length");

    build_controls();  // steps 8 to 12

    // 13. Option lists.
    font_options = to_qt(orvalis::font_options());
    initial_font = new StringVar(this);
    color_2plot_options = to_qt(orvalis::color_2plot_options());
    initial_color_2plot = new StringVar(this);

    // 14.
    foldername.clear();

    // The plot area: one canvas and its toolbar, given a new figure at every drawing.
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

    // 15, 16.
    initial_parameters();
    create_empty_plot();
}

MainApplication::~MainApplication() = default;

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

void MainApplication::build_controls() {
    // 8. Labelled entries of the input panel.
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
    ymax->set_name(QStringLiteral("2"));

    // 9. DOS choice, the bands-colouring switches and the display switches.
    pDOS = new IntVar(this, 1);
    pDOS_E_var = new BoolVar(this);
    pDOS_O_var = new BoolVar(this);
    auto make_bool = [this](const char* name) {
        auto* v = new BoolVar(this);
        v->setObjectName(QString::fromLatin1(name));
        return v;
    };
    label_energy_var = make_bool("label_energy_var");
    label_ticks_var = make_bool("label_ticks_var");
    label_DOS_var = make_bool("label_DOS_var");
    label_energy_DOS_var = make_bool("label_energy_DOS_var");
    grid_energy_var = make_bool("grid_energy_var");
    grid_DOS_var = make_bool("grid_DOS_var");
    ticks_energy_var = make_bool("ticks_energy_var");
    ticks_wavevector_var = make_bool("ticks_wavevector_var");
    ticks_energy_DOS_var = make_bool("ticks_energy_DOS_var");
    ticks_DOS_var = make_bool("ticks_DOS_var");

    // 10. DOS choice.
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

    // 11. Bands-colouring checkboxes, exclusive through their write traces.
    pDOS_E = new QCheckBox(QStringLiteral("Elemental DOS on Electronic Band Structure"), central);
    place_in_grid(grid, pDOS_E, {13, 0, 1, 2, 0, 0, 0, 20, 0, Qt::AlignCenter});
    pDOS_O = new QCheckBox(QStringLiteral("Orbital DOS on Electronic Band Structure"), central);
    place_in_grid(grid, pDOS_O, {14, 0, 1, 2, 0, 0, 0, 28, 0, Qt::AlignCenter});
    bind_check_box(pDOS_E, pDOS_E_var);
    bind_check_box(pDOS_O, pDOS_O_var);
    pDOS_E->setEnabled(false);
    pDOS_O->setEnabled(false);
    connect(pDOS_E_var, &BoolVar::written, this, &MainApplication::check_orbital);
    connect(pDOS_O_var, &BoolVar::written, this, &MainApplication::check_elemental);

    // 12. Buttons and the dpi entry.
    auto make_button = [this](const QString& text) {
        auto* b = new QPushButton(text, central);
        b->setFont(font_window);
        b->setEnabled(false);
        return b;
    };
    load_button = make_button(QStringLiteral("Load"));
    place_in_grid(grid, load_button, {15, 0, 1, 1, 0, 10, 10, 20, 0, Qt::AlignCenter});
    connect(load_button, &QPushButton::clicked, this, &MainApplication::load_electronic_properties);
    plot_button = make_button(QStringLiteral("Plot"));
    place_in_grid(grid, plot_button, {15, 1, 1, 1, 0, 10, 10, 20, 0, Qt::AlignCenter});
    connect(plot_button, &QPushButton::clicked, this, &MainApplication::plot_electronic_structure);
    set_dpi = new EntryItem(central, QStringLiteral("dpi"), 14, 8);
    set_dpi->create_EntryItem(10, 6, 40);
    save_figure_button = make_button(QStringLiteral("Save"));
    place_in_grid(grid, save_figure_button, {14, 9, 1, 2, 0, 10, 10, 28, 0, Qt::AlignCenter});
    connect(save_figure_button, &QPushButton::clicked, this,
            &MainApplication::save_electronic_structure);
    save_fig_csv_button = make_button(QStringLiteral("Save as .csv"));
    place_in_grid(grid, save_fig_csv_button, {15, 9, 1, 2, 0, 10, 10, 4, 0, Qt::AlignCenter});
    connect(save_fig_csv_button, &QPushButton::clicked, this, &MainApplication::save_csv_file);
}

bool MainApplication::eventFilter(QObject* watched, QEvent* event) {
    // Closing the main window through the window manager ends the program like File > Exit.
    if (watched == parent && event->type() == QEvent::Close) close_program();
    return QObject::eventFilter(watched, event);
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
    pDOS_E->setEnabled(false);
    pDOS_O->setEnabled(false);
    load_button->setEnabled(false);
    plot_button->setEnabled(false);
}

void MainApplication::open_file() {
    loaded_since_open_ = false;
    clear();
    foldername = choose_folder();
    if (foldername.isEmpty()) return;

    const QDir dir(foldername);
    const QStringList listing =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const char* needed : {"CONTCAR", "KPOINTS", "PROCAR_band", "PROCAR_DOS", "POINTS.json"}) {
        if (!listing.contains(QString::fromLatin1(needed))) {
            show_error(QString::fromLatin1(folder_error_text));
            return;
        }
    }

    // The species names come first: a CONTCAR that cannot be read leaves the folder
    // unaccepted (Filename, species list and Load as they were).
    std::vector<std::string> species;
    try {
        species =
            orvalis::read_species_names(dir.filePath(QStringLiteral("CONTCAR")).toStdString());
    } catch (const std::exception& e) {
        show_core_error(e);
        return;
    }

    QString path = foldername;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    filename->set_name(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    remove_plot_widget();
    create_empty_plot();
    cmp = std::move(species);
    load_button->setEnabled(true);
}

void MainApplication::close_program() {
    if (closing_) return;
    closing_ = true;
    quit_program();
}

// ---------------------------------------------------------------- Load and Plot

void MainApplication::load_completed(std::shared_ptr<const orvalis::LoadResult> result) {
    load_ = std::move(result);
    loaded_since_open_ = true;
    load_button->setEnabled(true);
    plot_button->setEnabled(true);
    const std::size_t species = load_->species.size();
    if (species == 2 || species == 3) pDOS_E->setEnabled(true);
    const std::size_t orbitals = load_->Band.DOS_orbitals.n2;
    if (orbitals == 2 || orbitals == 3) pDOS_O->setEnabled(true);
}

void MainApplication::plot_electronic_structure() {
    if (foldername.isEmpty() || !loaded_since_open_ || !load_) return;
    save_figure_button->setEnabled(true);
    save_fig_csv_button->setEnabled(true);
    remove_plot_widget();
    plot();
}

void MainApplication::show_core_error(const std::exception& e) {
    show_error(QString::fromStdString(e.what()));
}

// ---------------------------------------------------------------- Help menu

void MainApplication::welcome() {
    auto* h = new Help(parent);
    h->welcome();
}

void MainApplication::documentary() {
    auto* h = new Help(parent);
    h->documentary();
}

void MainApplication::about() {
    auto* h = new Help(parent);
    h->screen_help->resize(700, 450);
    h->about();
}

// ---------------------------------------------------------------- plot settings

std::vector<MainApplication::SizeSetting> MainApplication::size_settings() const {
    return {
        {QStringLiteral("Font Size Bandstructure x"), font_size_band_x, true},
        {QStringLiteral("Font Size Bandstructure y"), font_size_band_y, true},
        {QStringLiteral("Font Size Bandstructure ticks x"), font_size_band_ticks, true},
        {QStringLiteral("Font Size Bandstructure ticks y"), font_size_band_energy, true},
        {QStringLiteral("Font Size DOS x"), font_size_DOS_x, true},
        {QStringLiteral("Font Size DOS y"), font_size_DOS_y, true},
        {QStringLiteral("Font Size DOS ticks"), font_size_DOS_number, true},
        {QStringLiteral("Figure Width"), size_x, true},
        {QStringLiteral("Figure Height"), size_y, true},
        {QStringLiteral("Figure Move Horizontal"), size_x_space, false},
        {QStringLiteral("Figure Move Vertical"), size_y_space, false},
        {QStringLiteral("Figure Length Horizontal"), size_x_length, false},
        {QStringLiteral("Figure Length Vertical"), size_y_length, false},
    };
}

void MainApplication::apply_stored_settings(const orvalis::StoredSettings& stored) {
    const auto& keys = orvalis::number_setting_keys();
    const auto vars = size_settings();
    for (std::size_t i = 0; i < keys.size(); ++i)
        vars[i].var->set_number(stored.settings.*keys[i].member, stored.whole_number[i]);
    BoolVar* switches[] = {label_energy_var, label_energy_DOS_var, label_ticks_var,
                           label_DOS_var,    grid_energy_var,      grid_DOS_var,
                           ticks_energy_var, ticks_wavevector_var, ticks_energy_DOS_var,
                           ticks_DOS_var};
    const auto& switch_keys = orvalis::switch_setting_keys();
    for (std::size_t i = 0; i < switch_keys.size(); ++i)
        switches[i]->set(stored.settings.*switch_keys[i].member);
    color = stored.settings.color;
    color_is_whole = stored.settings.color_is_whole;
    hx = QString::fromStdString(stored.settings.color_hex);
    if (stored.use_font) initial_font->set(QString::fromStdString(stored.settings.font));
    if (stored.use_color_2plot)
        initial_color_2plot->set(QString::fromStdString(stored.settings.color_2plot));
}

void MainApplication::initial_parameters() {
    const QString name = QString::fromLatin1(orvalis::defaults_file_name);
    const bool have_file =
        QDir::current().entryList(QDir::AllEntries | QDir::Hidden | QDir::System).contains(name);
    orvalis::StoredSettings stored =
        have_file ? orvalis::read_defaults_file(name.toStdString()) : orvalis::builtin_settings();
    apply_stored_settings(stored);
    // A faulty defaults file is reported once, not again at every File > New.
    if (!stored.problem.empty()) {
        const QString problem = QString::fromStdString(stored.problem);
        if (problem != last_defaults_problem_) {
            last_defaults_problem_ = problem;
            // Shown once the event loop runs, so at start the box stands over the window.
            QTimer::singleShot(0, this, [this, problem] { show_error(problem); });
        }
    } else {
        last_defaults_problem_.clear();
    }

    minE->set_name(QStringLiteral("-5"));
    maxE->set_name(QStringLiteral("5"));
    Eres->set_name(QStringLiteral("0.05"));
    pDOS_E_var->set(false);
    pDOS_E->setEnabled(false);
    pDOS_O->setEnabled(false);
    set_dpi->set_name(QStringLiteral("100"));
}

orvalis::PlotSettings MainApplication::plot_settings() const {
    orvalis::PlotSettings s;
    s.font = initial_font->get().toStdString();
    s.color_2plot = initial_color_2plot->get().toStdString();
    const auto& keys = orvalis::number_setting_keys();
    const auto vars = size_settings();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const QString text = vars[i].var->get();
        const auto v = vars[i].var->value();
        if (!v)
            throw orvalis::Error(
                {}, 0,
                vars[i].caption.toStdString() + ": \"" + text.toStdString() + "\" is not a number");
        if (vars[i].positive && !(*v > 0))
            throw orvalis::Error({}, 0,
                                 vars[i].caption.toStdString() + ": \"" + text.toStdString() +
                                     "\" must be a number above zero");
        s.*keys[i].member = *v;
    }
    const BoolVar* switches[] = {label_energy_var, label_energy_DOS_var, label_ticks_var,
                                 label_DOS_var,    grid_energy_var,      grid_DOS_var,
                                 ticks_energy_var, ticks_wavevector_var, ticks_energy_DOS_var,
                                 ticks_DOS_var};
    const auto& switch_keys = orvalis::switch_setting_keys();
    for (std::size_t i = 0; i < switch_keys.size(); ++i)
        s.*switch_keys[i].member = switches[i]->get();
    s.color = color;
    s.color_is_whole = color_is_whole;
    s.color_hex = hx.toStdString();
    return s;
}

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

void MainApplication::create_empty_plot() {
    try {
        const orvalis::PlotSettings settings = plot_settings();
        const double lo = orvalis::require_real(minE->get_name().toStdString(), "min. Energy / eV");
        const double hi = orvalis::require_real(maxE->get_name().toStdString(), "max. Energy / eV");
        fig = orvalis::create_empty_plot_figure(settings, lo, hi);
        canvas->set_figure(fig);
    } catch (const std::exception& e) {
        fig.reset();
        canvas->show_message(QStringLiteral("The empty plot cannot be drawn: ") +
                             QString::fromStdString(e.what()) + QStringLiteral("."));
    }
}
