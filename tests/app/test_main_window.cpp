// The main window: its controls at start, the workflow's enabling of Load, Plot, the checkboxes
// and the Save buttons across New / Open File / Load / Plot VASP, the checkbox exclusion, the
// Escape toggle, the labelled entry field, the help windows and Exit.
#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>
#include <QtTest>
#include <memory>

#include "analysis/load_pipeline.hpp"
#include "app/entry_item.hpp"
#include "app/figure_canvas.hpp"
#include "app/grid_cell.hpp"
#include "app/help.hpp"
#include "app/main_application.hpp"
#include "app/variables.hpp"
#include "app/window_style.hpp"
#include "main_window_harness.hpp"

namespace {

// A main window whose boxes and choosers answer from the test instead of blocking.
using Harness = orvalis::test::MainWindowHarness;

// QVERIFY in a helper leaves only the helper: a failed open marks the test as failed, but the
// calling test runs on with the file missing. The data reaches the disk when `f` is destroyed at
// the end, so a caller can read the file as soon as this returns. A relative path lands in the
// process's working directory.
void write_file(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A calculation folder with the five files (contents of CONTCAR as given) plus `extra`.
QString make_folder(const QString& root, const QString& name, const QByteArray& contcar,
                    const QStringList& leave_out = {}, const QStringList& extra = {}) {
    const QString dir = root + "/" + name;
    // mkpath also creates missing parents and succeeds when the folder is already there, so a
    // second call with the same name writes into the existing folder instead of failing.
    QDir().mkpath(dir);
    const QStringList five{"CONTCAR", "KPOINTS", "PROCAR_band", "PROCAR_DOS", "POINTS.json"};
    // `leave_out` is applied to the five names and to `extra` alike. Files other than CONTCAR hold
    // just "x", which is enough for Open File's check of names but is no calculation data; a test
    // that needs a finished Load after opening such a folder hands fake_load() to
    // load_completed().
    for (const QString& f : five + extra)
        if (!leave_out.contains(f)) write_file(dir + "/" + f, f == "CONTCAR" ? contcar : "x\n");
    return dir;
}

// The sixth line holds the species and the seventh their ion counts, so Open File must find Ga and
// As here. The counts 1 1 match the two positions at the end.
const QByteArray ga_as_contcar =
    "GaAs\n1.0\n5.65 0 0\n0 5.65 0\n0 0 5.65\nGa As\n1 1\nDirect\n0 0 0\n0.25 0.25 0.25\n";

// A Load result made without reading files, for tests that depend on the counts alone. The species
// get the names X0, X1 and so on, and the orbital columns are the third extent of DOS_orbitals:
// fake_load(2, 3) gives X0 and X1 with a 1 x 1 x 3 array. The other fields keep their defaults.
std::shared_ptr<orvalis::LoadResult> fake_load(int species, int orbital_columns) {
    auto r = std::make_shared<orvalis::LoadResult>();
    for (int i = 0; i < species; ++i) r->species.push_back("X" + std::to_string(i));
    r->Band.DOS_orbitals = orvalis::Array3(1, 1, static_cast<std::size_t>(orbital_columns));
    return r;
}

// A snapshot of the controls that the workflow switches, so that one comparison covers a whole
// state. The tests fill it by position as load, plot, elemental, orbital, save; a change in the
// order of the members would silently change what their expected values mean.
struct Enabled {
    bool load, plot, elemental, orbital, save;
    bool operator==(const Enabled&) const = default;
};

// Reads the state from the widgets themselves, not from the session. The two Save buttons share
// one flag, which is true when both are enabled; a false value does not tell whether one or both
// are off.
Enabled enabled(const Harness& h) {
    const auto on = [&](const char* name) { return h.find<QWidget>(name)->isEnabled(); };
    return {on("load_button"), on("plot_button"), on("pDOS_E"), on("pDOS_O"),
            on("save_figure_button") && on("save_fig_csv_button")};
}

}  // namespace

// The tests share no window: each builds its own Harness, so none depends on what an earlier one
// opened or loaded. What they share is `work_`, the working directory that init() renews.
class MainWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<orvalis::test::EmptyWorkingDirectory> work_;

  private slots:
    // Qt Test runs init() before each test function, so files written by one test are not found by
    // the next. The new directory object is constructed before the assignment destroys the old
    // one.
    void init() { work_ = std::make_unique<orvalis::test::EmptyWorkingDirectory>(); }

