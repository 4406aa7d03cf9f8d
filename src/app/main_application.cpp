#include "app/main_application.hpp"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include "analysis/csv_export.hpp"
#include "app/edit_graph_dialog.hpp"
#include "app/export_runner.hpp"
#include "app/figure_canvas.hpp"
#include "app/full_screen_app.hpp"
#include "app/help.hpp"
#include "app/kpoints_dialog.hpp"
#include "app/load_runner.hpp"
#include "app/main_controls.hpp"
#include "app/main_menus.hpp"
#include "app/plot_setting_variables.hpp"
#include "app/window_style.hpp"
#include "bandplot/band_plot.hpp"
#include "bandplot/empty_plot.hpp"
#include "bandplot/figure_export.hpp"
#include "common/number_parse.hpp"
#include "figure/figure_formats.hpp"
#include "session/load_summary.hpp"
#include "session/plot_choices.hpp"
#include "session/working_directory.hpp"

namespace {

const char* const new_range_title = "New energy range!";
const char* const new_range_text =
    "You have changed minimum energy, maximum energy, or the resolution. You need to load first "
    "the new data. Do you want to load the data?";

// The folder a drag carries: one local folder, else "".
QString dropped_folder(const QMimeData* mime) {
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1) return {};
    const QUrl url = mime->urls().front();
    if (!url.isLocalFile()) return {};
    const QString path = url.toLocalFile();
    return QFileInfo(path).isDir() ? QDir::cleanPath(path) : QString();
}

}  // namespace

MainApplication::MainApplication(QMainWindow* parent) : QObject(parent), window_(parent) {
    configuration_ = new UserConfiguration(this);
    install_default_prompts();
    apply_window_background(window_);
    window_->setWindowTitle(QStringLiteral("Orvalis"));
    window_->setWindowIcon(program_icon());
    window_->installEventFilter(this);
    // A folder dropped on the window opens as Open File opens it.
    window_->setAcceptDrops(true);

    menus_ = new MainMenus(window_, this, configuration_);
    app_ = new FullScreenApp(window_);
    app_->setObjectName(QStringLiteral("app"));
    settings_ = new PlotSettingVariables(this);
    controls_ =
        new MainControls(window_, configuration_->fit_to_window(), menus_->plot_shortcut(), this);
    connect(controls_, &MainControls::load_clicked, this,
            &MainApplication::load_electronic_properties);
    connect(controls_, &MainControls::plot_clicked, this,
            &MainApplication::plot_electronic_structure);
    connect(controls_, &MainControls::save_clicked, this,
            &MainApplication::save_electronic_structure);
    connect(controls_, &MainControls::save_csv_clicked, this, &MainApplication::save_csv_file);
    connect(controls_, &MainControls::projections_clicked, this,
            &MainApplication::choose_projections);

    // Fit to window is the toolbar's control, offered in the Plot menu too.
    NavigationToolbar* toolbar = controls_->toolbar();
    menus_->add_fit_action(toolbar->fit_action());
    // The toolbar's own save starts where figures went last, as Save does.
    toolbar->start_folder = [this] { return configuration_->start_folder(FileKind::figure); };
    toolbar->saved = [this](const QString& path) {
        configuration_->remember_folder(FileKind::figure, QFileInfo(path).absolutePath());
        say(QStringLiteral("Figure as shown written to %1").arg(path));
    };
    // Whoever fills the window with the figure on a large screen wants it so next time too.
    FigureCanvas* canvas = controls_->canvas();
    connect(canvas, &FigureCanvas::scale_changed, this, [this, canvas] {
        if (configuration_->fit_to_window() != canvas->fit_to_window())
            configuration_->set_fit_to_window(canvas->fit_to_window());
    });

    build_status_line();
    loader_ = new LoadRunner(window_->statusBar(), this);
    connect(loader_, &LoadRunner::running_changed, this, &MainApplication::apply_controls);
    connect(loader_, &LoadRunner::completed, this, &MainApplication::load_completed);
    connect(loader_, &LoadRunner::failed, this,
            [this](const QString& message) { prompts_.show_error(message); });
    connect(loader_, &LoadRunner::cancelled, this,
            [this] { say(QStringLiteral("Load cancelled; the last Load is kept.")); });
    exporter_ = new ExportRunner(window_->statusBar(), this);
    connect(exporter_, &ExportRunner::running_changed, this, &MainApplication::apply_controls);
    connect(exporter_, &ExportRunner::written, this,
            [this](const QString& name) { say(QStringLiteral("Figure written to %1").arg(name)); });
    connect(exporter_, &ExportRunner::failed, this,
            [this](const QString& message) { prompts_.show_error(message); });
    connect(exporter_, &ExportRunner::cancelled, this, [this](const QString& name) {
        say(QStringLiteral("Saving cancelled; %1 was not written.").arg(name));
    });

    initial_parameters();
    create_empty_plot();
    controls_->set_least_size();
}

