// The main window on screens of every common size, and the habits a researcher brings to it:
// the figure scaled to the plot area, what a Load found in the status line, the spin choice,
// Open Recent, a dropped folder, Copy Figure, the Load on its own thread with Cancel, window
// titles, and the figure options of Edit Graph.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "app/figure_canvas.hpp"
#include "app/main_application.hpp"
#include "figure/figure.hpp"
#include "main_window_harness.hpp"
#include "session/load_summary.hpp"
#include "session/plot_choices.hpp"

namespace {

using Harness = orvalis::test::MainWindowHarness;

const QString example = QStringLiteral(ORVALIS_SOURCE_DIR "/examples/model-CsCl");
const QString spin_procar = QStringLiteral(ORVALIS_REALDATA "/spin-polarised/PROCAR");

QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write_file(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// A calculation folder of a spin-polarised run: the real ISPIN = 2 PROCAR as both PROCAR files,
// with a structure and a path of its 8 k-points.
QString spin_folder(const QTemporaryDir& tmp) {
    const QString dir = tmp.filePath("spin");
    QDir().mkpath(dir);
    QFile::copy(spin_procar, dir + "/PROCAR_band");
    QFile::copy(spin_procar, dir + "/PROCAR_DOS");
    write_file(dir + "/CONTCAR", "x\n1\n1 0 0\n0 1 0\n0 0 1\nA B\n20 5\n");
    write_file(dir + "/POINTS.json", "[8]");
    QByteArray k = "t\n8\nReciprocal\n0 0 0 1 \\Gamma\n";
    for (int i = 0; i < 6; ++i) k += "0 0 0 1\n";
    write_file(dir + "/KPOINTS", k + "0 0 0 1 X\n\n");
    return dir;
}

// The controls of the main window a user reaches, each with its name for messages.
QList<QPair<QWidget*, QString>> controls(const Harness& h) {
    QList<QPair<QWidget*, QString>> out;
    for (const char* name : {"filename", "minE", "maxE", "Eres", "ymax", "set_dpi"}) {
        const EntryItem* e = h.find<EntryItem>(name);
        out.append({e->entry, e->name + " entry"});
        out.append({e->label, e->name + " label"});
    }
    QList<QWidget*> rest;
    for (const char* name :
         {"label_input", "label_pDOS", "DOS_label", "TotalDOS", "partialDOS", "orbitalDOS",
          "spin_label", "spin_menu", "pDOS_E", "pDOS_O", "load_button", "plot_button",
          "save_figure_button", "save_fig_csv_button", "toolbar", "canvas"})
        rest << h.find<QWidget>(name);
    for (QWidget* w : rest) {
        QString name = w->metaObject()->className();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) name = b->text();
        if (auto* l = qobject_cast<QLabel*>(w)) name = l->text();
        out.append({w, name});
    }
    return out;
}

QRect in_window(QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

}  // namespace

class TestHabits : public QObject {
    Q_OBJECT
    std::unique_ptr<orvalis::test::EmptyWorkingDirectory> work_;

  private slots:
    void init() { work_ = std::make_unique<orvalis::test::EmptyWorkingDirectory>(); }

