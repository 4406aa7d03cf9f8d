// Plot and Save in the main window: the energy-range question, the figure shown in the plot
// area, and the figure written to a file while the plot area keeps what it showed.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "analysis/load_pipeline.hpp"
#include "app/export_runner.hpp"
#include "app/figure_canvas.hpp"
#include "app/main_application.hpp"
#include "figure/figure.hpp"
#include "main_window_harness.hpp"

namespace {

const QString example_folder = QStringLiteral(ORVALIS_SOURCE_DIR "/examples/model-CsCl");

// A main window whose boxes and choosers answer from the test instead of blocking, with the
// example folder opened and loaded.
struct Harness : orvalis::test::MainWindowHarness {
    Harness() {
        open(example_folder);
        load();
    }
};

QSize png_size(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.read(24);
    auto be = [&](int off) {
        return (uchar(b[off]) << 24) | (uchar(b[off + 1]) << 16) | (uchar(b[off + 2]) << 8) |
               uchar(b[off + 3]);
    };
    return {int(be(16)), int(be(20))};
}

}  // namespace

class PlotTest : public QObject {
    Q_OBJECT
    std::unique_ptr<orvalis::test::EmptyWorkingDirectory> work_;

  private slots:
    void init() { work_ = std::make_unique<orvalis::test::EmptyWorkingDirectory>(); }

    void plotRightAfterLoadAsksNothing() {
        Harness h;
        QVERIFY(h.errors.isEmpty());
        QVERIFY(h.find<QPushButton>("plot_button")->isEnabled());
        h.m->plot_electronic_structure();
        QVERIFY(h.questions.isEmpty());
        QVERIFY(h.errors.isEmpty());
        const auto fig = h.canvas()->figure();
        QVERIFY(fig);
        QCOMPARE(fig->axes().size(), std::size_t(2));
        QCOMPARE(fig->pixel_width(), 850);
        QCOMPARE(fig->pixel_height(), 500);
        QVERIFY(!h.canvas()->can_back());
    }

    void changedEntryTextAsksForANewLoad() {
        Harness h;
        const auto first = h.m->session().last_load();
        h.find<EntryItem>("maxE")->set_name(
            QStringLiteral("5.0"));  // the same number, another text

        h.answer = false;
        h.m->plot_electronic_structure();
        QCOMPARE(h.questions.size(), 1);
        QCOMPARE(h.questions[0].title, QString("New energy range!"));
        QCOMPARE(h.questions[0].text,
                 QString("You have changed minimum energy, maximum energy, or the resolution. "
                         "You need to load first the new data. Do you want to load the data?"));
        QCOMPARE(h.m->session().last_load(), first);  // No: the last Load is drawn
        QVERIFY(h.canvas()->figure());

        h.answer = true;
        h.m->plot_electronic_structure();
        QVERIFY(h.m->loader().wait_for_load());  // the new Load runs apart; the figure follows it
        QCOMPARE(h.questions.size(), 2);
        QVERIFY(h.m->session().last_load() != first);  // Yes: loaded anew, then drawn
        QCOMPARE(h.m->session().last_load()->list_energy[1], std::string("5.0"));
        QVERIFY(h.canvas()->figure());

        h.m->plot_electronic_structure();
        QCOMPARE(h.questions.size(), 2);  // nothing changed since that Load
        QVERIFY(h.errors.isEmpty());
    }

    void entriesThatAreNotNumbersAreSaidAndNothingIsDrawn() {
        Harness h;
        h.answer = false;
        h.find<EntryItem>("ymax")->set_name(QStringLiteral("two"));
        h.m->plot_electronic_structure();
        QCOMPARE(h.errors, QStringList{"maximum DOS: \"two\" is not a number"});
        QVERIFY(!h.canvas()->figure());
        QVERIFY(h.canvas()->message().contains("maximum DOS"));
    }

    void savingWritesTheFileAndLeavesThePlotArea() {
        Harness h;
        h.m->plot_electronic_structure();
        const auto shown = h.canvas()->figure();
        QVERIFY(shown);

        const QString base = work_->path() + "/figure";
        h.save_names = {base, work_->path() + "/figure.pdf", work_->path() + "/figure.svg"};
        h.save();
        QCOMPARE(h.chooser_titles, QStringList{"Save file"});
        QCOMPARE(h.chooser_filters[0],
                 QString("Portable Network Graphics (*.png);;PDF (*.pdf);;"
                         "Encapsulated Postscript (*.eps);;Scalable Vector Graphics (*.svg);;"
                         "All files (*)"));
        QCOMPARE(png_size(base + ".png"), QSize(1200, 800));

        h.find<EntryItem>("set_dpi")->set_name(QStringLiteral("300"));
        h.save();
        QFile pdf(work_->path() + "/figure.pdf");
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.readAll().contains("864 576"));
        h.save();
        QVERIFY(QFile::exists(work_->path() + "/figure.svg"));
        QVERIFY(h.errors.isEmpty());

