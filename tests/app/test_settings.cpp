// The plot settings of the main window: start from the built-in values or from
// "~default.json", File > New bringing them back, and "Save as Default" writing the file.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <memory>
#include <random>

#include "app/figure_canvas.hpp"
#include "app/main_application.hpp"
#include "app/plot_setting_variables.hpp"
#include "common/atomic_file.hpp"
#include "figure/figure.hpp"
#include "main_window_harness.hpp"

namespace {

using Harness = orvalis::test::MainWindowHarness;

// A file that can't be opened reads as empty, so comparing the result with non-empty expected text
// fails when the file is absent.
QByteArray read_all(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Opening with WriteOnly truncates, so each call replaces the whole file. The QFile destructor
// flushes and closes on return, so a window built afterwards reads the complete text. A failed
// QVERIFY here records the failure but returns only from this helper, not from the test that
// called it.
void write_all(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Returns the entries as text, not as numbers, because the tests tell "16" from "16.0". The order
// is that of numbers(), and the expected lists below depend on it.
QStringList size_texts(MainApplication& m) {
    QStringList out;
    for (const DoubleVar* v : m.settings().numbers()) out << v->get();
    return out;
}

// Looks the variables up by object name, in the order in which the switches stand in the settings
// file, label_energy first and ticks_DOS last. Each name must belong to an existing child, since
// the result of findChild is dereferenced at once.
QList<bool> switches(const MainApplication& m) {
    QList<bool> out;
    for (const char* name : {"label_energy_var", "label_energy_DOS_var", "label_ticks_var",
                             "label_DOS_var", "grid_energy_var", "grid_DOS_var", "ticks_energy_var",
                             "ticks_wavevector_var", "ticks_energy_DOS_var", "ticks_DOS_var"})
        out << m.findChild<BoolVar*>(QString::fromLatin1(name))->get();
    return out;
}

// Serves both as the exact bytes expected from a save and as the template that other tests edit.
// Those edits search for literal pieces such as "\"grid_DOS\": true", so a change in spacing,
// number format or key order here would make a replace() match nothing and leave the text as it
// was.
const QByteArray builtin_file =
    "{\"font\": \"Times New Roman\", \"color_2plot\": \"red-blue\", \"size_band_x\": 16.0, "
    "\"size_band_y\": 16.0, \"size_band_ticks\": 14.0, \"size_band_energy\": 16.0, "
    "\"size_DOS_x\": 16.0, \"size_DOS_y\": 16.0, \"size_DOS_ticks\": 16.0, \"figure_size_x\": 8.5, "
    "\"figure_size_y\": 5.0, \"figure_space_x\": 0.18, \"figure_space_y\": 0.23, "
    "\"figure_length_x\": 0.78, \"figure_length_y\": 0.68, \"label_energy\": true, "
    "\"label_energy_DOS\": false, \"label_ticks\": true, \"label_DOS\": true, \"grid_energy\": "
    "true, \"grid_DOS\": true, \"ticks_energy\": true, \"ticks_wavevector\": true, "
    "\"ticks_energy_DOS\": true, \"ticks_DOS\": true, \"color\": [0, 0, 0], \"color_hex\": "
    "\"#000000\"}";

}  // namespace

class SettingsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<orvalis::test::EmptyWorkingDirectory> work_;

  private slots:
    // QtTest calls init() before each test function, so a "~default.json" saved by one test is not
    // there when the next one builds its window.
    void init() { work_ = std::make_unique<orvalis::test::EmptyWorkingDirectory>(); }

    void startWithoutFileUsesBuiltinValuesAndSavesThemExactly() {
        Harness h;
        MainApplication& m = *h.m;
        // Built-in whole numbers show without a decimal point here ("16"), although the save below
        // writes the same value as 16.0.
        QCOMPARE(size_texts(m), (QStringList{"16", "16", "14", "16", "16", "16", "16", "8.5", "5.0",
                                             "0.18", "0.23", "0.78", "0.68"}));
        QCOMPARE(switches(m),
                 (QList<bool>{true, false, true, true, true, true, true, true, true, true}));
        QCOMPARE(m.settings().initial_font()->get(), QString("Times New Roman"));
        QCOMPARE(m.settings().initial_color_2plot()->get(), QString("red-blue"));
        QCOMPARE(m.settings().hx(), QString("#000000"));
        QVERIFY(h.errors.isEmpty());

        // The save takes what the window holds now. Nothing has been edited, so the file must
        // equal the built-in text byte for byte.
        QVERIFY(m.default_());
        QCOMPARE(read_all("~default.json"), builtin_file);
        // The listing also shows that saving leaves no second file, such as a temporary one,
        // beside the target.
        QCOMPARE(QDir::current().entryList(QDir::Files), QStringList{"~default.json"});
    }

    void startFromFileShowsStoredValuesAndWritesThemBack() {
        // Another member order, other spacing, whole numbers and a chosen colour.
        const QByteArray stored =
            "{ \"color_hex\":\"#ff8000\",\"color\":[0.99609375,0.5,0.0],\n"
            "\"font\":\"Arial\",\"color_2plot\":\"green-blue\",\"size_band_x\":20,"
            "\"size_band_y\":16.0,\"size_band_ticks\":12.5,\"size_band_energy\":10,"
            "\"size_DOS_x\":16,\"size_DOS_y\":16,\"size_DOS_ticks\":16,\"figure_size_x\":10,"
            "\"figure_size_y\":6.0,\"figure_space_x\":0.1,\"figure_space_y\":-0.25,"
            "\"figure_length_x\":1e-05,\"figure_length_y\":0.7,\"label_energy\":false,"
            "\"label_energy_DOS\":true,\"label_ticks\":true,\"label_DOS\":false,"
            "\"grid_energy\":false,\"grid_DOS\":true,\"ticks_energy\":true,"
            "\"ticks_wavevector\":false,\"ticks_energy_DOS\":true,\"ticks_DOS\":false}";
        // The file must exist before the Harness is built, because the window takes its stored
        // values while starting.
        write_all("~default.json", stored);
        Harness h;
        MainApplication& m = *h.m;
        QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join("|")));
        // Each entry keeps the spelling of the file: 20 shows as "20", 16.0 as "16.0" and 1e-05 as
        // "1e-05". Converting to double and back would lose the difference between the first two.
        QCOMPARE(size_texts(m), (QStringList{"20", "16.0", "12.5", "10", "16", "16", "16", "10",
                                             "6.0", "0.1", "-0.25", "1e-05", "0.7"}));
        QCOMPARE(switches(m),
                 (QList<bool>{false, true, true, false, false, true, true, false, true, false}));
        QCOMPARE(m.settings().initial_font()->get(), QString("Arial"));
        QCOMPARE(m.settings().initial_color_2plot()->get(), QString("green-blue"));
        // The stored colour pair agrees on a scale of 256: 0xff is 255 and 255/256 = 0.99609375,
        // while 0x80 is 128 and 128/256 = 0.5.
        QCOMPARE(m.settings().hx(), QString("#ff8000"));

