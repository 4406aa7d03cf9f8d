#include "app/main_application.hpp"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QScrollArea>
#include <QSettings>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>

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
#include "session/load_summary.hpp"
#include "session/plot_choices.hpp"
#include "session/recent_folders.hpp"

namespace {

const char* const new_range_title = "New energy range!";
const char* const new_range_text =
    "You have changed minimum energy, maximum energy, or the resolution. You need to load first "
    "the new data. Do you want to load the data?";

std::string text_of(const EntryItem* e) { return e->get_name().toStdString(); }

// The keys of the user's configuration.
const char* const recent_key = "recentFolders";
QString folder_key(MainApplication::FileKind kind) {
    switch (kind) {
        case MainApplication::FileKind::calculation:
            return QStringLiteral("lastFolder/calculation");
        case MainApplication::FileKind::figure:
            return QStringLiteral("lastFolder/figure");
        case MainApplication::FileKind::csv:
            return QStringLiteral("lastFolder/csv");
        case MainApplication::FileKind::kpoints:
            return QStringLiteral("lastFolder/kpoints");
    }
    return {};
}

QStringList to_qt(const std::vector<std::string>& v) {
    QStringList out;
    for (const auto& s : v) out << QString::fromStdString(s);
    return out;
}

std::vector<std::string> to_std(const QStringList& v) {
    std::vector<std::string> out;
    for (const auto& s : v) out.push_back(s.toStdString());
    return out;
}

// The folder a drag carries: one local folder, else "".
QString dropped_folder(const QMimeData* mime) {
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1) return {};
    const QUrl url = mime->urls().front();
    if (!url.isLocalFile()) return {};
    const QString path = url.toLocalFile();
    return QFileInfo(path).isDir() ? QDir::cleanPath(path) : QString();
}

// The platform's key of a standard command, or the common one where the platform names none
// (some desktops bind no key to Quit).
QKeySequence standard_key(QKeySequence::StandardKey key, const char* common) {
    const QKeySequence platform(key);
    return platform.isEmpty() ? QKeySequence(QString::fromLatin1(common)) : platform;
}

// A shortcut's text for a tooltip: "Load (Ctrl+L)".
QString with_shortcut(const QString& text, const QKeySequence& key) {
    return text + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) +
           QStringLiteral(")");
}

// Where the plot area and its controls stand. In a window wide enough for the export controls
// (dpi, Save, Save as .csv) beside the toolbar: the canvas beside the panels, the toolbar under
// it, the export controls to its right.
const Qt::Alignment toolbar_align = Qt::AlignLeft | Qt::AlignVCenter;
const CellPlacement canvas_beside_panels{1, 3, 13, 11, 0, 0, 0, 0, 0, {}};
const CellPlacement toolbar_under_canvas{14, 3, 1, 4, 0, 0, 0, 0, 0, toolbar_align};
const int dpi_row = 14, dpi_column = 8;
const CellPlacement save_beside_toolbar{14, 9, 1, 2, 0, 10, 10, 28, 0};
const CellPlacement save_csv_under_save{15, 9, 1, 2, 0, 10, 10, 4, 0};
// In a narrower window, a column of its own beside the panels: the canvas, the toolbar under
// it, the dpi entry with Save under the toolbar, Save as .csv under Save, and a last row for
// the rest of the height.
const CellPlacement canvas_in_column{0, 0, 1, 4, 0, 0, 0, 0, 0, {}};
const CellPlacement toolbar_in_column{1, 0, 1, 3, 0, 0, 0, 0, 0, toolbar_align};
const int column_dpi_row = 2, column_dpi_column = 1;
const CellPlacement save_in_column{2, 2, 1, 1, 0, 10, 10, 28, 0};
const CellPlacement save_csv_in_column{3, 2, 1, 1, 0, 10, 10, 4, 0};
const int column_spare_row = 4;
// The input panel's last row (empty: the height a fitted plot area beside the panels needs
// beyond them) and the empty row under everything (the rest of the window's height).
const int panel_last_row = 8;
const int spare_row = 18;

}  // namespace

// A Load on its own thread: the job with its copies, the flag that gives it up, and what it
// gave, read by the window's thread once the thread has ended.
struct MainApplication::RunningLoad {
    orvalis::LoadJob job;
    orvalis::CancelFlag cancel;
    std::shared_ptr<const orvalis::LoadResult> result;
    bool failed = false;
    QString error;
    std::function<void()> then;  // after a completed Load
    QThread* thread = nullptr;
};