        // The plot area shows the figure it showed, at its screen size.
        QCOMPARE(h.canvas()->figure(), shown);
        QCOMPARE(shown->pixel_width(), 850);

        h.save();  // cancelled chooser: nothing happens
        QVERIFY(h.errors.isEmpty());

        // A name without an extension takes that of the picked type; "All files" gives PNG.
        h.save_names = {work_->path() + "/picked", work_->path() + "/any"};
        h.picked_types = {"PDF (*.pdf)", "All files (*)"};
        h.save();
        h.save();
        QFile picked(work_->path() + "/picked.pdf");
        QVERIFY(picked.open(QIODevice::ReadOnly));
        QVERIFY(picked.read(5) == "%PDF-");
        QVERIFY(!QFile::exists(work_->path() + "/picked.png"));
        QCOMPARE(png_size(work_->path() + "/any.png"), QSize(3600, 2400));
        QVERIFY(h.errors.isEmpty());
    }

    // A large figure file is made on another thread: the window goes on, the status line shows
    // a progress bar that follows the picture's strips, with Cancel; Save waits for it. Cancel
    // writes nothing and leaves a file of that name as it was; no temporary file stays.
    void largeExportRunsApartWithProgressAndCancel() {
        Harness h;
        h.m->plot_electronic_structure();
        ExportRunner& exporter = h.m->exporter();
        exporter.set_progress_delay(0);
        const QString out = work_->path() + "/out";
        QDir().mkpath(out);
        const QString name = out + "/large.png";
        {
            QFile old(name);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the figure of yesterday");
        }
        h.find<EntryItem>("set_dpi")->set_name(QStringLiteral("2400"));
        h.save_names << name;
        h.m->save_electronic_structure();
        QVERIFY(exporter.running());  // the window is back while the file is being made
        QVERIFY(!h.find<QPushButton>("save_figure_button")->isEnabled());
        QVERIFY(h.find<QPushButton>("save_fig_csv_button")->isEnabled());
        auto* bar = h.find<QProgressBar>("export_progress");
        QTRY_VERIFY(!bar->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 1 && bar->value() > 0, 60000);
        QVERIFY(h.find<QLabel>("export_progress_label")->text().contains("large.png"));
        h.find<QPushButton>("cancel_export_button")->click();
        QVERIFY(exporter.wait_for_export());
        QVERIFY(bar->isHidden());
        QVERIFY(h.find<QPushButton>("save_figure_button")->isEnabled());
        QFile kept(name);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("the figure of yesterday"));
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"large.png"});
        QCOMPARE(h.find<QLabel>("status_line")->text(),
                 "Saving cancelled; " + name + " was not written.");
        QVERIFY(h.errors.isEmpty());

        // Not cancelled: written whole, said in the status line.
        h.find<EntryItem>("set_dpi")->set_name(QStringLiteral("150"));
        h.save_names << name;
        h.save();
        QCOMPARE(png_size(name), QSize(1800, 1200));
        QCOMPARE(h.find<QLabel>("status_line")->text(), "Figure written to " + name);
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"large.png"});
    }

    void unusableDpiAndUnwritableFilesAreSaid() {
        Harness h;
        h.m->plot_electronic_structure();
        h.find<EntryItem>("set_dpi")->set_name(QStringLiteral("100.5"));
        h.save_names = {work_->path() + "/never.png"};
        h.save();
        QCOMPARE(h.errors, QStringList{"dpi: \"100.5\" is not a whole number"});
        QVERIFY(h.chooser_titles.isEmpty());  // said before a name is asked for
        QVERIFY(!QFile::exists(work_->path() + "/never.png"));

        h.errors.clear();
        h.find<EntryItem>("set_dpi")->set_name(QStringLiteral("100"));
        const QString nowhere = work_->path() + "/no/such/folder/fig.png";
        h.save_names = {nowhere};
        h.save();
        QCOMPARE(h.errors.size(), 1);
        QVERIFY2(h.errors[0].contains(nowhere), qPrintable(h.errors[0]));
        QVERIFY(h.canvas()->figure());
    }
};

QTEST_MAIN(PlotTest)
#include "test_plot.moc"