    // From a small laptop to a 4K screen: every control inside the window, none covering
    // another, every toolbar button and the coordinates shown (nothing folded into "»"), and
    // the figure at 100 dpi where the plot area has room, scaled down where it has not.
    void layoutFitsTheScreen_data() {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1280 x 720") << QSize(1280, 720);
        QTest::newRow("1366 x 768") << QSize(1366, 768);
        QTest::newRow("1600 x 1000") << QSize(1600, 1000);
        QTest::newRow("1920 x 1080") << QSize(1920, 1080);
        QTest::newRow("3840 x 2160") << QSize(3840, 2160);
    }
    void layoutFitsTheScreen() {
        QFETCH(QSize, screen);
        Harness h;
        FigureCanvas* canvas = h.canvas();
        NavigationToolbar* toolbar = h.find<NavigationToolbar>("toolbar");
        h.window.resize(screen - QSize(3, 3));
        h.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QCOMPARE(h.window.size(), screen - QSize(3, 3));

        const auto list = controls(h);
        const QRect window_rect = h.window.rect();
        for (const auto& [w, name] : list) {
            QVERIFY2(w->isVisible(), qPrintable(name));
            QVERIFY2(window_rect.contains(in_window(w)), qPrintable(name + " lies outside"));
        }
        for (int i = 0; i < list.size(); ++i)
            for (int j = i + 1; j < list.size(); ++j)
                QVERIFY2(!in_window(list[i].first).intersects(in_window(list[j].first)),
                         qPrintable(list[i].second + " covers " + list[j].second));

        // The toolbar: no overflow button, every action and the readouts shown.
        for (QToolButton* b : toolbar->findChildren<QToolButton*>())
            if (b->objectName() == QLatin1String("qt_toolbar_ext_button"))
                QVERIFY2(!b->isVisible(), "toolbar actions folded into the overflow menu");
        for (QAction* a : toolbar->actions())
            if (!a->isSeparator() && toolbar->widgetForAction(a))
                QVERIFY2(toolbar->widgetForAction(a)->isVisible(), qPrintable(a->text()));
        auto* coordinates = toolbar->findChild<QLabel*>(QStringLiteral("coordinates"));
        QVERIFY(coordinates && coordinates->isVisible());
        QVERIFY(window_rect.contains(in_window(coordinates)));
        QVERIFY(coordinates->width() >= coordinates->fontMetrics().horizontalAdvance(
                                            QString::fromUtf8("x=0.523  y=\u22124.25")));

        // The figure: 100 dpi where there is room, otherwise as large as fits; never cut off.
        const auto fig = canvas->figure();
        QVERIFY(fig);
        const QSizeF shown = QSizeF(fig->pixel_width(), fig->pixel_height()) * canvas->scale();
        QVERIFY(shown.width() <= canvas->width() + 0.5 && shown.height() <= canvas->height() + 0.5);
        const bool room = canvas->width() >= 850 && canvas->height() >= 500;
        if (screen.width() >= 1600) QVERIFY(room);
        QCOMPARE(canvas->scale(), room ? 1.0 : canvas->fit_scale());
        QVERIFY(canvas->scale() > 0.8);  // a scaled figure stays readable
        // The toolbar stands right under the figure as shown (its row a few pixels taller),
        // however much height the window has to spare.
        const auto gap_under_figure = [&] {
            QCoreApplication::processEvents();  // the window lays itself out anew
            const double shown_height = fig->pixel_height() * canvas->scale();
            return in_window(toolbar).top() - (in_window(canvas).top() + shown_height);
        };
        QVERIFY2(gap_under_figure() > -0.5 && gap_under_figure() < 6,
                 qPrintable(QString::number(gap_under_figure())));
        // Fit to window fills the plot area, keeping the aspect; Ctrl 0 goes back to 100 dpi.
        toolbar->fit_action()->trigger();
        QCOMPARE(canvas->scale(), canvas->fit_scale());
        QVERIFY(std::abs(shown.width() / shown.height() - 850.0 / 500.0) < 1e-9);
        if (screen.width() >= 1920) QVERIFY(canvas->scale() > 1.2);
        QCoreApplication::processEvents();
        const QSizeF fitted = QSizeF(fig->pixel_width(), fig->pixel_height()) * canvas->scale();
        QVERIFY(fitted.width() <= canvas->width() + 0.5 &&
                fitted.height() <= canvas->height() + 0.5);
        h.find<QAction>("actual_size_action")->trigger();
        QCOMPARE(canvas->scale(), room ? 1.0 : canvas->fit_scale());
        QVERIFY(!toolbar->fit_action()->isChecked());
        QVERIFY(gap_under_figure() > -0.5 && gap_under_figure() < 6);
    }

