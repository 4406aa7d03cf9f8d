// The Edit Graph dialog: the values it shows, the band colour chooser, "Save as Default",
// "Save/Close", the window manager's close, and size entries that are not numbers.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "analysis/load_pipeline.hpp"
#include "app/edit_graph_dialog.hpp"
#include "app/entry_item.hpp"
#include "app/figure_canvas.hpp"
#include "app/main_application.hpp"
#include "app/plot_setting_variables.hpp"
#include "bandplot/plot_settings.hpp"
#include "figure/figure.hpp"
#include "main_window_harness.hpp"

namespace {

// Finds widgets of the open dialog by the wording a user sees. The look-ups start from m->Top() at
// every call, so Edit_graph() must have run and the dialog must still be open; after a completed
// close Top() is null. The tests use the results unchecked, so the captions given here must match
// the dialog's exactly.
struct Harness : orvalis::test::MainWindowHarness {
    // Relies on the dialog naming each field with its caption plus " entry", as in "Figure Width
    // entry"; without a match the result is null.
    QLineEdit* entry(const QString& caption) const {
        return m->Top()->findChild<QLineEdit*>(caption + " entry");
    }
    QCheckBox* box(const QString& text) const {
        for (QCheckBox* b : m->Top()->findChildren<QCheckBox*>())
            if (b->text() == text) return b;
        return nullptr;
    }
    QPushButton* button(const QString& text) const {
        for (QPushButton* b : m->Top()->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }
    // Follows the order of number_settings(), so the expected lists in the tests are positional:
    // "Figure Width" is the eighth value, 8.5 at first and 10.0 once edited and stored.
    QStringList entry_texts() const {
        QStringList out;
        for (const auto& f : orvalis::number_settings())
            out << entry(QString::fromLatin1(f.caption))->text();
        return out;
    }
};

// A file that cannot be opened reads as empty, the same as an empty file.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class EditGraphTest : public QObject {
    Q_OBJECT
    std::unique_ptr<orvalis::test::EmptyWorkingDirectory> work_;

  private slots:
    // Qt Test runs this before each test function. The new directory is created and entered before
    // the assignment destroys the old one, so the process does not stand in a removed directory,
    // and "~default.json" from one test is not seen by the next.
    void init() { work_ = std::make_unique<orvalis::test::EmptyWorkingDirectory>(); }

    void opensWithCurrentSettings() {
        Harness h;
        h.m->Edit_graph();
        QDialog* top = h.m->Top();
        QVERIFY(top);
        // 650 high, and wide enough for the options column beside the settings (800 before
        // it), within a 1280 x 720 screen.
        QCOMPARE(top->height(), 650);
        QVERIFY(top->width() >= 800 && top->width() <= 1280);
        // The layout's hint wins only above 800: a hint of 700 gives 800, one of 1000 gives 1000.
        QCOMPARE(top->width(), std::max(800, top->layout()->sizeHint().width()));
        QCOMPARE(top->windowModality(), Qt::ApplicationModal);
        QCOMPARE(top->palette().color(QPalette::Window), QColor("#0ba5c1"));
        // Compared as text, so "16" and "16.0" differ; these are the values with no defaults file
        // present.
        QCOMPARE(h.entry_texts(), (QStringList{"16", "16", "14", "16", "16", "16", "16", "8.5",
                                               "5.0", "0.18", "0.23", "0.78", "0.68"}));
        QCOMPARE(top->findChild<QComboBox*>("Font menu")->currentText(),
                 QString("Times New Roman"));
        QCOMPARE(top->findChild<QComboBox*>("Color for 2 Elements menu")->currentText(),
                 QString("red-blue"));
        int ticked = 0;
        for (QCheckBox* b : top->findChildren<QCheckBox*>()) ticked += b->isChecked();
        // The ten display switches and "Automatic DOS Scale" (unticked by default).
        QCOMPARE(top->findChildren<QCheckBox*>().size(), 11);
        // Two of the eleven are unticked, "Automatic DOS Scale" and "Energy Label DOS", which
        // leaves 9.
        QCOMPARE(ticked, 9);
        QVERIFY(!h.box("Energy Label DOS")->isChecked());
        // The frame is the swatch of the band colour, black until one is chosen.
        QCOMPARE(h.m->Top()->frame()->palette().color(QPalette::Window), QColor("#000000"));
        for (const char* geometry : {"Figure Move Horizontal", "Figure Move Vertical",
                                     "Figure Length Horizontal", "Figure Length Vertical"})
            QVERIFY(h.entry(geometry)->toolTip().contains("does not move"));
        QVERIFY(h.entry("Figure Width")->toolTip().isEmpty());
    }