        QVERIFY(m.default_());
        // Writing back normalises the text. The keys return to the fixed order with "color" near
        // the end, whole numbers gain a decimal (20 becomes 20.0), and the colour components come
        // out unchanged.
        QCOMPARE(read_all("~default.json"),
                 QByteArray("{\"font\": \"Arial\", \"color_2plot\": \"green-blue\", "
                            "\"size_band_x\": 20.0, \"size_band_y\": 16.0, \"size_band_ticks\": "
                            "12.5, \"size_band_energy\": 10.0, \"size_DOS_x\": 16.0, "
                            "\"size_DOS_y\": 16.0, \"size_DOS_ticks\": 16.0, \"figure_size_x\": "
                            "10.0, \"figure_size_y\": 6.0, \"figure_space_x\": 0.1, "
                            "\"figure_space_y\": -0.25, \"figure_length_x\": 1e-05, "
                            "\"figure_length_y\": 0.7, \"label_energy\": false, "
                            "\"label_energy_DOS\": true, \"label_ticks\": true, \"label_DOS\": "
                            "false, \"grid_energy\": false, \"grid_DOS\": true, \"ticks_energy\": "
                            "true, \"ticks_wavevector\": false, \"ticks_energy_DOS\": true, "
                            "\"ticks_DOS\": false, \"color\": [0.99609375, 0.5, 0.0], "
                            "\"color_hex\": \"#ff8000\"}"));
    }

    void unknownFontOrSchemeLeavesTheChoiceAlone() {
        QByteArray text = builtin_file;
        // "RED-BLUE" differs from a known scheme only in case, so the test also requires the match
        // to be case-sensitive.
        text.replace("\"Times New Roman\"", "\"Comic Sans\"")
            .replace("\"red-blue\"", "\"RED-BLUE\"");
        write_all("~default.json", text);
        Harness h;
        QCOMPARE(h.m->settings().initial_font()->get(), QString());  // empty at start
        QCOMPARE(h.m->settings().initial_color_2plot()->get(), QString());
        // An unknown choice is passed over silently, unlike a missing key or a value of the wrong
        // kind, which faultyFileIsReportedOnceAndLeftUntouched expects to be reported.
        QVERIFY(h.errors.isEmpty());
        h.m->settings().initial_font()->set("Cambria");
        h.m->settings().initial_color_2plot()->set("red-green");
        h.m->clear();  // on File > New the current choice stays
        QCOMPARE(h.m->settings().initial_font()->get(), QString("Cambria"));
        QCOMPARE(h.m->settings().initial_color_2plot()->get(), QString("red-green"));
    }

    // Runs clear() twice, first with no stored file and then with one, to separate what comes from
    // the settings from what is reset to a fixed value either way.
    void newBringsBackStoredValuesAndResetsEnergyWindow() {
        Harness h;
        MainApplication& m = *h.m;
        DoubleVar* font_size_band_x = h.find<DoubleVar>("font_size_band_x");
        EntryItem* minE = h.find<EntryItem>("minE");
        font_size_band_x->set("30");
        h.find<BoolVar>("grid_DOS_var")->set(false);
        m.settings().set_band_colour(QColor(128, 128, 128));
        minE->update("-2");
        h.find<EntryItem>("maxE")->update("3");
        h.find<EntryItem>("Eres")->update("0.1");
        h.find<EntryItem>("set_dpi")->update("300");
        h.find<EntryItem>("ymax")->update("9");
        m.clear();
        QCOMPARE(font_size_band_x->get(), QString("16"));
        QVERIFY(h.find<BoolVar>("grid_DOS_var")->get());
        QCOMPARE(m.settings().hx(), QString("#000000"));
        QCOMPARE(minE->get_name(), QString("-5"));
        QCOMPARE(h.find<EntryItem>("maxE")->get_name(), QString("5"));
        QCOMPARE(h.find<EntryItem>("Eres")->get_name(), QString("0.05"));
        QCOMPARE(h.find<EntryItem>("set_dpi")->get_name(), QString("100"));
        // ymax keeps the typed 9: New resets the energy window, its resolution and the dpi, but
        // not this entry.
        QCOMPARE(h.find<EntryItem>("ymax")->get_name(), QString("9"));

        // With a stored file, New brings back the file's values, the energy window still reset.
        font_size_band_x->set("22");
        // Stores 22 as the new default. The later "40" is never saved, so clear() must replace it
        // with the file's value, shown as "22.0" because the save wrote a decimal.
        QVERIFY(m.default_());
        font_size_band_x->set("40");
        minE->update("-1");
        m.clear();
        QCOMPARE(font_size_band_x->get(), QString("22.0"));
        QCOMPARE(minE->get_name(), QString("-5"));
    }

    void faultyFileIsReportedOnceAndLeftUntouched() {
        struct Case {
            QByteArray text;
            QString named;       // what the message must name
            QString ticks_text;  // what "Font Size Bandstructure ticks x" then shows
        };
        QByteArray missing = builtin_file;
        // The trailing comma and space are removed with the key, so the text stays valid JSON and
        // the missing key is its only fault.
        missing.replace("\"size_band_ticks\": 14.0, ", "");
        QByteArray wrong_kind = builtin_file;
        wrong_kind.replace("\"grid_DOS\": true", "\"grid_DOS\": \"yes\"");
        // The expected tick text shows where the number came from. "14" is the built-in value,
        // used when the file can't be parsed or lacks the key; "14.0" is read from the file, since
        // a bad grid_DOS must not discard the good entries around it.
        const Case cases[] = {
            {"{\"font\": \"Arial\",", "not valid JSON", "14"},
            {missing, "\"size_band_ticks\" is missing", "14"},
            {wrong_kind, "\"grid_DOS\" is not true or false", "14.0"},
        };
        for (const Case& c : cases) {
            write_all("~default.json", c.text);
            // A new window for each case starts with an empty error list, so the counts below
            // belong to this file alone.
            Harness h;
            QCOMPARE(h.errors.size(), 1);
            QVERIFY2(h.errors[0].contains(c.named), qPrintable(h.errors[0]));
            QVERIFY2(h.errors[0].contains("~default.json"), qPrintable(h.errors[0]));
            // The built-in value stands in for what is wrong; the rest comes from the file.
            QCOMPARE(h.find<DoubleVar>("font_size_band_ticks")->get(), c.ticks_text);
            // True in all three cases: the built-in value is true, and it also replaces the "yes"
            // of the third case.
            QVERIFY(h.find<BoolVar>("grid_DOS_var")->get());
            h.m->clear();  // the same fault is not reported again at every New
            // Lets queued events run first, so that a message posted late would still be counted.
            QCoreApplication::processEvents();
            QCOMPARE(h.errors.size(), 1);
            QCOMPARE(read_all("~default.json"), c.text);
        }
    }

    // No stored value stops the program from starting: for every number key, values that no
    // figure can use (pixels typed for inches, huge fonts, tiny or negative sizes) start the
    // window with the built-in value in their place, the key named, and the plot drawn.
    void noStoredSizeStopsTheStart() {
        // The fixed seed gives the same sequence of values on every run, so a failure can be
        // repeated.
        std::mt19937 rng(7);
        // Many of these are bad for one key and fine for another. For the figure width, 49.9 and
        // 50.5 lie on either side of the limit of 50 inches.
        const char* extremes[] = {"400", "1e308", "-1",    "0",     "0.0001", "5e-324",
                                  "201", "50.5",  "32767", "1e-07", "2.5",    "49.9"};
        for (const auto& k : orvalis::number_settings()) {
            // The draws are independent, so a key may get the same value twice and does not meet
            // the whole list.
            for (int trial = 0; trial < 4; ++trial) {
                const QByteArray value = extremes[rng() % std::size(extremes)];
                QByteArray text = builtin_file;
                // The quotes and colon make the search match a whole key, not a part of a longer
                // one.
                const QByteArray key = QByteArray("\"") + k.key + "\": ";
                // Cuts out just the number: in "\"size_band_y\": 16.0, " the position at is the 1
                // and end is the comma, so the four characters 16.0 are replaced. Each number key
                // must therefore be in builtin_file with a comma after its value.
                const int at = text.indexOf(key) + key.size();
                const int end = text.indexOf(',', at);
                text.replace(at, end - at, value);
                write_all("~default.json", text);
                Harness h;
                QVERIFY(h.canvas()->figure() != nullptr);
                QVERIFY(!h.canvas()->image().isNull());
                QVERIFY2(h.canvas()->message().isEmpty(), qPrintable(h.canvas()->message()));
                const double v = value.toDouble();
                // Asks the program's own rule whether the value is acceptable, so this test checks
                // that start-up follows the rule, not where the limits lie.
                const bool usable = orvalis::number_setting_problem(k, v).empty();
                QCOMPARE(h.errors.size(), usable ? 0 : 1);
                if (!usable)
                    QVERIFY2(h.errors[0].contains(QString("\"") + k.key + "\""),
                             qPrintable(h.errors[0]));
            }
        }
    }

    // A width typed in pixels ("400") is refused where it is typed, naming the entry; the
    // window goes on with the figure it had.
    void typedFigureSizeOutOfRangeIsRefused() {
        Harness h;
        h.m->Edit_graph();
        h.find<DoubleVar>("size_x")->set("400");
        h.m->Top()->close_update_graph();
        // The refused close leaves the dialog open, so the entry can be corrected in place.
        QVERIFY(h.m->Top());
        QCOMPARE(h.errors.size(), 1);
        QVERIFY2(h.errors[0].contains("Figure Width: \"400\" must be at most 50 (inches)"),
                 qPrintable(h.errors[0]));
        // The refused "400" is still in the entry, so saving is refused too, with a second message
        // and no file created.
        QVERIFY(!h.m->default_());
        QCOMPARE(h.errors.size(), 2);
        QVERIFY(!QFile::exists("~default.json"));
        h.find<DoubleVar>("size_x")->set("10");
        h.m->Top()->close_update_graph();
        QVERIFY(!h.m->Top());
        // 1000 pixels at 100 dpi; the plot area shows it at its own scale.
        QCOMPARE(h.canvas()->figure()->pixel_width(), 1000);
        QCOMPARE(h.canvas()->image().width(), qRound(1000 * h.canvas()->scale()));
    }

    void wrongSizeEntryKeepsTheFileAsItWas() {
        Harness h;
        // Written after the window has started, so it only provides known bytes that a refused
        // save must not touch.
        write_all("~default.json", builtin_file);
        h.find<DoubleVar>("size_y")->set("five");
        QVERIFY(!h.m->default_());
        QCOMPARE(h.errors.size(), 1);
        QVERIFY2(h.errors[0].contains("Figure Height"), qPrintable(h.errors[0]));
        QCOMPARE(read_all("~default.json"), builtin_file);
        // "five" is no number at all, while "0" parses but is no usable height; both must be
        // refused under the entry's label.
        h.find<DoubleVar>("size_y")->set("0");
        QVERIFY(!h.m->default_());
        QVERIFY2(h.errors[1].contains("Figure Height"), qPrintable(h.errors[1]));
    }

    void unwritableFileIsReported() {
        Harness h;
        write_all("~default.json", builtin_file);
        // Without this change a save would write the very bytes already in the file, and the last
        // comparison would hold even if the file had been replaced.
        h.find<DoubleVar>("font_size_band_x")->set("20");
        // Declared before the override so that the real file operations come back when the test
        // ends; otherwise later saves would meet the failing rename.
        orvalis::ScopedFileOps restore;
        // Fails the way the system call does, returning -1 with errno set, so the save reaches its
        // last step and can't put the new file in place.
        orvalis::file_ops().rename = [](const char*, const char*) {
            errno = EACCES;
            return -1;
        };
        QVERIFY(!h.m->default_());
        QCOMPARE(h.errors.size(), 1);
        QVERIFY2(h.errors[0].contains("~default.json"), qPrintable(h.errors[0]));
        QCOMPARE(read_all("~default.json"), builtin_file);
    }
};

// Generates main(), which runs the private slots as tests. The .moc include after it is needed
// because a class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(SettingsTest)
#include "test_settings.moc"