    // A window narrower than the controls beside the plot area: nothing covers anything, the
    // figure is scaled down beside the panels, the toolbar stays right under it, and what the
    // window has no room for is reached by scrolling. Made wide again, the window is laid out
    // as it was.
    void narrowWindowCoversNothing_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("1024 x 768") << QSize(1024, 768) << false;
        QTest::newRow("1000 x 700") << QSize(1000, 700) << false;
        QTest::newRow("800 x 600") << QSize(800, 600) << true;
        QTest::newRow("400 x 200 (Escape)") << QSize(400, 200) << true;
    }
    void narrowWindowCoversNothing() {
        QFETCH(QSize, size);
        QFETCH(bool, scrolls);
        Harness h;
        MainApplication& m = *h.m;
        FigureCanvas* canvas = h.canvas();
        NavigationToolbar* toolbar = h.find<NavigationToolbar>("toolbar");
        h.window.resize(1600, 1000);
        h.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.open(example);
        h.load();
        m.plot_electronic_structure();
        QCoreApplication::processEvents();
        const auto list = controls(h);
        QList<QRect> wide;
        for (const auto& [w, name] : list) wide << in_window(w);

        h.window.resize(size);
        QCoreApplication::processEvents();
        for (int i = 0; i < list.size(); ++i)
            for (int j = i + 1; j < list.size(); ++j)
                QVERIFY2(!in_window(list[i].first).intersects(in_window(list[j].first)),
                         qPrintable(list[i].second + " covers " + list[j].second));
        QVERIFY(!in_window(canvas).intersects(in_window(h.find<QFrame>("input"))));
        QVERIFY(!in_window(canvas).intersects(in_window(h.find<QFrame>("output"))));
        // Every control can be scrolled into view, whole where the view is large enough.
        auto* scroll = qobject_cast<QScrollArea*>(h.window.centralWidget());
        QVERIFY(scroll);
        QCOMPARE(scroll->horizontalScrollBar()->isVisible(), scrolls);
        for (const auto& [w, name] : list) {
            QVERIFY2(w->isVisible(), qPrintable(name));
            const QRect at(w->mapTo(h.find<QWidget>("central"), QPoint(0, 0)), w->size());
            scroll->ensureVisible(at.center().x(), at.center().y(), at.width() / 2 + 1,
                                  at.height() / 2 + 1);
            QVERIFY2(h.find<QWidget>("central")->rect().contains(at), qPrintable(name));
            const QRect view = scroll->viewport()->rect();
            const QRect shown(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
            if (at.width() <= view.width() && at.height() <= view.height())
                QVERIFY2(view.contains(shown), qPrintable(name));
        }
        // The whole figure in the plot area, the toolbar right under it.
        const auto fig = canvas->figure();
        QVERIFY(fig);
        const double shown_height = fig->pixel_height() * canvas->scale();
        QVERIFY(fig->pixel_width() * canvas->scale() <= canvas->width() + 0.5);
        QVERIFY(shown_height <= canvas->height() + 0.5);
        const double gap = in_window(toolbar).top() - (in_window(canvas).top() + shown_height);
        QVERIFY2(gap > -0.5 && gap < 6, qPrintable(QString::number(gap)));

        h.window.resize(1600, 1000);
        QCoreApplication::processEvents();
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        for (int i = 0; i < list.size(); ++i)
            QVERIFY2(in_window(list[i].first) == wide[i], qPrintable(list[i].second));
    }

    // Enlarge and Shrink step the shown size and the plot area with it; enlarging stops at
    // the room the window has (and then follows it), and what is saved keeps the figure's own
    // size.
    void zoomStepsKeepTheSavedSize() {
        QTemporaryDir out;
        Harness h;
        FigureCanvas* canvas = h.canvas();
        NavigationToolbar* toolbar = h.find<NavigationToolbar>("toolbar");
        h.window.resize(1920, 1080);
        h.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QCOMPARE(canvas->scale(), 1.0);
        h.find<QAction>("enlarge_action")->trigger();
        QCOMPARE(canvas->scale(), 1.25);
        QCOMPARE(toolbar->scale_text(), QString("125 %"));
        QCoreApplication::processEvents();
        QCOMPARE(canvas->height(), 625);  // the plot area grows with the figure
        h.find<QAction>("shrink_action")->trigger();
        h.find<QAction>("shrink_action")->trigger();
        QCOMPARE(canvas->scale(), 0.8);
        for (int i = 0; i < 20; ++i) h.find<QAction>("enlarge_action")->trigger();
        QCOMPARE(canvas->scale(), canvas->fit_scale());
        QVERIFY(toolbar->fit_action()->isChecked());
        QVERIFY(toolbar->save_figure_to(out.filePath("shown.png")));
        QCOMPARE(QImage(out.filePath("shown.png")).size(), QSize(850, 500));
        // The choice to fill the window is kept for the next start.
        Harness again(h.own_configuration.path());
        QVERIFY(again.canvas()->fit_to_window());
    }

    // After a Load the status line says what a researcher checks first, as orvalis-cli info
    // does; the spin choice is alive only for a Load of two spin channels.
    void statusLineAndSpinChoiceFollowTheLoad() {
        Harness h;
        MainApplication& m = *h.m;
        QLabel* status_line = h.find<QLabel>("status_line");
        QComboBox* spin_menu = h.find<QComboBox>("spin_menu");
        QCOMPARE(status_line->text(), QString());
        h.open(example);
        h.load();
        QVERIFY(h.errors.isEmpty());
        QCOMPARE(status_line->text(),
                 QString::fromStdString(orvalis::summary_line(*m.session().last_load())));
        QVERIFY(status_line->text().startsWith("Band gap 2.139 eV, indirect: VBM -1.900 eV at M"));
        QVERIFY(status_line->text().endsWith("; 1 spin channel; ticks from POINTS.json"));
        QVERIFY(!spin_menu->isEnabled());
        QCOMPARE(m.controls().spin_choice(), orvalis::SpinChoice::both);

        if (!QFile::exists(spin_procar)) QSKIP("real VASP files not found beside the project");
        QTemporaryDir tmp;
        const QString spin = spin_folder(tmp);
        h.open(spin);
        QVERIFY(!spin_menu->isEnabled());  // still the one-channel Load
        h.load();
        QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join("\n")));
        QVERIFY(spin_menu->isEnabled());
        QVERIFY(status_line->text().contains("; 2 spin channels; "));
        QCOMPARE(spin_menu->count(), 3);
        spin_menu->setCurrentIndex(2);
        QCOMPARE(m.controls().spin_choice(), orvalis::SpinChoice::down);
        m.plot_electronic_structure();
        QVERIFY(h.errors.isEmpty());
        QVERIFY(h.canvas()->figure());

