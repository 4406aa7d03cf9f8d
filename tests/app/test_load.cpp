// Load and Save as .csv in the main window: a Load keeps its results and enables Plot and the
// checkboxes by the counts; a file that does not fit shows its message and leaves the earlier
// results and the Plot button as they were; the CSV files hold the last Load's numbers.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "analysis/csv_export.hpp"
#include "analysis/load_pipeline.hpp"
#include "app/main_application.hpp"
#include "common/error.hpp"
#include "main_window_harness.hpp"

namespace {

// A main window whose boxes and choosers answer from the test instead of blocking.
using Harness = orvalis::test::MainWindowHarness;

// A copy of a calculation folder of the repository or of the real VASP outputs.
QString copy_folder(const QTemporaryDir& tmp, const QString& from, const QString& name) {
    const QString to = tmp.filePath(name);
    std::filesystem::copy(from.toStdString(), to.toStdString(),
                          std::filesystem::copy_options::recursive);
    return to;
}

void write_file(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QByteArray read_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

const QString example = QStringLiteral(ORVALIS_SOURCE_DIR "/examples/model-CsCl");
const QString mos2 = QStringLiteral(ORVALIS_REALDATA "/MoS2");

// What the core says about the folder as it stands, for comparing with the box's text.
QString core_message(const QString& folder, const std::vector<std::string>& species,
                     const char* eres = "0.05") {
    try {
        orvalis::load_folder(folder.toStdString(), species, {"-5", "5", eres});
    } catch (const orvalis::Error& e) {
        return QString::fromStdString(e.what());
    }
    return QStringLiteral("no error");
}

}  // namespace

class TestLoad : public QObject {
    Q_OBJECT
  private slots:

    // Folders as VASP leaves them: Open File takes a band run with its vasprun.xml as it lies,
    // and a metal loads with its Fermi energy as the zero and draws the DOS VASP computed.
    void vaspFoldersLoadAndDrawAsTheyLie() {
        const QString si = QStringLiteral(ORVALIS_REALDATA "/Si-vasprun");
        if (!QFile::exists(si + "/vasprun.xml")) QSKIP("the real files are not at hand");
        Harness h;
        h.window.resize(1400, 900);
        h.window.show();
        h.open(si);
        h.load();
        QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join("\n")));
        QCOMPARE(h.m->session().last_load()->origin.band_source, std::string("vasprun.xml"));
        h.m->plot_electronic_structure();
        QCoreApplication::processEvents();
        QVERIFY(h.canvas()->figure());
        orvalis::test::screenshot(h.window, "vasp-folder");