    void controlsEditSettingsInPlace() {
        Harness h;
        h.m->Edit_graph();
        QLineEdit* e = h.entry("Font Size Bandstructure ticks y");
        // Selecting first makes the typed keys replace the old text instead of joining it.
        e->selectAll();
        QTest::keyClicks(e, "10");
        // The variable follows the typing without Save/Close, and holds the text itself;
        // plot_settings() below turns it into the number 10.0.
        QCOMPARE(h.find<DoubleVar>("font_size_band_energy")->get(), QString("10"));
        h.box("Grid Band Structure")->click();
        QVERIFY(!h.find<BoolVar>("grid_energy_var")->get());
        auto* fonts = h.m->Top()->findChild<QComboBox*>("Font menu");
        fonts->setCurrentIndex(1);
        // Qt emits textActivated only for a user's choice, not for setCurrentIndex(), so the test
        // emits it by hand.
        emit fonts->textActivated(fonts->currentText());
        QCOMPARE(h.m->settings().initial_font()->get(), QString("Arial"));
        QCOMPARE(h.m->settings().plot_settings().size_band_energy, 10.0);
    }

    void colourChooserAndCancel() {
        Harness h;
        h.m->Edit_graph();
        // Set before the click, because the harness answers the chooser during it.
        h.colour_answer = QColor(255, 0, 0);
        h.button("Color Band Structure")->click();
        // Channels are divided by 256, not 255, so a full channel gives 255 / 256 = 0.99609375 and
        // stays below 1.0, while hx() keeps the exact "#ff0000".
        QCOMPARE(h.m->settings().color(), (std::array<double, 3>{255 / 256.0, 0.0, 0.0}));
        QVERIFY(h.m->settings().color()[0] < 1.0);
        QCOMPARE(h.m->settings().hx(), QString("#ff0000"));
        QCOMPARE(h.m->Top()->frame()->palette().color(QPalette::Window), QColor("#ff0000"));

        h.colour_answer.reset();  // cancelled: everything stays
        h.button("Color Band Structure")->click();
        QCOMPARE(h.m->settings().hx(), QString("#ff0000"));
        QCOMPARE(h.m->settings().color()[0], 255 / 256.0);
        QCOMPARE(h.m->Top()->frame()->palette().color(QPalette::Window), QColor("#ff0000"));

        h.button("Save as Default")->click();
        QVERIFY(h.m->Top());  // left open
        const QByteArray file = read_all("~default.json");
        // The colour keys close the file, so the ending is enough to check. 255 / 256 is exact in
        // binary, which lets its decimal text be compared literally.
        QVERIFY2(file.endsWith("\"color\": [0.99609375, 0.0, 0.0], \"color_hex\": \"#ff0000\"}"),
                 file.constData());
    }

    void storedValuesShowAfterNew() {
        Harness h;
        h.m->Edit_graph();
        QLineEdit* width = h.entry("Figure Width");
        width->selectAll();
        QTest::keyClicks(width, "10");
        h.box("Ticks DOS")->click();
        h.button("Save as Default")->click();
        h.m->Top()->close();
        QCoreApplication::processEvents();
        h.m->clear();
        h.m->Edit_graph();
        // The values have been through the defaults file as numbers, so whole ones return with a
        // decimal: the typed "10" shows as "10.0" and "16" as "16.0".
        QCOMPARE(h.entry_texts(),
                 (QStringList{"16.0", "16.0", "14.0", "16.0", "16.0", "16.0", "16.0", "10.0", "5.0",
                              "0.18", "0.23", "0.78", "0.68"}));
        QVERIFY(!h.box("Ticks DOS")->isChecked());
        QVERIFY(h.errors.isEmpty());
    }