    void startState() {
        Harness h;
        QCOMPARE(h.window.windowTitle(), QString("Orvalis"));
        const QRect screen = h.window.screen()->availableGeometry();
        // The text reads width x height + x + y. The window stays 3 pixels below the available
        // size in both directions: an area of 1280 x 800 at the origin gives "1277x797+0+0".
        QCOMPARE(FullScreenApp::geometry_text(&h.window), QString("%1x%2+%3+%4")
                                                              .arg(screen.width() - 3)
                                                              .arg(screen.height() - 3)
                                                              .arg(screen.x())
                                                              .arg(screen.y()));
        QCOMPARE(h.window.palette().color(QPalette::Window), QColor("#0ba5c1"));
        QCOMPARE(h.find<QFrame>("input")->palette().color(QPalette::Window), QColor("#0b708d"));
        QCOMPARE(h.find<QFrame>("output")->palette().color(QPalette::Window), QColor("#afbccd"));
        QCOMPARE(h.find<QLabel>("label_input")->text(), QString("Input parameters"));
        QCOMPARE(h.find<QLabel>("label_pDOS")->text(), QString("Partial Density of States"));
        const QFont font = h.find<QPushButton>("load_button")->font();
        QCOMPARE(font.family(), QString("Helvetica"));
        QVERIFY(font.bold());
        QCOMPARE(font.pointSize(), 10);

        // Nothing is opened, loaded or plotted yet, so all five flags are off.
        QCOMPARE(enabled(h), (Enabled{false, false, false, false, false}));
        QVERIFY(!h.find<BoolVar>("pDOS_E_var")->get());
        QVERIFY(!h.find<BoolVar>("pDOS_O_var")->get());
        QVERIFY(!h.find<EntryItem>("filename")->entry->isEnabled());
        QCOMPARE(h.find<EntryItem>("filename")->get_name(), QString());
        QCOMPARE(h.find<IntVar>("pDOS")->get(), 1);
        QVERIFY(h.find<QRadioButton>("TotalDOS")->isChecked());
        QCOMPARE(h.find<EntryItem>("minE")->get_name(), QString("-5"));
        QCOMPARE(h.find<EntryItem>("maxE")->get_name(), QString("5"));
        QCOMPARE(h.find<EntryItem>("Eres")->get_name(), QString("0.05"));
        QCOMPARE(h.find<EntryItem>("ymax")->get_name(), QString("2"));
        QCOMPARE(h.find<EntryItem>("set_dpi")->get_name(), QString("100"));
        QCOMPARE(QString::fromStdString(h.m->session().foldername()), QString());
    }

    void controlsSitInTheirCells() {
        Harness h;
        const auto w = [&](const char* name) { return h.find<QWidget>(name); };
        const auto e = [&](const char* name) { return h.find<EntryItem>(name); };
        struct Case {
            QWidget* w;
            int row, column, rowspan, columnspan;
        };
        // The values are row, column, row span and column span. The frames `input` (rows 0 to 8)
        // and `output` (rows 9 to 17) lie in the same cells as the controls of columns 0 and 1, as
        // their background. Row 14 is filled without gaps to the right of them: toolbar in columns
        // 3 to 6, dpi label in 7, its entry in 8 and Save in 9 and 10. Moving one of these means
        // checking its neighbours.
        const Case cases[] = {
            {e("filename")->label, 1, 0, 1, 1},
            {e("filename")->entry, 1, 1, 1, 1},
            {e("minE")->entry, 2, 1, 1, 1},
            {e("maxE")->entry, 3, 1, 1, 1},
            {e("Eres")->entry, 4, 1, 1, 1},
            {e("ymax")->entry, 5, 1, 1, 1},
            {w("DOS_label"), 10, 0, 1, 1},
            {w("TotalDOS"), 10, 1, 1, 1},
            {w("partialDOS"), 11, 1, 1, 1},
            {w("orbitalDOS"), 12, 1, 1, 1},
            {w("spin_label"), 11, 0, 1, 1},
            {w("spin_menu"), 12, 0, 1, 1},
            {w("pDOS_E"), 13, 0, 1, 2},
            {w("pDOS_O"), 14, 0, 1, 2},
            {w("load_button"), 15, 0, 1, 1},
            {w("plot_button"), 15, 1, 1, 1},
            {e("set_dpi")->label, 14, 7, 1, 1},
            {e("set_dpi")->entry, 14, 8, 1, 1},
            {w("save_figure_button"), 14, 9, 1, 2},
            {w("save_fig_csv_button"), 15, 9, 1, 2},
            {w("input"), 0, 0, 9, 2},
            {w("output"), 9, 0, 9, 2},
            {w("canvas"), 1, 3, 13, 11},
            {w("toolbar"), 14, 3, 1, 4},
        };
        // qobject_cast gives null for a layout of another type, and the check after it ends the
        // test before grid_position() would use the pointer.
        auto* grid = qobject_cast<QGridLayout*>(w("central")->layout());
        QVERIFY(grid);
        for (const Case& c : cases) {
            const GridPosition p = grid_position(grid, c.w);
            QVERIFY2(p.row == c.row && p.column == c.column && p.rowspan == c.rowspan &&
                         p.columnspan == c.columnspan,
                     qPrintable(c.w->objectName() + " " + c.w->metaObject()->className()));
        }
        // The DOS label is no button and is looked up as a QLabel; the radio buttons, checkboxes
        // and push buttons that follow share QAbstractButton and its text().
        QStringList texts{h.find<QLabel>("DOS_label")->text()};
        for (const char* name :
             {"TotalDOS", "partialDOS", "orbitalDOS", "pDOS_E", "pDOS_O", "load_button",
              "plot_button", "save_figure_button", "save_fig_csv_button"})
            texts << h.find<QAbstractButton>(name)->text();
        QCOMPARE(texts, (QStringList{"Choose DOS to plot", "Total DOS", "Elemental DOS",
                                     "Orbital DOS", "Elemental DOS on Electronic Band Structure",
                                     "Orbital DOS on Electronic Band Structure", "Load", "Plot",
                                     "Save", "Save as .csv"}));
    }

