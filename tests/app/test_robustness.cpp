// The main window driven the way a hurried user drives it: Open File, Load, Plot, Plot VASP,
// New, Save, Save as .csv, Edit Graph and the KPOINTS dialog in random order, with good and bad
// folders, bad entries, cancelled choosers and both answers to every question, for a few
// thousand steps. After every step the enabling rules of the workflow must hold, as a model of
// them predicts, and nothing may crash.
//
// The run is reproducible: ORVALIS_ROBUSTNESS_SEED and ORVALIS_ROBUSTNESS_STEPS choose the
// seed and the number of steps; a failure prints the seed and the last steps taken.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <deque>
#include <random>

#include "app/edit_graph_dialog.hpp"
#include "app/entry_item.hpp"
#include "app/export_runner.hpp"
#include "app/kpoints_dialog.hpp"
#include "app/load_runner.hpp"
#include "app/main_application.hpp"
#include "bandplot/plot_settings.hpp"

namespace {

// What the workflow's rules say the window's controls are.
struct Model {
    bool load = false, plot = false, elemental = false, orbital = false, save = false;
    bool loaded_since_open = false;  // Plot VASP acts only then
    bool ever_loaded = false;
};

template <class T>
const T& pick(std::mt19937& rng, const std::vector<T>& v) {
    return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)];
}

bool coin(std::mt19937& rng, double p = 0.5) { return std::bernoulli_distribution(p)(rng); }

void copy_folder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QString& f : QDir(from).entryList(QDir::Files))
        QFile::copy(from + "/" + f, to + "/" + f);
}

void write_file(const QString& path, const QByteArray& data) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(data);
}

}  // namespace

class TestRobustness : public QObject {
    Q_OBJECT
  private slots:
    void randomWorkflowKeepsTheEnablingRules();
};