        h.open(QStringLiteral(ORVALIS_TEST_DATA "/vasp-metal"));
        h.m->set_zero_at_fermi_energy(true);
        h.find<StringVar>("dos_mode_var")->set(QStringLiteral("vasp"));
        h.load();
        QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join("\n")));
        const orvalis::LoadResult& metal = *h.m->session().last_load();
        QCOMPARE(metal.origin.zero, std::string("efermi"));
        QVERIFY(metal.origin.metal);
        QVERIFY(h.find<QLabel>("status_line")->text().contains(QStringLiteral("metal")));
        h.m->plot_electronic_structure();
        QCoreApplication::processEvents();
        QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join("\n")));
        QVERIFY(h.canvas()->figure());
        orvalis::test::screenshot(h.window, "metal-fermi-zero-vasp-dos");
    }
    void loadKeepsResultsAndEnablesByCounts() {
        if (!QDir(mos2).exists()) QSKIP("real VASP files not found beside the project");
        QTemporaryDir tmp;
        Harness h;
        h.open(copy_folder(tmp, example, "CsCl"));
        QVERIFY(!h.find<QPushButton>("plot_button")->isEnabled());
        h.load();
        QCOMPARE(h.errors, QStringList());
        QVERIFY(h.m->session().last_load());
        QCOMPARE(h.m->session().last_load()->species, (std::vector<std::string>{"Cs", "Cl"}));
        QCOMPARE(h.m->session().last_load()->list_energy[2], std::string("0.05"));
        QVERIFY(h.find<QPushButton>("plot_button")->isEnabled());
        QVERIFY(h.find<QCheckBox>("pDOS_E")->isEnabled());  // 2 species
        QVERIFY(h.find<QCheckBox>("pDOS_O")->isEnabled());  // s, p, d

        // MoS2: 2 species, 9 orbital columns.
        h.open(copy_folder(tmp, mos2, "MoS2"));
        h.load();
        QCOMPARE(h.errors, QStringList());
        QVERIFY(h.find<QCheckBox>("pDOS_E")->isEnabled());
        QVERIFY(!h.find<QCheckBox>("pDOS_O")->isEnabled());
    }

    // Each file or entry that does not fit: its message in the error box, the earlier
    // results untouched, Plot as it was.
    void malformedFileShowsItsMessageAndKeepsEarlierResults_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("eres");
        QTest::addColumn<QString>("start");
        QTest::newRow("PROCAR_band header")
            << "PROCAR_band" << QByteArray("PROCAR\n# of k-points: 75\n") << "0.05"
            << "/PROCAR_band:2: expected the header";
        QTest::newRow("PROCAR_DOS cut short") << "PROCAR_DOS" << QByteArray() << "0.05"
                                              << "/PROCAR_DOS: is empty; expected a PROCAR file";
        QTest::newRow("POINTS.json sum")
            << "POINTS.json" << QByteArray("[10, 10, 14, 17, 14, 11]") << "0.05"
            << "/POINTS.json: the segment counts add up to 76 k-points";
        QTest::newRow("POINTS.json empty") << "POINTS.json" << QByteArray("[]") << "0.05"
                                           << "/POINTS.json: holds an empty list";
        QTest::newRow("CONTCAR counts")
            << "CONTCAR" << QByteArray("x\n1.0\n1 0 0\n0 1 0\n0 0 1\nCs Cl\n1 2\nDirect\n")
            << "0.05"
            << "/CONTCAR:7: the ion counts add up to 3 ions";
        QTest::newRow("KPOINTS without blank lines")
            << "KPOINTS" << QByteArray("t\n75\nReciprocal\n0 0 0 1 G\n") << "0.05"
            << "/KPOINTS: the number of segments (point blocks separated by blank lines) is 1";
        QTest::newRow("resolution 0") << "" << QByteArray() << "0"
                                      << "Energy resolution / eV: 0 must be greater than 0";
    }
    void malformedFileShowsItsMessageAndKeepsEarlierResults() {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(QString, eres);
        QFETCH(QString, start);
        QTemporaryDir tmp;
        Harness h;
        const QString folder = copy_folder(tmp, example, "CsCl");
        h.open(folder);
        h.load();
        QCOMPARE(h.errors, QStringList());
        const std::shared_ptr<const orvalis::LoadResult> before = h.m->session().last_load();
        const orvalis::LoadResult copy = *before;

        if (!file.isEmpty()) write_file(folder + "/" + file, text);
        h.find<EntryItem>("Eres")->set_name(eres);
        h.load();
        QCOMPARE(h.errors.size(), 1);
        const QString expected = (file.isEmpty() ? QString() : folder) + start;
        QVERIFY2(h.errors[0].startsWith(expected),
                 qPrintable(h.errors[0] + "\nexpected: " + expected));
        QCOMPARE(h.errors[0], core_message(folder, {"Cs", "Cl"}, eres.toLatin1().constData()));
        QCOMPARE(h.m->session().last_load(), before);  // the same results, not a half-done new Load
        QCOMPARE(h.m->session().last_load()->Band.energy.data, copy.Band.energy.data);
        QCOMPARE(h.m->session().last_load()->DOS.totDOS_DOS, copy.DOS.totDOS_DOS);
        QVERIFY(h.find<QPushButton>("plot_button")->isEnabled());
    }

    // A failed first Load leaves Plot disabled.
    void failedFirstLoadLeavesPlotDisabled() {
        QTemporaryDir tmp;
        Harness h;
        const QString folder = copy_folder(tmp, example, "CsCl");
        write_file(folder + "/POINTS.json", "[1");
        h.open(folder);
        h.load();
        QCOMPARE(h.errors.size(), 1);
        QVERIFY(h.errors[0].startsWith(folder + "/POINTS.json:1: is not valid JSON"));
        QVERIFY(!h.m->session().last_load());
        QVERIFY(!h.find<QPushButton>("plot_button")->isEnabled());
        QVERIFY(!h.find<QCheckBox>("pDOS_E")->isEnabled());
    }

    void saveCsvWritesTheLastLoad() {
        if (!QDir(mos2).exists()) QSKIP("real VASP files not found beside the project");
        QTemporaryDir tmp;
        Harness h;
        h.open(copy_folder(tmp, example, "CsCl"));
        h.load();
        h.m->plot_electronic_structure();
        QVERIFY(h.find<QPushButton>("save_fig_csv_button")->isEnabled());

        h.m->save_csv_file();  // cancelled: nothing written
        QCOMPARE(h.chooser_titles, QStringList{"Save file"});
        QCOMPARE(h.chooser_filters, QStringList{"CSV (Comma delimited) (*.csv)"});
        QCOMPARE(QDir(tmp.path()).entryList(QDir::Files), QStringList());

        // After Open File of another folder and before its Load: the last Load's numbers with
        // the last Load's species names.
        h.open(copy_folder(tmp, mos2, "MoS2"));
        h.save_names << tmp.filePath("result.csv");
        h.m->save_csv_file();
        QCOMPARE(h.errors, QStringList());
        const QByteArray dos = read_file(tmp.filePath("result.csv_DOS.csv"));
        QVERIFY(dos.startsWith("Energy / eV, Total DOS , Cs  , Cl  , s , p , d\n"));
        QCOMPARE(dos.toStdString(), orvalis::dos_csv_text(*h.m->session().last_load()));
        QCOMPARE(read_file(tmp.filePath("result.csv_Band.csv")).toStdString(),
                 orvalis::band_csv_text(*h.m->session().last_load()));

        // A folder that cannot be written: the message, nothing else.
        h.save_names << tmp.filePath("missing/result");
        h.m->save_csv_file();
        QCOMPARE(h.errors.size(), 1);
        QVERIFY2(h.errors[0].startsWith(tmp.filePath("missing/result_DOS.csv") +
                                        ": cannot write into folder"),
                 qPrintable(h.errors[0]));
    }
};

QTEST_MAIN(TestLoad)
#include "test_load.moc"