    // The menus as they read, with their mnemonics (the underlined letter: "&File"), and the
    // shortcuts of the platform's conventions.
    void menusAndTheirEntries() {
        Harness h;
        QStringList seen;
        // Each menu becomes one line of text, with "|" for a separator, so that the order of the
        // entries, their grouping and their mnemonics are compared together.
        for (QAction* menu : h.window.menuBar()->actions()) {
            QString line = menu->text() + ":";
            for (QAction* a : menu->menu()->actions()) {
                line += a->isSeparator() ? QString(" |") : " " + a->text();
                // Entries are enabled even at start, Plot VASP among them, although the Plot
                // button is off then. The command itself must therefore do nothing without a Load,
                // which plotActsOnlyAfterCompletedLoad checks.
                QVERIFY(a->isEnabled());
            }
            seen << line;
        }
        QCOMPARE(seen, (QStringList{"&File: &New &Open File Open &DOS Folder... &Zero at the "
                                    "Fermi Energy Open &Recent | E&xit",
                                    "&Edit: Edit &Graph &Copy Figure", "&KPOINTS: &Create KPOINTS",
                                    "&Plot: &Plot VASP | &Fit Figure to Window &Enlarge Figure "
                                    "&Shrink Figure Figure at &100 dpi",
                                    "&Help: &Welcome &Documentations | &About"}));
        const auto action = [&](const char* name) { return h.find<QAction>(name)->shortcut(); };
        const auto button = [&](const char* name) { return h.find<QPushButton>(name)->shortcut(); };
        // Shortcuts sit partly on menu actions and partly on buttons, hence the two lookups. The
        // list is written by hand: a new shortcut has to be added here, or neither its key nor a
        // clash with another one is tested.
        const std::pair<QKeySequence, const char*> keys[] = {
            {action("open_action"), "Ctrl+O"},
            {action("new_action"), "Ctrl+N"},
            {action("exit_action"), "Ctrl+Q"},
            {action("copy_figure_action"), "Ctrl+C"},
            {action("documentations_action"), "F1"},
            {action("plot_action"), "F5"},
            {action("enlarge_action"), "Ctrl++"},
            {action("shrink_action"), "Ctrl+-"},
            {action("actual_size_action"), "Ctrl+0"},
            {action("edit_graph_action"), "Ctrl+G"},
            {action("kpoints_action"), "Ctrl+K"},
            {button("save_figure_button"), "Ctrl+S"},
            {button("save_fig_csv_button"), "Ctrl+Shift+S"},
            {button("load_button"), "Ctrl+L"},
        };
        // The wanted text is also the failure message, so a mismatch names the key that is wrong.
        for (const auto& [has, wanted] : keys)
            QVERIFY2(has == QKeySequence(QString::fromLatin1(wanted)), wanted);
        // No two commands share a key.
        QList<QKeySequence> all;
        for (const auto& [has, wanted] : keys) all << has;
        // Qt runs neither command when two shortcuts with the same key are both active; it reports
        // the key as ambiguous. A count above 1 finds such a pair among the listed keys.
        for (int i = 0; i < all.size(); ++i) QCOMPARE(all.count(all[i]), 1);

        // A shortcut runs its command: Ctrl+O asks for a folder.
        h.window.show();
        // Qt matches a shortcut against the active window, so the key press below would have no
        // effect before the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        // The answer has to be queued before the key press, because the chooser is asked while the
        // key is handled; an empty queue counts as a cancel.
        h.folders << QStringLiteral(ORVALIS_SOURCE_DIR "/examples/model-CsCl");
        QTest::keyClick(&h.window, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(h.find<EntryItem>("filename")->get_name(), QString("model-CsCl"));
    }

    // The window and its frame fit the screen's area for windows (without the desktop's panels
    // and docks), so the status line at its foot is on the screen: screens and frames as window
    // managers give them.
    void windowFitsTheAvailableAreaWithItsFrame() {
        struct Case {
            const char* desktop;
            QRect available;
            QMargins frame;
        } cases[] = {
            {"no panel, no frame", {0, 0, 1280, 800}, {}},
            {"panel at the foot", {0, 0, 1024, 738}, {4, 27, 4, 4}},
            {"panel on top, dock on the left", {64, 32, 1216, 768}, {1, 24, 1, 1}},
            {"second screen", {1920, 0, 1366, 728}, {5, 30, 5, 5}},
        };
        // Both hooks are replaced before fit_to_screen() so that it works with the case's screen
        // and frame instead of the real ones. For "panel at the foot" the outer size must be 1024
        // - 3 = 1021 by 738 - 3 = 735; the frame takes 4 + 4 and 27 + 4, which leaves an inside of
        // 1013 x 704.
        for (const Case& c : cases) {
            QWidget window;
            FullScreenApp app(&window);
            app.available_area = [&] { return c.available; };
            app.frame_margins = [&] { return c.frame; };
            app.fit_to_screen();
            // The window's position is that of its frame; its size that of its inside.
            const QRect outer(window.pos(), window.size().grownBy(c.frame));
            // Frames are given as left, top, right, bottom. Growing the inside by them gives the
            // outer rectangle again: 1013 + 8 = 1021 and 704 + 31 = 735 in the second case.
            QVERIFY2(c.available.contains(outer), c.desktop);
            QCOMPARE(outer.topLeft(), c.available.topLeft());
            QCOMPARE(outer.size(), c.available.size() - QSize(3, 3));
        }
        // The window at start, once shown with the frame of the platform: the frame inside
        // the available area, and the status line (the gap readout) on the screen.
        Harness h;
        h.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        const QRect available = h.window.screen()->availableGeometry();
        // A window manager may add the frame some time after the window is exposed, so the check
        // is repeated until it holds or times out.
        QTRY_VERIFY(available.contains(h.window.frameGeometry()));
        // Without a frame both sizes are equal, and the check above would pass without testing the
        // frame at all.
        QVERIFY(h.window.frameGeometry().size() != h.window.size());  // the platform frames it
        auto* status = h.find<QLabel>("status_line");
        QVERIFY(available.contains(status->mapToGlobal(status->rect().bottomRight())));
    }

    void escapeTogglesSmallWindow() {
        Harness h;
        h.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        // Shown, the window is fitted again with its frame.
        QTRY_VERIFY(h.window.screen()->availableGeometry().contains(h.window.frameGeometry()));
        // Read only after the window has settled in its framed size. An earlier reading could
        // differ from what the second Escape restores.
        const QString full = FullScreenApp::geometry_text(&h.window);
        QTest::keyClick(&h.window, Qt::Key_Escape);
        QCOMPARE(FullScreenApp::geometry_text(&h.window), QString("400x200+0+0"));
        QTest::keyClick(h.find<EntryItem>("minE")->entry, Qt::Key_Escape);  // also from an entry
        QCOMPARE(FullScreenApp::geometry_text(&h.window), full);
        // The call shares its state with the key: after two presses the window is large again, so
        // this third toggle makes it small.
        h.find<FullScreenApp>("app")->toggle_screen();
        QCOMPARE(FullScreenApp::geometry_text(&h.window), QString("400x200+0+0"));
    }

    void checkboxesExcludeEachOther() {
        Harness h;
        auto* pDOS_E = h.find<QCheckBox>("pDOS_E");
        auto* pDOS_O = h.find<QCheckBox>("pDOS_O");
        auto* pDOS_E_var = h.find<BoolVar>("pDOS_E_var");
        auto* pDOS_O_var = h.find<BoolVar>("pDOS_O_var");
        // No Load has run, so the checkboxes are still disabled and would ignore the clicks.
        // Enabling them by hand tests the exclusion alone.
        pDOS_E->setEnabled(true);
        pDOS_O->setEnabled(true);
        QTest::mouseClick(pDOS_E, Qt::LeftButton);
        QVERIFY(pDOS_E_var->get());
        QTest::mouseClick(pDOS_O, Qt::LeftButton);
        // Ticking the second box has to clear the first in both places, the variable that the
        // program reads and the tick that the user sees.
        QVERIFY(pDOS_O_var->get());
        QVERIFY(!pDOS_E_var->get());
        QVERIFY(!pDOS_E->isChecked());
        pDOS_E_var->set(true);  // a write by the program runs the trace as well
        QVERIFY(!pDOS_O_var->get());
        QVERIFY(!pDOS_O->isChecked());
    }

    void openFileAcceptsFolderAndReadsSpecies() {
        Harness h;
        MainApplication& m = *h.m;
        // OUTCAR and vasprun.xml stand for what else lies in a calculation folder: files beyond
        // the five must not make Open File refuse it.
        const QString dir =
            make_folder(work_->path(), "Si_band", ga_as_contcar, {}, {"OUTCAR", "vasprun.xml"});
        h.folders << dir;
        m.open_file();
        QVERIFY(h.errors.isEmpty());
        QCOMPARE(QString::fromStdString(m.session().foldername()), dir);
        QCOMPARE(h.find<EntryItem>("filename")->get_name(), QString("Si_band"));
        QCOMPARE(m.session().cmp(), (std::vector<std::string>{"Ga", "As"}));
        // Opening enables Load alone; Plot and the checkboxes wait for the results, Save for a
        // plot.
        QCOMPARE(enabled(h), (Enabled{true, false, false, false, false}));
    }

    // The DOS folder goes with the band folder opened: asked for before any, it is refused;
    // chosen, the status line names it; a new Open File forgets it.
    void dosFolderGoesWithTheOpenedFolder() {
        Harness h;
        MainApplication& m = *h.m;
        m.open_dos_folder();
        QCOMPARE(h.errors.size(), 1);
        QVERIFY(h.errors[0].startsWith("Open File first"));
        const QString band = make_folder(work_->path(), "band", ga_as_contcar);
        const QString dos = make_folder(work_->path(), "dos", ga_as_contcar);
        // The choosers take their answers in order: `band` for the first Open File, `dos` for the
        // DOS folder, `band` again for the second Open File. A call that asked once more or once
        // less would shift the answers after it.
        h.folders << band << dos << band;
        m.open_file();
        m.open_dos_folder();
        // Messages accumulate in `errors`, so a count still at 1 means that choosing the DOS
        // folder added none to the earlier refusal.
        QCOMPARE(h.errors.size(), 1);
        QVERIFY(h.find<QLabel>("status_line")->text().contains("DOS run from " + dos));
        m.open_file();
        QVERIFY(h.find<QLabel>("status_line")->text().startsWith("Opened"));
    }

    void openFileRejectsIncompleteFolder() {
        Harness h;
        MainApplication& m = *h.m;
        const QString good = make_folder(work_->path(), "GaAs", ga_as_contcar);
        const QString bad =
            make_folder(work_->path(), "broken", ga_as_contcar, {"PROCAR_DOS", "POINTS.json"});
        // The good folder goes first so that the refusal has an accepted folder to preserve.
        h.folders << good << bad;
        m.open_file();
        m.open_file();
        // The sentence of the error box, then which of the five files the folder lacks.
        QCOMPARE(h.errors,
                 QStringList{"Folder needs to include CONTCAR, KPOINTS, PROCAR_band, PROCAR_DOS "
                             "from VASP and POINTS.json calculated from this app! Please label "
                             "them as stated.\n" +
                             bad + " lacks PROCAR_DOS and POINTS.json."});
        // The folder accepted before stays the window's folder, ready to Load.
        QCOMPARE(QString::fromStdString(m.session().foldername()), good);
        QCOMPARE(h.find<EntryItem>("filename")->get_name(), QString("GaAs"));
        QCOMPARE(enabled(h), (Enabled{true, false, false, false, false}));
    }

    // Open File on a folder that is refused (or a cancelled chooser) after a Load and a plot:
    // nothing of the work changes, neither the figure, nor the entries and controls, nor
    // Filename, the status line or the Load that Save as .csv writes.
    void failedOpenKeepsTheWorkAsItWas() {
        Harness h;
        MainApplication& m = *h.m;
        h.open(QStringLiteral(ORVALIS_SOURCE_DIR "/examples/model-CsCl"));
        h.load();
        m.plot_electronic_structure();
        // Both entries are moved away from their start values, 5 and 100. With the start values in
        // place, a refused Open File that reset the entries would go unnoticed.
        h.find<EntryItem>("maxE")->set_name(QStringLiteral("4"));
        h.find<EntryItem>("set_dpi")->set_name(QStringLiteral("300"));
        const auto figure = h.canvas()->figure();
        QVERIFY(figure);
        // Holding the shared pointer keeps this result alive, so a new Load cannot reuse its
        // address and the pointer comparisons below are reliable.
        const auto load = m.session().last_load();
        const std::string folder = m.session().foldername();
        const QString status = h.find<QLabel>("status_line")->text();
        const Enabled before = enabled(h);
        QCOMPARE(before, (Enabled{true, true, true, true, true}));
        // A failed check returns from this lambda only, and the later steps still run. `step`
        // tells in the message after which action the state had changed.
        auto unchanged = [&](const char* step) {
            QVERIFY2(h.canvas()->figure() == figure, step);
            QVERIFY2(m.session().last_load() == load, step);
            QVERIFY2(m.session().foldername() == folder, step);
            QVERIFY2(m.session().loaded_since_open(), step);
            QVERIFY2(enabled(h) == before, step);
            QCOMPARE(h.find<EntryItem>("filename")->get_name(), QString("model-CsCl"));
            QCOMPARE(h.find<EntryItem>("maxE")->get_name(), QString("4"));
            QCOMPARE(h.find<EntryItem>("set_dpi")->get_name(), QString("300"));
            QCOMPARE(h.find<QLabel>("status_line")->text(), status);
        };

        const QString empty = work_->path() + "/empty";
        // This folder exists but holds nothing, so the message has to list all five names.
        QDir().mkpath(empty);
        h.open(empty);
        QCOMPARE(h.errors.size(), 1);
        QVERIFY2(
            h.errors[0].endsWith(empty + " lacks CONTCAR, KPOINTS, PROCAR_band, PROCAR_DOS and "
                                         "POINTS.json."),
            qPrintable(h.errors[0]));
        unchanged("empty folder");
        // All five files are present, so this folder passes the check of names and is refused only
        // when its two-line CONTCAR is read.
        h.open(make_folder(work_->path(), "no-species", "short\n1.0\n"));
        QCOMPARE(h.errors.size(), 2);
        unchanged("unreadable CONTCAR");
        h.open(QString());
        // A cancelled chooser is no error: the count stays at 2.
        QCOMPARE(h.errors.size(), 2);
        unchanged("cancelled chooser");
        // open_folder() is given the path directly, so no chooser answer is queued for it.
        m.open_folder(work_->path() + "/gone");  // Open Recent of a folder that was removed
        QCOMPARE(h.errors.size(), 3);
        unchanged("folder gone");

        // Plot still draws the kept Load; Save as .csv writes it.
        m.plot_electronic_structure();
        QVERIFY(h.canvas()->figure());
        // The name is a stem: Save as .csv appends _DOS.csv to it, so "kept" becomes
        // "kept_DOS.csv".
        h.save_names << work_->path() + "/kept";
        m.save_csv_file();
        QVERIFY(QFile::exists(work_->path() + "/kept_DOS.csv"));

        // New: one state that says what it holds. The figure and entries start again, Load and
        // Plot wait for an Open File, and the status line says that Plot VASP, Save and Save as
        // .csv still use the last Load, the one Filename names.
        m.clear();
        // Save stays enabled after New because the last Load is still held, while Load and Plot
        // are off until a folder is opened.
        QCOMPARE(enabled(h), (Enabled{false, false, false, false, true}));
        QCOMPARE(h.find<EntryItem>("maxE")->get_name(), QString("5"));
        QCOMPARE(h.find<EntryItem>("filename")->get_name(), QString("model-CsCl"));
        QCOMPARE(h.find<QLabel>("status_line")->text(),
                 QString("New: entries, settings and figure start again. Plot VASP, Save and "
                         "Save as .csv still use the last Load (model-CsCl); Open File starts "
                         "another."));
        QVERIFY(h.canvas()->figure() != figure);
        QVERIFY(m.session().last_load() == load);
    }

    void openFileReportsUnusableContcar() {
        const QByteArray cases[] = {
            "short\n1.0\n1 0 0\n",  // five lines missing
            "old\n1.0\n1 0 0\n0 1 0\n0 0 1\n1 1\nDirect\n0 0 0\n0.5 0.5 0.5\n",  // no species line
        };
        for (const QByteArray& contcar : cases) {
            Harness h;
            MainApplication& m = *h.m;
            // The hash of the content gives the two cases separate folder names, so the second
            // does not overwrite the first in the shared working directory.
            h.folders << make_folder(work_->path(), "c" + QString::number(qHash(contcar)), contcar);
            m.open_file();
            QCOMPARE(h.errors.size(), 1);
            QVERIFY2(h.errors[0].contains("CONTCAR"), qPrintable(h.errors[0]));
            // After a refused first folder the window is as at start: nothing to load and no name
            // shown.
            QVERIFY(!h.find<QPushButton>("load_button")->isEnabled());
            QCOMPARE(h.find<EntryItem>("filename")->get_name(), QString());
        }
    }

    void openFileCancelled() {
        Harness h;
        MainApplication& m = *h.m;
        const QString dir = make_folder(work_->path(), "GaAs", ga_as_contcar);
        // One answer for two calls of open_file(): the second finds the queue empty.
        h.folders << dir;
        m.open_file();
        m.open_file();  // the chooser now answers "" (cancel): nothing changes
        QVERIFY(h.errors.isEmpty());
        QCOMPARE(QString::fromStdString(m.session().foldername()), dir);
        QCOMPARE(enabled(h), (Enabled{true, false, false, false, false}));
    }

    void plotActsOnlyAfterCompletedLoad() {
        Harness h;
        MainApplication& m = *h.m;
        m.plot_electronic_structure();  // at start
        QCOMPARE(enabled(h), (Enabled{false, false, false, false, false}));

        h.folders << make_folder(work_->path(), "GaAs", ga_as_contcar);
        m.open_file();
        m.plot_electronic_structure();  // after Open File, before Load
        QCOMPARE(enabled(h), (Enabled{true, false, false, false, false}));

        // load_completed() takes the result directly, which passes over the reading of files; the
        // placeholder files of this folder could not be loaded.
        m.load_completed(fake_load(2, 3));
        // 2 species and 3 orbital columns allow both checkboxes. Save stays off until the plot
        // below, since a Load alone has not drawn anything.
        QCOMPARE(enabled(h), (Enabled{true, true, true, true, false}));
        m.plot_electronic_structure();
        QCOMPARE(enabled(h), (Enabled{true, true, true, true, true}));

        // New after a plot: Load and Plot off, checkboxes off and unticked, Save kept; the
        // DOS choice and "maximum DOS" stay, the energy entries go back.
        h.find<BoolVar>("pDOS_E_var")->set(true);
        // Each setting is moved off its start value so that the checks after New can tell a kept
        // value from a reset one: ymax stays at 7, minE goes from -3 back to -5.
        h.find<IntVar>("pDOS")->set(3);
        h.find<EntryItem>("ymax")->update("7");
        h.find<EntryItem>("minE")->update("-3");
        m.clear();
        QCOMPARE(enabled(h), (Enabled{false, false, false, false, true}));
        QVERIFY(!h.find<BoolVar>("pDOS_E_var")->get());
        QCOMPARE(h.find<IntVar>("pDOS")->get(), 3);
        QVERIFY(h.find<QRadioButton>("orbitalDOS")->isChecked());
        QCOMPARE(h.find<EntryItem>("ymax")->get_name(), QString("7"));
        QCOMPARE(h.find<EntryItem>("minE")->get_name(), QString("-5"));

        // Plot VASP after New alone draws the last Load again (the menu entry is never off).
        m.plot_electronic_structure();
        QVERIFY(m.session().last_load() != nullptr);

        // Open File of another folder: Plot VASP does nothing until its Load.
        const QString other = make_folder(work_->path(), "Other", ga_as_contcar);
        h.folders << other;
        m.open_file();
        QVERIFY(!h.find<QPushButton>("plot_button")->isEnabled());
    }

    void loadEnablesCheckboxesOnlyForTwoOrThreeColumns() {
        struct Case {
            int species, orbitals;
            bool elemental, orbital;
        };
        // The species and the orbital columns both run through 1, 2, 3 and 4, which covers either
        // side of the limits at 2 and 3, plus one larger value. The rows {2, 4} and {4, 3} give
        // opposite results, so counts that were mixed up between the two checkboxes would fail.
        const Case cases[] = {{1, 1, false, false},
                              {2, 4, true, false},
                              {3, 2, true, true},
                              {4, 3, false, true},
                              {5, 9, false, false}};
        for (const Case& c : cases) {
            Harness h;
            h.m->load_completed(fake_load(c.species, c.orbitals));
            QCOMPARE(h.find<QCheckBox>("pDOS_E")->isEnabled(), c.elemental);
            QCOMPARE(h.find<QCheckBox>("pDOS_O")->isEnabled(), c.orbital);
            // The checkboxes depend on the counts, Plot does not: it is enabled after a Load even
            // where both are off.
            QVERIFY(h.find<QPushButton>("plot_button")->isEnabled());
        }
    }

    void entryItem() {
        QWidget form;
        // The constructor installs the layout on `form`, which then owns it. `form` is declared
        // before the entries, so it is destroyed after them.
        new QGridLayout(&form);
        auto* grid = static_cast<QGridLayout*>(form.layout());
        EntryItem dpi(&form, "dpi", 14, 8);
        dpi.create_EntryItem(10, 6, 40);
        // The item was given row 14 and column 8 for its field; the label goes one column to the
        // left, into 7.
        QCOMPARE(grid_position(grid, dpi.label).column, 7);
        QCOMPARE(grid_position(grid, dpi.entry).column, 8);

        dpi.set_name();
        QCOMPARE(dpi.get_name(), QString("NaN"));
        // Numbers appear in their short form, without a trailing ".0": 75 becomes "75", not
        // "75.0".
        const std::pair<double, const char*> numbers[] = {{-5, "-5"}, {0.05, "0.05"}, {75, "75"}};
        for (auto [v, text] : numbers) {
            dpi.set_name(v);
            QCOMPARE(dpi.get_name(), QString(text));
        }

        dpi.delete_text();
        // The leading space has to survive: the entry passes on what was typed, untrimmed, and its
        // variable follows each change.
        QTest::keyClicks(dpi.entry, " 5");
        QCOMPARE(dpi.get_name(), QString(" 5"));
        QCOMPARE(dpi.var->get(), QString(" 5"));
        dpi.update("12");
        QCOMPARE(dpi.get_name(), QString("12"));

        EntryItem kpts(&form, "Number of Kpts", 3, 1, 10, 6, 20, 1, EntryState::disabled);
        kpts.create_EntryItem();
        // The disabled state stops the user, not the program: set_name() still changes the text,
        // while the typed 9 below is ignored because Qt delivers no key input to a disabled
        // widget.
        kpts.set_name(75.0);
        QCOMPARE(kpts.get_name(), QString("75"));
        QTest::keyClicks(kpts.entry, "9");
        QCOMPARE(kpts.get_name(), QString("75"));
        kpts.row = 9;
        // A second create_EntryItem() has to move the existing widgets to the new row. Were they
        // added again, the old cell would keep them as well, which the count below would show as
        // 2.
        kpts.create_EntryItem();
        QCOMPARE(grid_position(grid, kpts.entry).row, 9);
        QCOMPARE(grid_position(grid, kpts.label).row, 9);
        int cells_with_kpts = 0;
        // The field sits in a small layout of its own inside the cell, so the search goes one
        // level down. itemAtPosition() also returns an item for each cell it spans; the expected 1
        // therefore holds for a field that spans a single cell.
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c)
                if (QLayoutItem* it = grid->itemAtPosition(r, c); it && it->layout())
                    for (int i = 0; i < it->layout()->count(); ++i)
                        if (it->layout()->itemAt(i)->widget() == kpts.entry) ++cells_with_kpts;
        QCOMPARE(cells_with_kpts, 1);
        QVERIFY(kpts.menu->isHidden());
        QCOMPARE(kpts.options, QStringList{"0"});
    }