void TestRobustness::randomWorkflowKeepsTheEnablingRules() {
    const unsigned seed = qEnvironmentVariableIsSet("ORVALIS_ROBUSTNESS_SEED")
                              ? qEnvironmentVariableIntValue("ORVALIS_ROBUSTNESS_SEED")
                              : 20261215u;
    const int steps = qEnvironmentVariableIsSet("ORVALIS_ROBUSTNESS_STEPS")
                          ? qEnvironmentVariableIntValue("ORVALIS_ROBUSTNESS_STEPS")
                          : 4000;
    std::mt19937 rng(seed);

    // The working directory holds the defaults file the window reads and writes.
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString old_cwd = QDir::currentPath();
    QDir::setCurrent(work.path());

    // Calculation folders, copied so the KPOINTS dialog may write into them too.
    const QString example = QStringLiteral(ORVALIS_SOURCE_DIR) + "/examples/model-CsCl";
    const QString good = work.path() + "/CsCl";
    copy_folder(example, good);
    const QString good2 = work.path() + "/CsCl-again";
    copy_folder(example, good2);
    const QString no_points = work.path() + "/no-points";
    copy_folder(example, no_points);
    QFile::remove(no_points + "/POINTS.json");
    const QString short_contcar = work.path() + "/short-contcar";
    copy_folder(example, short_contcar);
    write_file(short_contcar + "/CONTCAR", "CsCl\n1.0\n4 0 0\n");
    const QString bad_procar = work.path() + "/bad-procar";
    copy_folder(example, bad_procar);
    write_file(bad_procar + "/PROCAR_DOS", "PROCAR lm decomposed\n# of k-points: 9\n");
    const QString wrong_counts = work.path() + "/wrong-counts";
    copy_folder(example, wrong_counts);
    write_file(wrong_counts + "/POINTS.json", "[3, 4]");
    const QString out = work.path() + "/out";
    QDir().mkpath(out);

    // Folder chooser answers: accepted ones and ones Open File must refuse.
    // `good` may receive KPOINTS files from the dialog (and then fail to Load); `good2` never.
    // A folder without POINTS.json is accepted: its KPOINTS gives the path by its labels.
    const std::vector<QString> accepted{good, good2, good2, bad_procar, wrong_counts, no_points};
    const std::vector<QString> refused{"", short_contcar, work.path() + "/gone", work.path()};
    const std::vector<QString> energies{"-5", "5",     "0.05", "-3", "3",   "0.1", "5.0", "abc",
                                        "",   "1e400", "0",    "-0", "nan", "4",   " 2 "};
    const std::vector<QString> resolutions{"0.05", "0.1", "0.5", "0", "-0.05", "abc", "", "1e400"};
    const std::vector<QString> dpis{"100", "10", "30", "abc", "", "0", "50.5", "-100", "1e400"};
    const std::vector<QString> sizes{"16", "8.5", "0", "-3", "abc", "", "1e400", "0.5", "12.0"};
    const std::vector<QString> lattice{"1",      "3.2", "5",  "0",   "-1",  "abc", "",
                                       "1e-300", "90",  "60", "120", "180", "100", "80"};
    const std::vector<QString> points{"10", "2", "1", "0", "-5", "abc", "", "3.5", "100000000"};
    const std::vector<QString> save_names{"",
                                          out + "/fig.png",
                                          out + "/fig.pdf",
                                          out + "/fig.eps",
                                          out + "/fig",
                                          out + "/result.csv",
                                          work.path() + "/gone/fig.png"};

    // The user's configuration (Open Recent and the choosers' folders) in a folder of its own.
    QTemporaryDir configuration;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configuration.path());
    QMainWindow window;
    auto* m = new MainApplication(&window);
    // The controls a user works, by the names the workflow gives them.
    const auto button = [&](const char* name) {
        return window.findChild<QAbstractButton*>(QString::fromLatin1(name));
    };
    const auto entry = [&](const char* name) {
        return window.findChild<EntryItem*>(QString::fromLatin1(name));
    };
    QAbstractButton* load_button = button("load_button");
    QAbstractButton* plot_button = button("plot_button");
    QAbstractButton* save_figure_button = button("save_figure_button");
    QAbstractButton* save_fig_csv_button = button("save_fig_csv_button");
    QAbstractButton* pDOS_E = button("pDOS_E");
    QAbstractButton* pDOS_O = button("pDOS_O");
    EntryItem* minE = entry("minE");
    EntryItem* maxE = entry("maxE");
    EntryItem* Eres = entry("Eres");
    EntryItem* set_dpi = entry("set_dpi");
    // A Load and a figure file run on other threads: a step ends when those it started have
    // ended.
    auto settle = [&] {
        QVERIFY(m->loader().wait_for_load());
        QVERIFY(m->exporter().wait_for_export());
        QVERIFY(m->loader().wait_for_load());
        QCoreApplication::processEvents();
    };
    QStringList errors;
    std::deque<QString> trail;
    auto note = [&](const QString& s) {
        trail.push_back(s);
        if (trail.size() > 40) trail.pop_front();
    };
    QString folder_answer;
    m->prompts().show_error = [&](const QString& t) { errors << t; };
    m->prompts().choose_folder = [&] { return folder_answer; };
    m->prompts().choose_save_file = [&](const QString&, const QString&, QString*) {
        return pick(rng, save_names);
    };
    m->prompts().ask_yes_no = [&](const QString&, const QString&) { return coin(rng); };
    m->prompts().ask_ok_cancel = [&](const QString&, const QString&) { return coin(rng); };
    m->prompts().choose_colour = [&](const QColor&) -> std::optional<QColor> {
        if (coin(rng)) return std::nullopt;
        return QColor(int(rng() % 256), int(rng() % 256), int(rng() % 256));
    };
    m->prompts().quit_program = [] {};
    QCoreApplication::processEvents();

    Model model;
    auto fail_context = [&] {
        QString s = QStringLiteral("seed %1; last steps:\n").arg(seed);
        for (const auto& t : trail) s += "  " + t + "\n";
        return s;
    };
    auto check = [&](int step) {
        const auto ctx = [&] {
            return qPrintable(QStringLiteral("step %1, ").arg(step) + fail_context());
        };
        QVERIFY2(load_button->isEnabled() == model.load, ctx());
        QVERIFY2(plot_button->isEnabled() == model.plot, ctx());
        QVERIFY2(pDOS_E->isEnabled() == model.elemental, ctx());
        QVERIFY2(pDOS_O->isEnabled() == model.orbital, ctx());
        QVERIFY2(save_figure_button->isEnabled() == model.save, ctx());
        QVERIFY2(save_fig_csv_button->isEnabled() == model.save, ctx());
        // A disabled checkbox is never ticked, and the two are never ticked together.
        QVERIFY2(pDOS_E->isEnabled() || !pDOS_E->isChecked(), ctx());
        QVERIFY2(pDOS_O->isEnabled() || !pDOS_O->isChecked(), ctx());
        QVERIFY2(!(pDOS_E->isChecked() && pDOS_O->isChecked()), ctx());
        QVERIFY2(!model.plot || model.load, ctx());
    };
    auto after_new = [&] { model.load = model.plot = model.elemental = model.orbital = false; };
    // A completed Load replaces the kept result (a refused one keeps everything as it was);
    // besides the Load button, Plot, Save and Edit Graph's Save/Close may run one, after the
    // question about a changed energy range.
    int loads_completed = 0, kpoints_dialogs = 0, edit_graphs = 0;
    auto after_load = [&] {
        ++loads_completed;
        model.load = model.plot = true;
        model.loaded_since_open = model.ever_loaded = true;
        // The example folder: two species (Cs, Cl) and three orbital columns (s, p, d).
        model.elemental = model.orbital = true;
    };

    for (int step = 0; step < steps; ++step) {
        const auto result_before = m->session().last_load();
        // A modal dialog takes the input: while one is open, only it is used.
        if (auto* kd = m->kpoints_window(); kd && kd->isVisible()) {
            kd->ask_ok_cancel = [&](const QString&, const QString&) { return coin(rng, 0.3); };
            switch (rng() % 6) {
                case 0:
                    kd->crystal_menu->setCurrentIndex(int(rng() % kd->crystal_menu->count()));
                    note("KPOINTS: crystal system " + kd->crystal_menu->currentText());
                    break;
                case 1: {
                    EntryItem* e =
                        pick(rng, std::vector<EntryItem*>{kd->lattice_a, kd->lattice_b,
                                                          kd->lattice_c, kd->lattice_alpha,
                                                          kd->lattice_beta, kd->lattice_gamma});
                    e->set_name(pick(rng, lattice));
                    kd->minimum_d->set_name(pick(rng, points));
                    note("KPOINTS: entries typed");
                    break;
                }
                case 2:
                    note("KPOINTS: Create List");
                    kd->create_list_button->click();
                    break;
                case 3:
                    if (!kd->Check_path_button.empty()) {
                        kd->Check_path_button[rng() % kd->Check_path_button.size()]->click();
                        note("KPOINTS: segment ticked or unticked");
                    }
                    break;
                case 4: {
                    folder_answer =
                        coin(rng)
                            ? out
                            : pick(rng, std::vector<QString>{"", good, work.path() + "/gone"});
                    note("KPOINTS: Create KPOINTS file into \"" + folder_answer + "\"");
                    kd->create_kpoints_button->click();
                    break;
                }
                default:
                    note("KPOINTS: Close");
                    kd->close_kpoints_button->click();
                    break;
            }
            settle();
            if (m->session().last_load() != result_before) after_load();
            check(step);
            if (QTest::currentTestFailed()) break;
            continue;
        }
        if (QDialog* top = m->Top(); top && top->isVisible()) {
            const auto buttons = top->findChildren<QPushButton*>();
            const auto boxes = top->findChildren<QCheckBox*>();
            const auto menus = top->findChildren<QComboBox*>();
            switch (rng() % 5) {
                case 0: {
                    const auto& numbers = orvalis::number_settings();
                    const auto& field = numbers[rng() % numbers.size()];
                    if (auto* size = top->findChild<QLineEdit*>(QString::fromLatin1(field.caption) +
                                                                QStringLiteral(" entry")))
                        size->setText(pick(rng, sizes));
                    note("Edit Graph: size typed");
                    break;
                }
                case 1:
                    if (!boxes.isEmpty()) boxes[int(rng() % boxes.size())]->click();
                    if (!menus.isEmpty()) {
                        QComboBox* c = menus[int(rng() % menus.size())];
                        c->setCurrentIndex(int(rng() % c->count()));
                    }
                    note("Edit Graph: switch or menu changed");
                    break;
                default: {
                    QPushButton* b = buttons[int(rng() % buttons.size())];
                    note("Edit Graph: " + b->text());
                    b->click();
                    break;
                }
            }
            settle();
            if (m->session().last_load() != result_before) after_load();
            check(step);
            if (QTest::currentTestFailed()) break;
            continue;
        }

        const qsizetype errors_before = errors.size();
        switch (rng() % 13) {
            case 0:
                note("New");
                m->clear();
                after_new();
                break;
            case 1:
            case 2: {
                const bool accept = coin(rng, 0.6);
                folder_answer = accept ? pick(rng, accepted) : pick(rng, refused);
                note("Open File \"" + folder_answer + "\"");
                m->open_file();
                // Only an accepted folder starts anew; a refused one or a cancelled chooser
                // leaves everything as it was.
                if (accept) {
                    after_new();
                    model.loaded_since_open = false;
                    QVERIFY2(errors.size() == errors_before,
                             qPrintable(fail_context() +
                                        (errors.isEmpty() ? QString() : errors.last())));
                    model.load = true;
                } else if (!folder_answer.isEmpty()) {
                    QVERIFY2(errors.size() == errors_before + 1, qPrintable(fail_context()));
                }
                break;
            }
            case 3:
            case 4:
                note("Load");
                load_button->click();
                break;
            case 5: {
                const bool menu = coin(rng, 0.3);
                note(menu ? "Plot VASP" : "Plot");
                const bool acts = menu ? model.loaded_since_open : plot_button->isEnabled();
                if (menu)
                    m->plot_electronic_structure();
                else
                    plot_button->click();
                if (acts) model.save = true;
                break;
            }
            case 6:
                note("Save");
                save_figure_button->click();
                break;
            case 7:
                note("Save as .csv");
                save_fig_csv_button->click();
                break;
            case 8:
                if (coin(rng)) {  // a sound window, so that Loads complete often enough
                    const bool wide = coin(rng);
                    minE->set_name(wide ? "-5" : "-3");
                    maxE->set_name(wide ? "5" : "3");
                    Eres->set_name(wide ? "0.05" : "0.1");
                } else {
                    pick(rng, std::vector<EntryItem*>{minE, maxE})->set_name(pick(rng, energies));
                    Eres->set_name(pick(rng, resolutions));
                }
                set_dpi->set_name(pick(rng, dpis));
                note("entries " + minE->get_name() + " / " + maxE->get_name() + " / " +
                     Eres->get_name() + ", dpi " + set_dpi->get_name());
                break;
            case 9:
                note("DOS choice and checkboxes");
                pick(rng, std::vector<QAbstractButton*>{button("TotalDOS"), button("partialDOS"),
                                                        button("orbitalDOS"), pDOS_E, pDOS_O})
                    ->click();
                break;
            case 10:
                note("Edit Graph");
                ++edit_graphs;
                m->Edit_graph();
                break;
            case 11:
                note("KPOINTS dialog");
                ++kpoints_dialogs;
                m->create_kpoint();
                break;
            default:
                if (coin(rng, 0.2)) {
                    write_file(work.path() + "/~default.json",
                               coin(rng) ? QByteArray("{\"font\": 3, \"size_band_x\": \"big\"")
                                         : QByteArray("{}"));
                    note("defaults file spoiled");
                } else {
                    QFile::remove(work.path() + "/~default.json");
                    note("defaults file removed");
                }
                break;
        }
        settle();
        if (m->session().last_load() != result_before) after_load();
        check(step);
        if (QTest::currentTestFailed()) break;
    }
    qInfo("%d steps: %d Loads completed, %lld messages shown, %d Edit Graph and %d KPOINTS dialogs",
          steps, loads_completed, static_cast<long long>(errors.size()), edit_graphs,
          kpoints_dialogs);
    QVERIFY2(model.ever_loaded, "the run never completed a Load; the test would prove little");
    delete m;
    QDir::setCurrent(old_cwd);
}

QTEST_MAIN(TestRobustness)
#include "test_robustness.moc"