MainApplication::~MainApplication() = default;

EditGraphDialog* MainApplication::Top() const { return Top_; }

KpointsDialog* MainApplication::kpoints_window() const { return kpoints_window_; }

void MainApplication::install_default_prompts() {
    prompts_.choose_folder = [this] {
        return QFileDialog::getExistingDirectory(window_, QString(),
                                                 configuration_->start_folder(chooser_kind_));
    };
    prompts_.choose_save_file = [this](const QString& title, const QString& filter,
                                       QString* selected) {
        return QFileDialog::getSaveFileName(
            window_, title, configuration_->start_folder(chooser_kind_), filter, selected);
    };
    prompts_.show_error = [this](const QString& text) {
        QMessageBox::critical(window_, QString(), text);
    };
    prompts_.ask_yes_no = [this](const QString& title, const QString& text) {
        return QMessageBox::question(window_, title, text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    prompts_.ask_ok_cancel = [this](const QString& title, const QString& text) {
        return QMessageBox::question(window_, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                                     QMessageBox::Ok) == QMessageBox::Ok;
    };
    prompts_.choose_colour = [this](const QColor& initial) -> std::optional<QColor> {
        QWidget* owner = Top_ ? static_cast<QWidget*>(Top_.data()) : window_;
        const QColor c = QColorDialog::getColor(initial, owner);
        if (!c.isValid()) return std::nullopt;
        return c;
    };
    prompts_.ask_text = [this](const QString& title, const QString& question,
                               const QString& offered) -> std::optional<QString> {
        bool ok = false;
        const QString text =
            QInputDialog::getText(window_, title, question, QLineEdit::Normal, offered, &ok);
        if (!ok) return std::nullopt;
        return text;
    };
    prompts_.quit_program = [this] {
        window_->close();
        QCoreApplication::quit();
    };
}

// The status line: what the last Load found and what was written last; the Load's progress
// stands at its right (LoadRunner).
void MainApplication::build_status_line() {
    QStatusBar* bar = window_->statusBar();
    bar->setSizeGripEnabled(false);
    status_line_ = new QLabel(bar);
    status_line_->setObjectName(QStringLiteral("status_line"));
    status_line_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long line is cut at the window's edge (its whole text in the tooltip) instead of
    // widening the window.
    status_line_->setMinimumWidth(1);
    status_line_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(status_line_, 1);
}

void MainApplication::say(const QString& text) {
    status_line_->setText(text);
    status_line_->setToolTip(text);
}

bool MainApplication::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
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
    controls_->apply(session_.controls(), loader_->running(), exporter_->running());
}

orvalis::EnergyTexts MainApplication::typed_window() const {
    const auto [min_energy, max_energy, resolution] = controls_->energy_texts();
    return {min_energy, max_energy, resolution};
}

orvalis::PlotRequest MainApplication::plot_request() const {
    orvalis::PlotRequest r;
    r.window = typed_window();
    r.dpi = controls_->set_dpi_text();
    r.max_dos = controls_->ymax_text();
    switch (controls_->dos_choice()) {
        case DosPanelChoice::elemental:
            r.dos = orvalis::word_of(orvalis::DosChoice::elemental);
            break;
        case DosPanelChoice::orbital:
            r.dos = orvalis::word_of(orvalis::DosChoice::orbital);
            break;
        case DosPanelChoice::total:
        case DosPanelChoice::projections:
            // Projection groups draw their own curves beside the total.
            r.dos = orvalis::word_of(orvalis::DosChoice::total);
            break;
    }
    // The two checkboxes are exclusive.
    r.bands = controls_->elemental_on_bands() ? "elemental"
              : controls_->orbital_on_bands() ? "orbital"
                                              : "plain";
    r.spin = orvalis::word_of(controls_->spin_choice());
    return r;
}

// ---------------------------------------------------------------- plot settings, empty plot

void MainApplication::initial_parameters() {
    const orvalis::StoredSettings stored = orvalis::working_directory_settings();
    settings_->apply(stored);
    // A faulty defaults file is reported once, not again at every File > New.
    if (!stored.problem.empty()) {
        const QString problem = QString::fromStdString(stored.problem);
        if (problem != last_defaults_problem_) {
            last_defaults_problem_ = problem;
            // Shown once the event loop runs, so at start the box stands over the window.
            QTimer::singleShot(0, this, [this, problem] { prompts_.show_error(problem); });
        }
    } else {
        last_defaults_problem_.clear();
    }

    controls_->reset_entries();
    controls_->untick_elemental_on_bands();
    session_.disable_projections();
    apply_controls();
}

bool MainApplication::default_() {
    // Every value is read before the file is opened, so a wrong entry leaves the file as it was.
    orvalis::PlotSettings settings;
    try {
        settings = settings_->plot_settings();
    } catch (const std::exception& e) {
        prompts_.show_error(QStringLiteral("The defaults were not saved. ") +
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

void MainApplication::remove_plot_widget() { fig_.reset(); }

void MainApplication::create_empty_plot() {
    FigureCanvas* canvas = controls_->canvas();
    try {
        const orvalis::PlotSettings settings = settings_->plot_settings();
        const std::array<std::string, 3> typed = controls_->energy_texts();
        const double lo = orvalis::require_real(typed[0], "min. Energy / eV");
        const double hi = orvalis::require_real(typed[1], "max. Energy / eV");
        fig_ = orvalis::create_empty_plot_figure(settings, lo, hi);
        canvas->set_figure(fig_);
    } catch (const std::exception& e) {
        fig_.reset();
        canvas->show_message(QStringLiteral("The empty plot cannot be drawn: ") +
                             QString::fromStdString(e.what()) + QStringLiteral("."));
    }
}

// ---------------------------------------------------------------- File and Edit menus

void MainApplication::reset_view() {
    // A Load still running belongs to what New leaves behind.
    loader_->cancel();
    initial_parameters();
    remove_plot_widget();
    create_empty_plot();
    controls_->untick_both_on_bands();
}

void MainApplication::clear() {
    reset_view();
    session_.clear();
    apply_controls();
    // The figure is blank, but the last Load is still what Plot VASP draws and the two Saves
    // write: the status line says whose it is, so nothing on screen contradicts it.
    if (session_.last_load())
        say(QStringLiteral("New: entries, settings and figure start again. Plot VASP, Save and "
                           "Save as .csv still use the last Load (%1); Open File starts "
                           "another.")
                .arg(QString::fromStdString(session_.loaded_filename())));
    else
        say(QStringLiteral("New: entries, settings and figure start again."));
}

void MainApplication::open_file() {
    chooser_kind_ = FileKind::calculation;
    accept_folder(prompts_.choose_folder());
}

void MainApplication::open_folder(const QString& folder) { accept_folder(folder); }

void MainApplication::open_dos_folder() {
    if (session_.filename().empty()) {
        prompts_.show_error(QStringLiteral(
            "Open File first: the DOS folder goes with the folder of the band run."));
        return;
    }
    chooser_kind_ = FileKind::calculation;
    const QString chosen = prompts_.choose_folder();
    if (chosen.isEmpty()) return;
    if (!QFileInfo(chosen).isDir()) {
        prompts_.show_error(QStringLiteral("%1 is not a folder.").arg(chosen));
        return;
    }
    dos_folder_ = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
    say(QStringLiteral("DOS run from %1; Load reads it.").arg(dos_folder_));
}

void MainApplication::set_zero_at_fermi_energy(bool on) {
    zero_at_fermi_energy_ = on;
    say(on ? QStringLiteral("Zero of energy: the Fermi energy of the DOS run, from the next Load.")
           : QStringLiteral("Zero of energy: the valence-band maximum, from the next Load."));
}

void MainApplication::accept_folder(const QString& chosen) {
    // The folder is checked before anything of the window changes: a refused or cancelled Open
    // File leaves the last Load, its figure, the controls and Filename as they were.
    const auto outcome = session_.open_file(chosen.toStdString());
    switch (outcome.opened) {
        case orvalis::Session::Opened::cancelled:
            return;
        case orvalis::Session::Opened::refused:
            // A folder of Open Recent that is gone leaves the list.
            if (!QFileInfo(chosen).isDir()) configuration_->forget_recent_folder(chosen);
            prompts_.show_error(QString::fromStdString(outcome.message));
            return;
        case orvalis::Session::Opened::accepted: {
            // The session ran its New; the window's follows. A DOS folder chosen for the last
            // band run does not go with this one.
            dos_folder_.clear();
            reset_view();
            apply_controls();
            controls_->show_filename(QString::fromStdString(session_.filename()));
            const QString folder = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
            configuration_->add_recent_folder(folder);
            // The folder chooser starts next time where this folder lies.
            configuration_->remember_folder(FileKind::calculation,
                                            QFileInfo(folder).absolutePath());
            say(QStringLiteral("Opened %1; Load reads its files.").arg(folder));
            return;
        }
    }
}

void MainApplication::close_program() {
    if (closing_) return;
    closing_ = true;
    loader_->cancel();
    exporter_->cancel();
    prompts_.quit_program();
}

void MainApplication::copy_figure() {
    QImage image;
    try {
        image = controls_->canvas()->figure_image();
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

void MainApplication::Edit_graph() {
    auto* dialog = new EditGraphDialog(
        window_, *settings_, prompts_, [this] { redraw_after_edit(); }, [this] { default_(); });
    // Closed (Save/Close, the window's X, Escape): no dialog is open any more.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        if (Top_ == dialog) Top_ = nullptr;
    });
    Top_ = dialog;
    dialog->show();
}

void MainApplication::redraw_after_edit() {
    remove_plot_widget();
    if (controls_->plot_enabled())
        plot();
    else
        create_empty_plot();
}

// ---------------------------------------------------------------- Load, Plot and the exports

void MainApplication::load_electronic_properties() { start_load({}); }

void MainApplication::start_load(std::function<void()> then) {
    if (loader_->running()) return;  // one Load at a time
    orvalis::LoadJob job = session_.load_job(typed_window());
    // The full projections only for the projection groups: they take as much memory again.
    job.projections = controls_->dos_choice() == DosPanelChoice::projections;
    job.dos_folder = dos_folder_.toStdString();
    job.zero = zero_at_fermi_energy_ ? "efermi" : "vbm";
    loader_->start(std::move(job), std::move(then));
}

void MainApplication::choose_projections(DosPanelChoice before) {
    const std::optional<QString> answer = prompts_.ask_text(
        QStringLiteral("Projections"),
        QStringLiteral("Projection groups, separated by commas (e.g. Mo.d,S.p or #1,#2-4.p):"),
        settings_->figure_options().project->get());
    const QString text = answer ? answer->trimmed() : QString();
    if (text.isEmpty()) {
        controls_->set_dos_choice(before);
        return;
    }
    if (session_.last_load()) {
        try {
            orvalis::projection_groups_of(*session_.last_load(), text.toStdString());
        } catch (const std::exception& e) {
            show_core_error(e);
            controls_->set_dos_choice(before);
            return;
        }
    }
    settings_->figure_options().project->set(text);
}

orvalis::ProjectionGroups MainApplication::chosen_groups(
    const orvalis::LoadResult& load, const orvalis::PlotSettings& settings) const {
    if (controls_->dos_choice() != DosPanelChoice::projections) return {};
    return orvalis::projection_groups_of(load, settings.project);
}

void MainApplication::load_completed(std::shared_ptr<const orvalis::LoadResult> result) {
    session_.load_completed(std::move(result));
    apply_controls();
    say(QString::fromStdString(orvalis::summary_line(*session_.last_load())));
}

void MainApplication::plot_electronic_structure() {
    if (!session_.plot()) return;
    apply_controls();
    remove_plot_widget();
    plot();
}

void MainApplication::plot(bool save, QString filename_to_save) {
    // A Load still running: draw when it has completed, with what it found.
    if (loader_->running()) {
        loader_->then_after_running(
            [this, save, filename_to_save] { plot(save, filename_to_save); });
        return;
    }
    if (!session_.last_load()) return;

    // The histograms were built for the energy entries of the last Load; the entries are
    // compared as texts, so "5.0" in place of "5" also counts as a change. A Load that fails
    // says why and draws nothing: drawing the old data then would pass it off as new.
    if (session_.window_changed(typed_window()) &&
        prompts_.ask_yes_no(QString::fromLatin1(new_range_title),
                            QString::fromLatin1(new_range_text))) {
        start_load([this, save, filename_to_save] { draw(save, filename_to_save); });
        return;
    }
    draw(save, filename_to_save);
}

void MainApplication::draw(bool save, const QString& filename_to_save) {
    if (!session_.last_load()) return;
    // Projection groups need the full projections, which a Load keeps only when asked.
    if (controls_->dos_choice() == DosPanelChoice::projections &&
        session_.last_load()->DOS.projections.empty()) {
        start_load([this, save, filename_to_save] { draw(save, filename_to_save); });
        return;
    }
    const orvalis::LoadResult& load = *session_.last_load();
    FigureCanvas* canvas = controls_->canvas();
    try {
        // The settings of Edit Graph, then the request read as orvalis-cli reads its own.
        const orvalis::PlotRequest request = plot_request();
        const orvalis::PlotSettings settings =
            orvalis::settings_for(settings_->plot_settings(), request);
        orvalis::BandPlotOptions options = orvalis::plot_options_for(request);
        options.groups = chosen_groups(load, settings);
        if (save) {
            // Drawn anew at 12 x 8 inches into the file, on the exporter's thread (a 2400 dpi
            // PNG takes seconds); the plot area keeps its figure.
            const int dpi = orvalis::dpi_from_entry(request.dpi);
            if (exporter_->running()) {
                say(QStringLiteral("A figure is being saved; Save again when it is written."));
                return;
            }
            exporter_->start(orvalis::build_band_plot(load, settings, options).fig,
                             filename_to_save, dpi);
            return;
        }
        fig_ = orvalis::build_band_plot(load, settings, options).fig;
        canvas->set_figure(fig_);
    } catch (const std::exception& e) {
        show_core_error(e);
        if (!save) {
            fig_.reset();
            canvas->show_message(QStringLiteral("The plot cannot be drawn: ") +
                                 QString::fromStdString(e.what()) + QStringLiteral("."));
        }
    }
}

void MainApplication::save_electronic_structure() {
    if (!session_.last_load()) return;
    // A dpi that cannot be used is said at once, before a name is asked for.
    try {
        orvalis::dpi_from_entry(controls_->set_dpi_text());
    } catch (const std::exception& e) {
        show_core_error(e);
        return;
    }
    QString picked;
    chooser_kind_ = FileKind::figure;
    const QString name =
        prompts_.choose_save_file(QStringLiteral("Save file"),
                                  QString::fromStdString(orvalis::figure::figure_file_filter()) +
                                      QStringLiteral(";;All files (*)"),
                                  &picked);
    if (name.isEmpty()) return;
    configuration_->remember_folder(FileKind::figure, QFileInfo(name).absolutePath());
    // A name without a figure extension takes that of the picked file type (".png" when the
    // list was left at "All files").
    plot(true,
         QString::fromStdString(orvalis::figure_file_name(
             name.toStdString(), orvalis::figure::figure_format_of_filter(picked.toStdString()))));
}

void MainApplication::save_csv_file() {
    if (!session_.last_load()) return;
    chooser_kind_ = FileKind::csv;
    const QString name = prompts_.choose_save_file(
        QStringLiteral("Save file"), QStringLiteral("CSV (Comma delimited) (*.csv)"), nullptr);
    if (name.isEmpty()) return;
    configuration_->remember_folder(FileKind::csv, QFileInfo(name).absolutePath());
    // NAME_DOS.csv, then NAME_Band.csv (the _up and _down pairs of a spin-polarised run), each
    // written whole under a temporary name and renamed; the numbers and species names are those
    // kept with the last Load, the k-axis and DOS as the plot settings choose, as orvalis-cli
    // csv writes them.
    try {
        const orvalis::PlotSettings settings = settings_->plot_settings();
        orvalis::ViewOptions view = orvalis::view_options(settings);
        view.groups = chosen_groups(*session_.last_load(), settings);
        const std::vector<std::string> written = orvalis::save_csv_files(
            session_.last_load(), view, controls_->spin_choice(), name.toStdString());
        QStringList names;
        for (const auto& w : written) names << QFileInfo(QString::fromStdString(w)).fileName();
        say(QStringLiteral("Written to %1: %2")
                .arg(QFileInfo(name).absolutePath(), names.join(QStringLiteral(", "))));
    } catch (const std::exception& e) {
        show_core_error(e);
    }
}

void MainApplication::show_core_error(const std::exception& e) {
    prompts_.show_error(QString::fromStdString(e.what()));
}

// ---------------------------------------------------------------- KPOINTS and Help menus

void MainApplication::create_kpoint() {
    // The dialog is modal; should it still be open, bring it to the front instead of a second.
    if (kpoints_window_) {
        kpoints_window_->raise();
        kpoints_window_->activateWindow();
        return;
    }
    auto* dialog = new KpointsDialog(window_);
    // The folder chooser and the error box go through the main window's prompts; the chooser
    // starts where KPOINTS files were written last.
    dialog->choose_folder = [this] {
        chooser_kind_ = FileKind::kpoints;
        return prompts_.choose_folder();
    };
    dialog->show_error = [this](const QString& text) { prompts_.show_error(text); };
    dialog->written = [this](const QString& folder, long long kpoints) {
        configuration_->remember_folder(FileKind::kpoints, folder);
        say(QStringLiteral("KPOINTS and POINTS.json written to %1: %2 k-points")
                .arg(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
                .arg(kpoints));
    };
    kpoints_window_ = dialog;
    dialog->create_kpoint();
}

void MainApplication::welcome() { (new Help(window_))->welcome(); }

void MainApplication::documentary() { (new Help(window_))->documentary(); }

void MainApplication::about() {
    auto* h = new Help(window_);
    h->screen_help->resize(700, 450);
    h->about();
}