MainApplication::MainApplication(QMainWindow* parent_) : QObject(parent_), parent(parent_) {
    user_settings =
        std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                    QStringLiteral("Orvalis"), QStringLiteral("Orvalis"));
    install_default_seams();
    apply_window_background(parent);
    parent->setWindowTitle(QStringLiteral("Orvalis"));
    parent->setWindowIcon(program_icon());
    parent->installEventFilter(this);
    // A folder dropped on the window opens as Open File opens it.
    parent->setAcceptDrops(true);
    font_window = window_font();

    build_panels();
    build_menus();
    app = new FullScreenApp(parent);
    build_setting_variables();
    build_entries();
    build_dos_choice();
    build_buttons();
    build_plot_area();
    build_status_line();

    initial_parameters();
    create_empty_plot();
    set_least_size();
}

MainApplication::~MainApplication() {
    // A Load still reading is given up, and its thread ended before the window goes.
    if (running_load_) running_load_->cancel.cancel();
    for (QThread* t : findChildren<QThread*>()) t->wait();
}

void MainApplication::install_default_seams() {
    choose_folder = [this] {
        return QFileDialog::getExistingDirectory(parent, QString(), start_folder(chooser_kind_));
    };
    choose_save_file = [this](const QString& title, const QString& filter, QString* selected) {
        return QFileDialog::getSaveFileName(parent, title, start_folder(chooser_kind_), filter,
                                            selected);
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
    // The controls stand in a scroll area: a window made smaller than they need (Escape, a
    // small screen) scrolls them instead of pushing one over another. Wherever the window has
    // room, the area shows them whole and no scroll bar appears.
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Not a stop of its own for Tab; it follows the focus to the control that has it.
    scroll->setFocusPolicy(Qt::NoFocus);
    central = new QWidget;
    central->setObjectName(QStringLiteral("central"));
    grid = new QGridLayout(central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // The least size of the controls is set by set_least_size, not by the layout itself.
    grid->setSizeConstraint(QLayout::SetNoConstraint);
    central->setMinimumSize(1, 1);
    scroll->setWidget(central);
    parent->setCentralWidget(scroll);
    central->installEventFilter(this);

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

// Five menus with their mnemonics, and the shortcuts of the platform's conventions where one
// exists (Open, Save, Copy, Quit, Help, zoom).
void MainApplication::build_menus() {
    QMenuBar* bar = parent->menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    new_action = file->addAction(QStringLiteral("&New"), this, &MainApplication::clear);
    new_action->setShortcut(standard_key(QKeySequence::New, "Ctrl+N"));
    open_action = file->addAction(QStringLiteral("&Open File"), this, &MainApplication::open_file);
    open_action->setShortcut(standard_key(QKeySequence::Open, "Ctrl+O"));
    recent_menu = file->addMenu(QStringLiteral("Open &Recent"));
    rebuild_recent_menu();
    file->addSeparator();
    exit_action = file->addAction(QStringLiteral("E&xit"), this, &MainApplication::close_program);
    exit_action->setShortcut(standard_key(QKeySequence::Quit, "Ctrl+Q"));

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit_graph_action =
        edit->addAction(QStringLiteral("Edit &Graph"), this, &MainApplication::Edit_graph);
    edit_graph_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    copy_figure_action =
        edit->addAction(QStringLiteral("&Copy Figure"), this, &MainApplication::copy_figure);
    copy_figure_action->setShortcut(standard_key(QKeySequence::Copy, "Ctrl+C"));

    QMenu* kpoints = bar->addMenu(QStringLiteral("&KPOINTS"));
    kpoints_action = kpoints->addAction(QStringLiteral("&Create KPOINTS"), this,
                                        &MainApplication::create_kpoint);
    kpoints_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));

    QMenu* plot_menu = bar->addMenu(QStringLiteral("&Plot"));
    plot_action = plot_menu->addAction(QStringLiteral("&Plot VASP"), this,
                                       &MainApplication::plot_electronic_structure);
    plot_action->setShortcut(standard_key(QKeySequence::Refresh, "F5"));
    plot_menu->addSeparator();
    // The size the figure is shown at (its fit-to-window control is the toolbar's, added to
    // this menu once the toolbar exists).
    enlarge_action = plot_menu->addAction(QStringLiteral("&Enlarge Figure"), this,
                                          [this] { canvas->zoom_in(); });
    enlarge_action->setShortcuts(
        {standard_key(QKeySequence::ZoomIn, "Ctrl++"), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    shrink_action = plot_menu->addAction(QStringLiteral("&Shrink Figure"), this,
                                         [this] { canvas->zoom_out(); });
    shrink_action->setShortcut(standard_key(QKeySequence::ZoomOut, "Ctrl+-"));
    actual_size_action = plot_menu->addAction(QStringLiteral("Figure at &100 dpi"), this,
                                              [this] { canvas->actual_size(); });
    actual_size_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    welcome_action = help->addAction(QStringLiteral("&Welcome"), this, &MainApplication::welcome);
    documentations_action =
        help->addAction(QStringLiteral("&Documentations"), this, &MainApplication::documentary);
    documentations_action->setShortcut(standard_key(QKeySequence::HelpContents, "F1"));
    help->addSeparator();
    about_action = help->addAction(QStringLiteral("&About"), this, &MainApplication::about);
    // Shortcuts work wherever the main window has the focus, also with the menu bar hidden.
    for (QAction* a : {new_action, open_action, exit_action, edit_graph_action, copy_figure_action,
                       kpoints_action, plot_action, enlarge_action, shrink_action,
                       actual_size_action, documentations_action})
        a->setShortcutContext(Qt::WindowShortcut);
}

void MainApplication::rebuild_recent_menu() {
    recent_menu->clear();
    const QStringList folders = recent_folders();
    if (folders.isEmpty()) {
        recent_menu->addAction(QStringLiteral("No folder opened yet"))->setEnabled(false);
        return;
    }
    for (int i = 0; i < folders.size(); ++i) {
        const QString folder = folders[i];
        QString shown = folder;
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* a = recent_menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        a->setData(folder);
        connect(a, &QAction::triggered, this, [this, folder] { open_folder(folder); });
    }
    recent_menu->addSeparator();
    recent_menu->addAction(QStringLiteral("Clear Menu"), this, [this] {
        user_settings->remove(QString::fromLatin1(recent_key));
        rebuild_recent_menu();
    });
}

QStringList MainApplication::recent_folders() const {
    return user_settings->value(QString::fromLatin1(recent_key)).toStringList();
}

QString MainApplication::start_folder(FileKind kind) const {
    const QString folder = user_settings->value(folder_key(kind)).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::currentPath();
}

void MainApplication::remember_folder(FileKind kind, const QString& folder) {
    if (folder.isEmpty()) return;
    user_settings->setValue(folder_key(kind),
                            QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
}

// The status line: what the last Load found and what was written last, and while a Load runs
// longer than about half a second, its progress bar with Cancel.
void MainApplication::build_status_line() {
    QStatusBar* bar = parent->statusBar();
    bar->setSizeGripEnabled(false);
    status_line = new QLabel(bar);
    status_line->setObjectName(QStringLiteral("status_line"));
    status_line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long line is cut at the window's edge (its whole text in the tooltip) instead of
    // widening the window.
    status_line->setMinimumWidth(1);
    status_line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(status_line, 1);
    load_progress_label = new QLabel(bar);
    load_progress = new QProgressBar(bar);
    load_progress->setRange(0, 0);  // busy: a Load does not know how far its reading is
    load_progress->setFixedWidth(160);
    load_progress->setTextVisible(false);
    cancel_load_button = new QPushButton(QStringLiteral("Cancel"), bar);
    cancel_load_button->setToolTip(QStringLiteral("Give up this Load; the last Load stays"));
    connect(cancel_load_button, &QPushButton::clicked, this, &MainApplication::cancel_load);
    bar->addPermanentWidget(load_progress_label);
    bar->addPermanentWidget(load_progress);
    bar->addPermanentWidget(cancel_load_button);
    for (QWidget* w :
         {static_cast<QWidget*>(load_progress_label), static_cast<QWidget*>(load_progress),
          static_cast<QWidget*>(cancel_load_button)})
        w->hide();
    progress_timer_ = new QTimer(this);
    progress_timer_->setSingleShot(true);
    connect(progress_timer_, &QTimer::timeout, this, &MainApplication::show_load_progress);
}

void MainApplication::say(const QString& text) {
    status_line->setText(text);
    status_line->setToolTip(text);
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
    set_dpi = new EntryItem(central, QStringLiteral("dpi"), dpi_row, dpi_column);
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

    // The spin channels drawn, under the DOS caption: alive for a Load of two channels.
    spin_label = new QLabel(QStringLiteral("Spin channels"), central);
    style_ridge_label(spin_label);
    place_in_grid(grid, spin_label, {11, 0, 1, 1, 0, 0, 0, 30, 0, Qt::AlignCenter});
    spin_menu = new QComboBox(central);
    spin_menu->setObjectName(QStringLiteral("spin_menu"));
    spin_menu->addItem(QStringLiteral("both"), int(orvalis::SpinChoice::both));
    spin_menu->addItem(QStringLiteral("up"), int(orvalis::SpinChoice::up));
    spin_menu->addItem(QStringLiteral("down"), int(orvalis::SpinChoice::down));
    spin_menu->setToolTip(
        QStringLiteral("Both: spin up solid, spin down dashed and its DOS mirrored to the left"));
    place_in_grid(grid, spin_menu, {12, 0, 1, 1, 0, 0, 0, 0, 0, Qt::AlignCenter});
}

orvalis::SpinChoice MainApplication::spin_choice() const {
    if (!spin_menu->isEnabled()) return orvalis::SpinChoice::both;
    return static_cast<orvalis::SpinChoice>(spin_menu->currentData().toInt());
}

void MainApplication::build_buttons() {
    auto make_button = [this](const QString& text, const CellPlacement& where,
                              void (MainApplication::*action)(), QLayout** cell = nullptr) {
        auto* b = new QPushButton(text, central);
        b->setFont(font_window);
        QLayout* placed = place_in_grid(grid, b, where);
        if (cell) *cell = placed;
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    load_button = make_button(QStringLiteral("Load"), {15, 0, 1, 1, 0, 10, 10, 20, 0},
                              &MainApplication::load_electronic_properties);
    plot_button = make_button(QStringLiteral("Plot"), {15, 1, 1, 1, 0, 10, 10, 20, 0},
                              &MainApplication::plot_electronic_structure);
    save_figure_button = make_button(QStringLiteral("Save"), save_beside_toolbar,
                                     &MainApplication::save_electronic_structure, &save_cell_);
    save_fig_csv_button = make_button(QStringLiteral("Save as .csv"), save_csv_under_save,
                                      &MainApplication::save_csv_file, &save_csv_cell_);
    // Shortcuts of the buttons; a disabled button ignores its shortcut.
    const std::pair<QPushButton*, QKeySequence> keys[] = {
        {load_button, QKeySequence(Qt::CTRL | Qt::Key_L)},
        {save_figure_button, standard_key(QKeySequence::Save, "Ctrl+S")},
        {save_fig_csv_button, standard_key(QKeySequence::SaveAs, "Ctrl+Shift+S")},
    };
    for (const auto& [button, key] : keys) {
        button->setShortcut(key);
        button->setToolTip(with_shortcut(button->text(), key));
    }
    plot_button->setToolTip(with_shortcut(QStringLiteral("Plot"), plot_action->shortcut()));
    apply_controls();
}

// One canvas and its toolbar, given a new figure at every drawing. The canvas takes the width
// the window has beside the panels, and the height of the figure it shows (all the height
// above the toolbar when the figure is fitted to the window); the figure in it is scaled to
// fit, so nothing is ever covered or cut off.
void MainApplication::build_plot_area() {
    canvas = new FigureCanvas(central);
    plot_widget = canvas;
    canvas_cell_ = place_in_grid(grid, canvas, canvas_beside_panels);
    toolbar = new NavigationToolbar(canvas, central);
    toolbar_cell_ = place_in_grid(grid, toolbar, toolbar_under_canvas);

    // What a figure taller than the controls beside it needs goes to the input panel's last
    // row (the spacer there); for the rest see place_spare_height.
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                  panel_last_row, 0);
    canvas->spare_height = [this] {
        return plot_column_ ? plot_column_->cellRect(column_spare_row, 0).height()
                            : grid->cellRect(spare_row, 3).height();
    };
    // The canvas's width beyond the toolbar and the dpi and Save controls goes to its last
    // column, so those controls sit right after the toolbar.
    grid->setColumnStretch(13, 1);

    // Fit to window is the toolbar's control, offered in the Plot menu too.
    for (QAction* a : parent->menuBar()->actions())
        if (a->menu() && a->text() == QStringLiteral("&Plot"))
            a->menu()->insertAction(enlarge_action, toolbar->fit_action());
    toolbar->fit_action()->setText(QStringLiteral("&Fit Figure to Window"));
    // The toolbar's own save starts where figures went last, as Save does.
    toolbar->start_folder = [this] { return start_folder(FileKind::figure); };
    toolbar->saved = [this](const QString& path) {
        remember_folder(FileKind::figure, QFileInfo(path).absolutePath());
        say(QStringLiteral("Figure as shown written to %1").arg(path));
    };
    // Whoever fills the window with the figure on a large screen wants it so next time too.
    const QString fit_key = QStringLiteral("view/fitToWindow");
    canvas->set_fit_to_window(user_settings->value(fit_key, false).toBool());
    place_spare_height();
    connect(canvas, &FigureCanvas::scale_changed, this, [this, fit_key] {
        place_spare_height();
        if (user_settings->value(fit_key, false).toBool() != canvas->fit_to_window())
            user_settings->setValue(fit_key, canvas->fit_to_window());
    });
}

// Where the window's height beyond the controls goes. Fitted to the window, the plot area takes
// all of it (beside the panels through the empty last row of the input panel, so the controls
// keep their size and order). At a chosen size the plot area is only as tall as the figure it
// shows, so the toolbar and the Save row stay right under the figure, and the rest goes to an
// empty row under everything, which the canvas counts as room to grow into (Ctrl +, fit to
// window).
void MainApplication::place_spare_height() {
    const int fit = canvas->fit_to_window() ? 1 : 0;
    // Set only where it changes, as each setting lays the window out anew; a row past the
    // grid's last is made by setting it.
    const auto stretch = [](QGridLayout* g, int row, int factor) {
        if (row >= g->rowCount() || g->rowStretch(row) != factor) g->setRowStretch(row, factor);
    };
    const int panels = plot_column_ ? 0 : fit;
    stretch(grid, panel_last_row, panels);
    stretch(grid, spare_row, 1 - panels);
    if (plot_column_) {
        stretch(plot_column_, canvas_in_column.row, fit);
        stretch(plot_column_, column_spare_row, 1 - fit);
    }
}

// A window too narrow for the export controls beside the toolbar has the plot area in a column
// of its own beside the panels (see the placements above). The column needs no more width than
// the toolbar and the dpi row, so the figure is scaled down there instead of covering the input
// panel, and the toolbar stays right under it.
void MainApplication::set_plot_column(bool on) {
    if (on == (plot_column_ != nullptr)) return;
    QGridLayout* from = on ? grid : plot_column_;
    for (QLayout* cell : {canvas_cell_, toolbar_cell_, save_cell_, save_csv_cell_})
        remove_from_grid(from, cell);
    if (on) {
        plot_column_ = new QGridLayout;
        plot_column_->setContentsMargins(0, 0, 0, 0);
        plot_column_->setSpacing(0);
        plot_column_->setColumnStretch(3, 1);
        grid->addLayout(plot_column_, 1, 3, spare_row, 11);
    }
    QGridLayout* to = on ? plot_column_ : grid;
    // The buttons are placed anew from their own sizes, not from the inner width given before.
    save_figure_button->setMinimumSize(0, 0);
    save_fig_csv_button->setMinimumSize(0, 0);
    canvas_cell_ = place_in_grid(to, canvas, on ? canvas_in_column : canvas_beside_panels);
    toolbar_cell_ = place_in_grid(to, toolbar, on ? toolbar_in_column : toolbar_under_canvas);
    save_cell_ = place_in_grid(to, save_figure_button, on ? save_in_column : save_beside_toolbar);
    save_csv_cell_ =
        place_in_grid(to, save_fig_csv_button, on ? save_csv_in_column : save_csv_under_save);
    set_dpi->in_grid = on ? plot_column_ : nullptr;
    set_dpi->row = on ? column_dpi_row : dpi_row;
    set_dpi->column = on ? column_dpi_column : dpi_column;
    set_dpi->create_EntryItem(10, 6, 40);
    if (!on) {
        remove_from_grid(grid, plot_column_);  // empty now
        plot_column_ = nullptr;
    }
    place_spare_height();
    set_least_size();
}

// The least size the controls take before the window scrolls them: the layout's own height,
// and with the plot column its own width too. With the plot area beside the panels the
// layout's own width counts more than the controls need (the panels' frames and the cells'
// margins give way first without anything being covered), so there arrange_controls watches
// the width instead.
void MainApplication::set_least_size() {
    grid->invalidate();
    const QSize least = grid->minimumSize();
    central->setMinimumSize(plot_column_ ? least.width() : 1, least.height());
    if (central->isVisible()) grid->setGeometry(central->rect());
}

bool MainApplication::controls_overlap() const {
    const QList<QWidget*> placed = widgets_in_grid(grid);
    for (int i = 0; i < placed.size(); ++i)
        for (int j = i + 1; j < placed.size(); ++j) {
            const QWidget* a = placed[i];
            const QWidget* b = placed[j];
            // The panels' frames are only the ground the controls stand on.
            if (a == input || a == output || b == input || b == output) continue;
            if (a->isHidden() || b->isHidden()) continue;
            if (a->geometry().intersects(b->geometry())) return true;
        }
    return false;
}

void MainApplication::arrange_controls() {
    if (arranging_) return;  // the changes below resize the controls' widget again
    arranging_ = true;
    const int width = central->width();
    // Controls cover each other the more, the narrower the window: the plot area goes back
    // beside the panels only where the window is wider than when they last covered each other
    // there, and is laid out at once to see whether they still do.
    if (plot_column_ && width > widest_overlap_) set_plot_column(false);
    if (!plot_column_) {
        grid->setGeometry(central->rect());
        if (controls_overlap()) {
            widest_overlap_ = std::max(widest_overlap_, width);
            set_plot_column(true);
        }
    }
    arranging_ = false;
}

bool MainApplication::eventFilter(QObject* watched, QEvent* event) {
    if (watched == central && event->type() == QEvent::Resize) arrange_controls();
    if (watched == parent) {
        switch (event->type()) {
            case QEvent::Close:
                // Closing the main window through the window manager ends the program like
                // File > Exit.
                close_program();
                break;
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* e = static_cast<QDragMoveEvent*>(event);
                if (dropped_folder(e->mimeData()).isEmpty()) break;
                e->acceptProposedAction();
                return true;
            }
            case QEvent::Drop: {
                auto* e = static_cast<QDropEvent*>(event);
                const QString folder = dropped_folder(e->mimeData());
                if (folder.isEmpty()) break;
                e->acceptProposedAction();
                // Opened once the drop has ended, so an error box does not stand inside it.
                QTimer::singleShot(0, this, [this, folder] { open_folder(folder); });
                return true;
            }
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void MainApplication::apply_controls() {
    const orvalis::Controls& c = session.controls();
    // One Load at a time: the button comes back when the running one has ended.
    load_button->setEnabled(c.load && !running_load_);
    spin_label->setEnabled(c.spin);
    spin_menu->setEnabled(c.spin);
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

// ---------------------------------------------------------------- File and Edit menus

void MainApplication::clear() {
    // A Load still running belongs to what New leaves behind.
    cancel_load();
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
    chooser_kind_ = FileKind::calculation;
    accept_folder(choose_folder());
}

void MainApplication::open_folder(const QString& folder) {
    clear();
    accept_folder(folder);
}

void MainApplication::accept_folder(const QString& chosen) {
    const auto outcome = session.open_file(chosen.toStdString());
    apply_controls();
    switch (outcome.opened) {
        case orvalis::Session::Opened::cancelled:
            return;
        case orvalis::Session::Opened::refused:
            // A folder of Open Recent that is gone leaves the list.
            if (!QFileInfo(chosen).isDir() && recent_folders().contains(chosen)) {
                QStringList rest = recent_folders();
                rest.removeAll(chosen);
                user_settings->setValue(QString::fromLatin1(recent_key), rest);
                rebuild_recent_menu();
            }
            show_error(QString::fromStdString(outcome.message));
            return;
        case orvalis::Session::Opened::accepted: {
            filename->set_name(QString::fromStdString(session.filename()));
            remove_plot_widget();
            create_empty_plot();
            const QString folder = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
            user_settings->setValue(
                QString::fromLatin1(recent_key),
                to_qt(orvalis::add_recent_folder(to_std(recent_folders()), folder.toStdString())));
            rebuild_recent_menu();
            // The folder chooser starts next time where this folder lies.
            remember_folder(FileKind::calculation, QFileInfo(folder).absolutePath());
            say(QStringLiteral("Opened %1; Load reads its files.").arg(folder));
            return;
        }
    }
}

void MainApplication::close_program() {
    if (closing_) return;
    closing_ = true;
    cancel_load();
    quit_program();
}

void MainApplication::copy_figure() {
    QImage image;
    try {
        image = canvas->figure_image();
    } catch (const std::exception& e) {
        show_core_error(e);
        return;
    }
    if (image.isNull()) {
        say(QStringLiteral("There is no figure to copy."));
        return;
    }
    QGuiApplication::clipboard()->setImage(image);
    say(QStringLiteral("Figure copied to the clipboard as an image of %1 x %2 pixels.")
            .arg(image.width())
            .arg(image.height()));
}

// ---------------------------------------------------------------- Load, Plot and the exports

void MainApplication::load_electronic_properties() { start_load({}); }

void MainApplication::start_load(std::function<void()> then) {
    if (running_load_) return;  // one Load at a time
    auto run = std::make_shared<RunningLoad>();
    run->job = session.load_job(typed_window());
    run->then = std::move(then);
    // The core returns a complete result or throws: on an error (or Cancel) the results of the
    // previous Load stay as they were and Plot keeps its state. The thread touches nothing
    // but `run`, which the window reads only after the thread has ended.
    run->thread = QThread::create([run] {
        try {
            run->result = std::make_shared<const orvalis::LoadResult>(run->job.run(&run->cancel));
        } catch (const orvalis::LoadCancelled&) {
        } catch (const std::exception& e) {
            run->failed = true;
            run->error = QString::fromStdString(e.what());
        } catch (...) {
            run->failed = true;
            run->error = QStringLiteral("The Load failed for a reason the program cannot name.");
        }
    });
    run->thread->setParent(this);
    connect(run->thread, &QThread::finished, this, [this, run] { finish_load(run); });
    running_load_ = run;
    apply_controls();
    progress_timer_->start(progress_delay_ms);
    run->thread->start();
}

void MainApplication::finish_load(const std::shared_ptr<RunningLoad>& run) {
    run->thread->wait();
    run->thread->deleteLater();
    if (running_load_ == run) end_load_progress();
    if (run->cancel.cancelled()) return;  // given up: nothing of it is used
    if (run->failed) {
        show_error(run->error);
        return;
    }
    load_completed(run->result);
    if (run->then) run->then();
}

// No Load runs any more: the progress line goes and the controls follow the session again.
void MainApplication::end_load_progress() {
    running_load_.reset();
    progress_timer_->stop();
    load_progress_label->hide();
    load_progress->hide();
    cancel_load_button->hide();
    apply_controls();
}

void MainApplication::show_load_progress() {
    if (!running_load_) return;
    load_progress_label->setText(
        QStringLiteral("Loading %1 ...")
            .arg(QFileInfo(QString::fromStdString(running_load_->job.folder)).fileName()));
    load_progress_label->show();
    load_progress->show();
    cancel_load_button->show();
}

void MainApplication::cancel_load() {
    if (!running_load_) return;
    running_load_->cancel.cancel();
    // The thread ends at the next step of the Load and its result is dropped; the window goes
    // on at once with the last Load.
    end_load_progress();
    say(QStringLiteral("Load cancelled; the last Load is kept."));
}

bool MainApplication::wait_for_load(int timeout_ms) {
    QElapsedTimer clock;
    clock.start();
    while (running_load_) {
        const auto run = running_load_;
        const qint64 left = timeout_ms - clock.elapsed();
        if (left <= 0 || !run->thread->wait(QDeadlineTimer(left))) return false;
        // The thread has ended; its end is handed to the window's thread as an event.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        QCoreApplication::processEvents();
    }
    return true;
}

void MainApplication::load_completed(std::shared_ptr<const orvalis::LoadResult> result) {
    session.load_completed(std::move(result));
    apply_controls();
    say(QString::fromStdString(orvalis::summary_line(*session.last_load())));
}

void MainApplication::plot_electronic_structure() {
    if (!session.plot()) return;
    apply_controls();
    remove_plot_widget();
    plot();
}

void MainApplication::plot(bool save, QString filename_to_save) {
    // A Load still running: draw when it has completed, with what it found.
    if (running_load_) {
        running_load_->then = [this, save, filename_to_save] { plot(save, filename_to_save); };
        return;
    }
    if (!session.last_load()) return;

    // The histograms were built for the energy entries of the last Load; the entries are
    // compared as texts, so "5.0" in place of "5" also counts as a change. A Load that fails
    // says why and draws nothing: drawing the old data then would pass it off as new.
    if (session.window_changed(typed_window()) &&
        ask_yes_no(QString::fromLatin1(new_range_title), QString::fromLatin1(new_range_text))) {
        start_load([this, save, filename_to_save] { draw(save, filename_to_save); });
        return;
    }
    draw(save, filename_to_save);
}

void MainApplication::draw(bool save, const QString& filename_to_save) {
    if (!session.last_load()) return;
    const orvalis::LoadResult& load = *session.last_load();
    const orvalis::EnergyWindow typed = typed_window();
    try {
        const orvalis::PlotSettings settings = plot_settings();
        orvalis::BandPlotOptions options = orvalis::band_plot_options_from_entries(
            typed.min_energy, typed.max_energy, text_of(ymax), pDOS->get(), pDOS_E_var->get(),
            pDOS_O_var->get());
        options.spin = spin_choice();
        if (save) {
            // Drawn anew at 12 x 8 inches into the file; the plot area keeps its figure.
            const int dpi = orvalis::dpi_from_entry(text_of(set_dpi));
            const std::string written = orvalis::save_band_figure(
                load, settings, options, filename_to_save.toStdString(), dpi);
            say(QStringLiteral("Figure written to %1").arg(QString::fromStdString(written)));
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
    chooser_kind_ = FileKind::figure;
    const QString name =
        choose_save_file(QStringLiteral("Save file"),
                         QString::fromStdString(orvalis::figure::figure_file_filter()) +
                             QStringLiteral(";;All files (*)"),
                         &picked);
    if (name.isEmpty()) return;
    remember_folder(FileKind::figure, QFileInfo(name).absolutePath());
    // A name without a figure extension takes that of the picked file type (".png" when the
    // list was left at "All files").
    plot(true,
         QString::fromStdString(orvalis::figure_file_name(
             name.toStdString(), orvalis::figure::figure_format_of_filter(picked.toStdString()))));
}

void MainApplication::save_csv_file() {
    if (!session.last_load()) return;
    chooser_kind_ = FileKind::csv;
    const QString name = choose_save_file(QStringLiteral("Save file"),
                                          QStringLiteral("CSV (Comma delimited) (*.csv)"), nullptr);
    if (name.isEmpty()) return;
    remember_folder(FileKind::csv, QFileInfo(name).absolutePath());
    // NAME_DOS.csv, then NAME_Band.csv (the _up and _down pairs of a spin-polarised run), each
    // written whole under a temporary name and renamed; the numbers and species names are those
    // kept with the last Load, the k-axis and DOS as the plot settings choose, as orvalis-cli
    // csv writes them.
    try {
        const orvalis::PlotSettings settings = plot_settings();
        const std::vector<std::string> written =
            orvalis::save_csv_files(session.last_load(), orvalis::view_options(settings),
                                    spin_choice(), name.toStdString());
        QStringList names;
        for (const auto& w : written) names << QFileInfo(QString::fromStdString(w)).fileName();
        say(QStringLiteral("Written to %1: %2")
                .arg(QFileInfo(name).absolutePath(), names.join(QStringLiteral(", "))));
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
    // The folder chooser and the error box go through the main window's seams; the chooser
    // starts where KPOINTS files were written last.
    dialog->choose_folder = [this] {
        chooser_kind_ = FileKind::kpoints;
        return choose_folder();
    };
    dialog->show_error = [this](const QString& text) { show_error(text); };
    dialog->written = [this](const QString& folder, long long kpoints) {
        remember_folder(FileKind::kpoints, folder);
        say(QStringLiteral("KPOINTS and POINTS.json written to %1: %2 k-points")
                .arg(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
                .arg(kpoints));
    };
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