        // Save as .csv writes what orvalis-cli csv writes for the same choices.
        h.save_names << tmp.filePath("gui.csv");
        m.save_csv_file();
        QVERIFY(h.errors.isEmpty());
        orvalis::PlotRequest request;
        request.spin = "down";
        orvalis::csv_folder(spin.toStdString(), tmp.filePath("cli.csv").toStdString(), request,
                            m.settings().plot_settings());
        for (const char* kind : {"_DOS_down.csv", "_Band_down.csv"}) {
            const QByteArray gui = read_file(tmp.filePath("gui.csv") + kind);
            QVERIFY2(!gui.isEmpty(), kind);
            QCOMPARE(gui, read_file(tmp.filePath("cli.csv") + kind));
        }
        QVERIFY(!QFile::exists(tmp.filePath("gui.csv_DOS_up.csv")));
        spin_menu->setCurrentIndex(0);
        h.save_names << tmp.filePath("both.csv");
        m.save_csv_file();
        for (const char* kind : {"_DOS_up.csv", "_Band_up.csv", "_DOS_down.csv", "_Band_down.csv"})
            QVERIFY2(QFile::exists(tmp.filePath("both.csv") + kind), kind);
        QVERIFY(status_line->text().contains("both.csv_DOS_up.csv"));

        // A one-channel Load again: the choice goes dead and "both" is drawn.
        h.open(example);
        h.load();
        QVERIFY(!spin_menu->isEnabled());
        QCOMPARE(m.controls().spin_choice(), orvalis::SpinChoice::both);
    }

    // File > Open Recent: the folders opened last, newest first, kept in the user's
    // configuration (not the working directory), offered by number; a folder that is gone
    // is said and leaves the list. The choosers start where that kind of file went last.
    void openRecentAndStartFolders() {
        QTemporaryDir tmp;
        const QString a = tmp.filePath("a"), b = tmp.filePath("b");
        std::filesystem::copy(example.toStdString(), a.toStdString());
        std::filesystem::copy(example.toStdString(), b.toStdString());
        auto h = std::make_unique<Harness>();
        const QString configuration = h->own_configuration.path();
        QCOMPARE(h->find<QMenu>("recent_menu")->actions().size(), 1);
        QVERIFY(!h->find<QMenu>("recent_menu")->actions().front()->isEnabled());  // "No folder
                                                                                  // opened yet"
        h->open(a);
        h->open(b);
        h->open(a + "/");
        QCOMPARE(h->m->configuration().recent_folders(), (QStringList{a, b}));
        QCOMPARE(h->m->configuration().start_folder(UserConfiguration::FileKind::calculation),
                 tmp.path());
        QCOMPARE(QDir(work_->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());

        // The next start offers them; choosing one opens it as Open File does.
        h = std::make_unique<Harness>(configuration);
        const QList<QAction*> entries = h->find<QMenu>("recent_menu")->actions();
        QCOMPARE(entries[0]->text(), "&1 " + a);
        QCOMPARE(entries[1]->text(), "&2 " + b);
        entries[1]->trigger();
        QCOMPARE(h->find<EntryItem>("filename")->get_name(), QString("b"));
        QVERIFY(h->find<QPushButton>("load_button")->isEnabled());
        QCOMPARE(h->m->configuration().recent_folders(), (QStringList{b, a}));

        // Save and Save as .csv start where figures and numbers went last.
        h->load();
        h->m->plot_electronic_structure();
        QDir().mkpath(tmp.filePath("figures"));
        h->save_names << tmp.filePath("figures/f.png");
        h->save();
        QCOMPARE(h->m->configuration().start_folder(UserConfiguration::FileKind::figure),
                 tmp.filePath("figures"));
        QCOMPARE(h->find<NavigationToolbar>("toolbar")->start_folder(),
                 tmp.filePath("figures"));  // its own save too
        QCOMPARE(h->m->configuration().start_folder(UserConfiguration::FileKind::csv),
                 work_->path());

        std::filesystem::remove_all(a.toStdString());
        h->find<QMenu>("recent_menu")->actions()[1]->trigger();
        QCOMPARE(h->errors.size(), 1);
        QCOMPARE(h->m->configuration().recent_folders(), QStringList{b});
    }

    // A folder dropped on the window opens as Open File opens it; a file is not taken.
    void droppedFolderOpens() {
        QTemporaryDir tmp;
        const QString folder = tmp.filePath("dropped");
        std::filesystem::copy(example.toStdString(), folder.toStdString());
        Harness h;
        h.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        auto drop = [&](const QString& path) {
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(path)});
            const QPoint at(600, 300);
            QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&h.window, &enter);
            const bool taken = enter.isAccepted();
            QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&h.window, &dropped);
            QCoreApplication::processEvents();
            return taken;
        };
        QVERIFY(!drop(folder + "/PROCAR_band"));
        QCOMPARE(h.find<EntryItem>("filename")->get_name(), QString());
        QVERIFY(drop(folder));
        QCOMPARE(h.find<EntryItem>("filename")->get_name(), QString("dropped"));
        QVERIFY(h.find<QPushButton>("load_button")->isEnabled());
        QCOMPARE(h.m->configuration().recent_folders(), QStringList{folder});
        QVERIFY(h.errors.isEmpty());
    }

    // Edit > Copy Figure: the figure as it stands, at its own size (not the shown scale).
    void copyFigurePutsTheImageOnTheClipboard() {
        Harness h;
        FigureCanvas* canvas = h.canvas();
        h.window.resize(1280, 720);
        h.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.open(example);
        h.load();
        h.m->plot_electronic_structure();
        QVERIFY(canvas->scale() < 1);
        QGuiApplication::clipboard()->clear();
        h.find<QAction>("copy_figure_action")->trigger();
        const QImage copied = QGuiApplication::clipboard()->image();
        QCOMPARE(copied.size(), QSize(850, 500));
        QCOMPARE(copied.convertToFormat(QImage::Format_ARGB32),
                 canvas->figure_image().convertToFormat(QImage::Format_ARGB32));
        QVERIFY(h.find<QLabel>("status_line")->text().startsWith("Figure copied to the clipboard"));
    }

    // The Load runs on its own thread: the window goes on, the Load button waits for it, a
    // progress bar with Cancel shows while it runs, and Cancel keeps the last Load as it was.
    void loadRunsApartAndCancelKeepsTheLastLoad() {
        Harness h;
        MainApplication& m = *h.m;
        QLabel* status_line = h.find<QLabel>("status_line");
        QPushButton* load_button = h.find<QPushButton>("load_button");
        QPushButton* cancel_load_button = h.find<QPushButton>("cancel_load_button");
        h.open(example);
        h.load();
        const auto first = m.session().last_load();
        const QString said = status_line->text();

        h.find<EntryItem>("Eres")->set_name("0.1");
        m.loader().set_progress_delay(0);
        m.load_electronic_properties();
        QVERIFY(m.loader().running());
        QVERIFY(!load_button->isEnabled());
        QCoreApplication::processEvents();  // the window goes on; the progress shows
        auto* bar = h.window.findChild<QProgressBar*>();
        QVERIFY(bar);
        if (m.loader().running()) {
            QVERIFY(!bar->isHidden());
            QVERIFY(!cancel_load_button->isHidden());
        }
        cancel_load_button->click();
        QVERIFY(!m.loader().running());
        QVERIFY(m.loader().wait_for_load());
        QTest::qWait(50);
        QVERIFY(bar->isHidden());
        QCOMPARE(m.session().last_load(), first);  // the last Load, untouched
        QVERIFY(h.errors.isEmpty());
        QVERIFY(load_button->isEnabled());
        QCOMPARE(status_line->text(), QString("Load cancelled; the last Load is kept."));

        // A Load that runs to its end replaces it; New while one runs gives it up.
        h.load();
        QVERIFY(m.session().last_load() != first);
        QCOMPARE(m.session().last_load()->list_energy[2], std::string("0.1"));
        QCOMPARE(status_line->text(), said);
        const auto second = m.session().last_load();
        m.load_electronic_properties();
        m.clear();
        QVERIFY(m.loader().wait_for_load());
        QTest::qWait(50);
        QCOMPARE(m.session().last_load(), second);
        QVERIFY(!load_button->isEnabled());  // New's rule
    }

    // Each window says which it is.
    void windowTitles() {
        Harness h;
        QCOMPARE(h.window.windowTitle(), QString("Orvalis"));
        h.m->Edit_graph();
        QCOMPARE(h.m->Top()->windowTitle(), QString("Edit Graph"));
        h.m->Top()->close_update_graph();
        h.m->create_kpoint();
        QCOMPARE(h.m->kpoints_window()->windowTitle(), QString::fromUtf8("Orvalis \u2014 KPOINTS"));
        h.m->kpoints_window()->close();
        QCOMPARE(h.window.windowTitle(), QString("Orvalis"));
    }

    // Edit Graph offers the figure options beside its own controls, bound to the settings and
    // kept by Save as Default only where they differ from their defaults.
    void editGraphOffersTheFigureOptions() {
        Harness h;
        MainApplication& m = *h.m;
        m.Edit_graph();
        QDialog* top = m.Top();
        auto* kaxis = top->findChild<QComboBox*>("K-axis menu");
        auto* dos = top->findChild<QComboBox*>("DOS menu");
        auto* panels = top->findChild<QComboBox*>("Panels menu");
        auto* sigma = top->findChild<QLineEdit*>("Sigma / eV entry");
        auto* automatic = top->findChild<QCheckBox*>("Automatic DOS Scale");
        QVERIFY(kaxis && dos && panels && sigma && automatic);
        QCOMPARE(kaxis->currentText(), QString("counts"));
        QCOMPARE(dos->currentText(), QString("histogram"));
        QCOMPARE(panels->currentText(), QString("both"));
        QCOMPARE(sigma->text(), QString("0.05"));
        QVERIFY(!automatic->isChecked());

        // Saved with nothing changed: the defaults file holds none of the new keys.
        QVERIFY(m.default_());
        const QByteArray plain = read_file(work_->path() + "/~default.json");
        for (const char* key : {"kaxis", "dos_mode", "dos_sigma", "dos_scale_auto", "panels"})
            QVERIFY2(!plain.contains(key), key);

        QTest::keyClick(kaxis, Qt::Key_Down);
        QTest::keyClick(dos, Qt::Key_Down);
        QTest::keyClick(panels, Qt::Key_End);
        sigma->clear();
        QTest::keyClicks(sigma, "0.1");
        automatic->click();
        const orvalis::PlotSettings s = m.settings().plot_settings();
        QCOMPARE(s.kaxis, std::string("distance"));
        QCOMPARE(s.dos_mode, std::string("smeared"));
        QCOMPARE(s.panels, std::string("dos"));
        QCOMPARE(s.dos_sigma, 0.1);
        QVERIFY(s.dos_scale_auto);
        QVERIFY(m.default_());
        const orvalis::StoredSettings back =
            orvalis::read_defaults_file((work_->path() + "/~default.json").toStdString());
        QVERIFY(back.problem.empty());
        QCOMPARE(back.settings.kaxis, std::string("distance"));
        QCOMPARE(back.settings.panels, std::string("dos"));
        QCOMPARE(back.settings.dos_sigma, 0.1);
        QVERIFY(back.settings.dos_scale_auto);

        // A sigma that cannot be used is marked and keeps the dialog open.
        sigma->clear();
        QTest::keyClicks(sigma, "0");
        QVERIFY(sigma->property("wrong").toBool());
        m.Top()->close_update_graph();
        QCOMPARE(h.errors.size(), 1);
        QVERIFY2(h.errors[0].startsWith("Sigma / eV: \"0\" must be above 0"),
                 qPrintable(h.errors[0]));
        QVERIFY(m.Top());

        // New reads the stored options back.
        sigma->clear();
        QTest::keyClicks(sigma, "0.2");
        m.Top()->close_update_graph();
        m.clear();
        QCOMPARE(h.find<StringVar>("kaxis_var")->get(), QString("distance"));
        QCOMPARE(h.find<StringVar>("dos_sigma_var")->get(), QString("0.1"));
    }
};

QTEST_MAIN(TestHabits)
#include "test_habits.moc"