    void helpWindows() {
        Harness h;
        h.m->welcome();
        // A second call opens another window instead of raising the first, hence four windows from
        // four calls.
        h.m->welcome();
        h.m->about();
        h.m->documentary();
        const auto helps = h.window.findChildren<Help*>();
        QCOMPARE(helps.size(), 4);
        QStringList texts, titles;
        for (Help* help : helps) {
            // The windows are told apart by what they show: the about text, the QTextBrowser of
            // the guide, and otherwise the welcome text.
            const bool about = help->text->toPlainText() == Help::about_text();
            const bool guide = qobject_cast<QTextBrowser*>(help->text) != nullptr;
            if (!guide)
                QCOMPARE(help->screen_help->size(), about ? QSize(700, 450) : QSize(700, 300));
            QCOMPARE(help->screen_help->palette().color(QPalette::Window), QColor("#0ba5c1"));
            // A modal help window would block the main window, which the end of this test types
            // into.
            QVERIFY(!help->screen_help->isModal());
            texts << help->text->toPlainText();
            titles << help->screen_help->windowTitle();
        }
        QCOMPARE(texts.count(Help::welcome_text()), 2);
        // Sorted so that the comparison does not depend on the order in which the windows were
        // opened.
        titles.sort();
        QCOMPARE(titles,
                 (QStringList{"About Orvalis", QString::fromUtf8("Orvalis \u2014 User Guide"),
                              "Welcome to Orvalis", "Welcome to Orvalis"}));
        QCOMPARE(Help::welcome_text(),
                 QString("Welcome to the Orvalis! \n\nYou can create KPOINT files and plot "
                         "electronic band structures, density of     states (DOS), and partial "
                         "DOS which are computed using VASP.  \n\n Please check out the "
                         "documentaries for more information!  \n \n Thank you for choosing the "
                         "Orvalis"));
        // Documentations: the user guide of the repository, built in and shown rendered.
        QFile source(QStringLiteral(ORVALIS_SOURCE_DIR "/docs/USER_GUIDE.md"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        // The built-in guide must equal the repository's file character for character, so an edit
        // of USER_GUIDE.md needs a rebuild before this passes.
        QCOMPARE(Help::documentary_text(), QString::fromUtf8(source.readAll()));
        Help* guide = nullptr;
        for (Help* help : helps)
            if (qobject_cast<QTextBrowser*>(help->text)) guide = help;
        QVERIFY(guide);
        const QTextDocument* doc = guide->text->document();
        QVERIFY(!doc->toPlainText().contains("## "));  // rendered, not shown as source
        int headings = 0;
        // Each block that is a heading adds 1, since the comparison counts as 0 or 1. Text shown
        // as plain source would have no heading levels and give 0.
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            headings += b.blockFormat().headingLevel() > 0;
        QVERIFY2(headings >= 8, qPrintable(QString::number(headings)));
        for (const char* word : {"PROCAR_band", "LORBIT", "ISPIN", "LNONCOLLINEAR", "POINTS.json",
                                 "CONTCAR", "orvalis-cli", "~default.json", "Save as .csv"})
            QVERIFY2(doc->toPlainText().contains(QString::fromLatin1(word)), word);
        const QString about = Help::about_text();
        QVERIFY(about.startsWith(
            "This is a program to plot electronic band structures, density of states (DOS),  "
            "and partial DOS, computed using the commercial software VASP. \n\n"));
        QVERIFY(about.endsWith("\n\n\nThank you for choosing the Orvalis. \n \n"));
        // The text opens with one sentence and two line breaks, as checked above. Split at the
        // breaks, part 0 is the sentence, part 1 is empty and part 2 is the line with the version.
        QCOMPARE(about.split('\n')[2].contains("v1.0"), true);

        // At 80 characters a line, "states" starts the second display line of its paragraph.
        Help* welcome = helps[0];
        // helps[0] is the first welcome window, because findChildren() lists the children in the
        // order they were added. It has to be shown first, as the line breaks exist only once the
        // text is laid out at its width.
        welcome->screen_help->show();
        QVERIFY(QTest::qWaitForWindowExposed(welcome->screen_help));
        // Each line break starts a new block: 0 is the greeting, 1 is empty and 2 begins with "You
        // can create". The characters before "states" in it, with the five spaces after "of", are
        // exactly 80, so a line of another width would break elsewhere.
        QTextBlock block = welcome->text->document()->findBlockByNumber(2);
        QTextLayout* layout = block.layout();
        QVERIFY(layout->lineCount() >= 2);
        QVERIFY2(block.text().mid(layout->lineAt(1).textStart()).startsWith("states"),
                 qPrintable(block.text().mid(layout->lineAt(1).textStart())));

        // The main window stays usable: its controls take input while help windows are open.
        QTest::keyClicks(h.find<EntryItem>("ymax")->entry, "5");
        QCOMPARE(h.find<EntryItem>("ymax")->get_name(), QString("25"));
    }

    void exitEndsProgramAndClosesHelpWindows() {
        auto h = std::make_unique<Harness>();
        h->m->welcome();
        // QPointer turns null when its widget is destroyed, so it can be asked after the window
        // has gone; a plain pointer would dangle.
        QPointer<QWidget> help = h->window.findChildren<Help*>().front()->screen_help;
        h->m->close_program();
        // The harness records the request to quit in a flag, so the test process goes on and can
        // check what follows.
        QVERIFY(h->quit);
        h.reset();  // the main window goes, and its help windows with it
        QVERIFY(help.isNull());
    }

    void windowManagerCloseEndsProgram() {
        Harness h;
        h.window.show();
        // Closing the window itself, as its title bar button does, must end the program just as
        // the Exit command does.
        h.window.close();
        QVERIFY(h.quit);
    }

    void picturesComeFromWorkingDirectoryElseBuiltIn() {
        // Empty working directory: the built-in copies.
        QVERIFY(!program_icon().isNull());
        QVERIFY(program_icon().availableSizes().contains(QSize(64, 64)));
        QImage triangle = QImage::fromData(picture_bytes("rgb_triangle.png"));
        QCOMPARE(triangle.size(), QSize(800, 700));
        // Red corner at the top, blue at the lower left, green at the lower right.
        QCOMPARE(triangle.pixelColor(400, 20).red(), 255);
        QCOMPARE(triangle.pixelColor(30, 690).blue(), 255);
        QCOMPARE(triangle.pixelColor(770, 690).green(), 255);
        for (const char* bar : {"rg_line.png", "rb_line.png", "gb_line.png"}) {
            const QImage img = QImage::fromData(picture_bytes(bar));
            // The pixels read below go up to x = 500 and y = 240. Counting from 0, that needs at
            // least 501 columns and 241 rows.
            QVERIFY(img.width() >= 501 && img.height() >= 241);
            QCOMPARE(img.pixelColor(250, 220).alpha(), 255);
        }
        QCOMPARE(QImage::fromData(picture_bytes("rg_line.png")).pixelColor(0, 200),
                 QColor(255, 0, 0));
        QCOMPARE(QImage::fromData(picture_bytes("gb_line.png")).pixelColor(500, 240),
                 QColor(0, 0, 255));

        // A file in the working directory wins; an unreadable icon falls back.
        write_file("rg_line.png", "mine");
        QCOMPARE(picture_bytes("rg_line.png"), QByteArray("mine"));
        write_file("icon_band.ico", "not an icon");
        QVERIFY(!program_icon().isNull());
    }

    void emptyPlotShowsMessageForNonNumericEnergy() {
        Harness h;
        h.find<EntryItem>("minE")->update("abc");
        // Without the reset, the redraw would meet "abc" and show a message. An empty message here
        // shows that the entries go back before the plot is drawn.
        h.m->clear();  // resets the entries, so the plot is drawn again
        QCOMPARE(h.canvas()->message(), QString());
        h.find<EntryItem>("minE")->update("abc");
        // Drawn directly, with no reset before it, the plot meets "abc" and names the entry by its
        // label instead of drawing axes.
        h.m->create_empty_plot();
        QVERIFY2(h.canvas()->message().contains("min. Energy / eV"),
                 qPrintable(h.canvas()->message()));
    }
};

QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