    void saveCloseBeforeLoadDrawsEmptyPlot() {
        Harness h;
        h.find<EntryItem>("minE")->update("-3");
        h.find<EntryItem>("maxE")->update("2");
        h.m->Edit_graph();
        // A QPointer turns null if the dialog is destroyed, so the check after closing holds
        // whether the dialog is deleted or just hidden.
        QPointer<QDialog> top = h.m->Top();
        h.box("Grid DOS")->click();
        h.button("Save/Close")->click();
        QCoreApplication::processEvents();
        QVERIFY(top.isNull() || !top->isVisible());
        auto fig = h.canvas()->figure();
        QVERIFY(fig);
        QVERIFY(fig->axes().size() >= 2);
        // Only "Grid DOS" was switched off: the first axes, the band structure, keep their grid
        // and the second, the DOS, lose it.
        QVERIFY(fig->axes()[0]->grid_on());
        QVERIFY(!fig->axes()[1]->grid_on());
    }

    void windowManagerCloseKeepsEditsWithoutRedraw() {
        Harness h;
        // Kept to tell afterwards whether closing put another figure on the canvas.
        const auto before = h.canvas()->figure();
        h.m->Edit_graph();
        h.box("Grid Band Structure")->click();
        h.m->Top()->close();
        QCoreApplication::processEvents();
        QVERIFY(!h.m->Top());
        QCOMPARE(h.canvas()->figure(), before);
        QVERIFY(!h.find<BoolVar>("grid_energy_var")->get());
        QVERIFY(!h.m->settings().plot_settings().grid_energy);
    }

    // Closing with the window's X (or Escape) runs the checks of Save/Close: a wrong entry
    // keeps the dialog open and never reaches a later drawing.
    void windowManagerCloseRefusesAWrongEntry() {
        Harness h;
        h.m->Edit_graph();
        QLineEdit* width = h.entry("Figure Width");
        width->selectAll();
        QTest::keyClicks(width, "abc");
        h.m->Top()->close();
        QCoreApplication::processEvents();
        QVERIFY(h.m->Top());
        QVERIFY(h.m->Top()->isVisible());
        QCOMPARE(h.errors.size(), 1);
        QVERIFY2(h.errors[0].contains("Figure Width"), qPrintable(h.errors[0]));
        // Escape meets the same wrong entry and must be refused too; errors accumulate in the
        // harness, so the count goes from 1 to 2.
        QTest::keyClick(h.m->Top(), Qt::Key_Escape);
        QVERIFY(h.m->Top()->isVisible());
        QCOMPARE(h.errors.size(), 2);

        width->selectAll();
        QTest::keyClicks(width, "9");
        h.m->Top()->close();
        QCoreApplication::processEvents();
        QVERIFY(!h.m->Top());
        QCOMPARE(h.m->settings().plot_settings().figure_size_x, 9.0);
    }

    void wrongSizeEntryIsMarkedAndNamed() {
        Harness h;
        h.m->Edit_graph();
        // Writes a valid defaults file first, so the comparison further down shows that a refused
        // "Save as Default" leaves the stored bytes as they were.
        QVERIFY(h.m->default_());
        const QByteArray stored = read_all("~default.json");
        QLineEdit* height = h.entry("Figure Height");
        height->selectAll();
        QTest::keyClicks(height, "5x");
        QVERIFY(height->property("wrong").toBool());
        h.button("Save/Close")->click();
        QVERIFY(h.m->Top());  // still open
        QCOMPARE(h.errors.size(), 1);
        QVERIFY2(h.errors[0].contains("Figure Height"), qPrintable(h.errors[0]));
        h.button("Save as Default")->click();
        QCOMPARE(h.errors.size(), 2);
        QVERIFY2(h.errors[1].contains("Figure Height"), qPrintable(h.errors[1]));
        QCOMPARE(read_all("~default.json"), stored);

        // Removing the "x" leaves "5"; the mark must clear on the edit itself, with no button
        // pressed.
        QTest::keyClick(height, Qt::Key_Backspace);
        QVERIFY(!height->property("wrong").toBool());
        // Geometry values may be any number, font sizes must be above zero.
        QLineEdit* move = h.entry("Figure Move Vertical");
        move->selectAll();
        QTest::keyClicks(move, "-1");
        QVERIFY(!move->property("wrong").toBool());
        QLineEdit* font = h.entry("Font Size DOS x");
        font->selectAll();
        QTest::keyClicks(font, "0");
        QVERIFY(font->property("wrong").toBool());
    }
};

// Supplies a main() with the application object that widgets need, then runs the private slots;
// the moc include below is needed because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(EditGraphTest)
#include "test_edit_graph.moc"
