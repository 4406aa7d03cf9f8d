// "Projections..." of the DOS panel: the groups are asked for, checked against the last Load
// with the core's message, drawn as one DOS curve each and written as CSV columns; only a Load
// for them keeps the full projections.
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>
#include <memory>

#include "analysis/load_pipeline.hpp"
#include "app/edit_graph_dialog.hpp"
#include "app/main_application.hpp"
#include "common/error.hpp"
#include "main_window_harness.hpp"

namespace {

const QString mos2 = QStringLiteral(ORVALIS_REALDATA "/MoS2");

}  // namespace

class ProjectionsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<orvalis::test::EmptyWorkingDirectory> work_;

  private slots:
    void init() { work_ = std::make_unique<orvalis::test::EmptyWorkingDirectory>(); }

    void groupsAreCheckedDrawnAndWritten() {
        if (!QFile::exists(mos2 + "/PROCAR_band")) QSKIP("the real files are not at hand");
        orvalis::test::MainWindowHarness h;
        h.window.resize(1400, 900);
        h.window.show();
        h.open(mos2);
        h.load();
        QVERIFY(h.m->session().last_load()->DOS.projections.empty());

        auto* radio = h.find<QRadioButton>("projectionsDOS");
        auto* pDOS = h.find<IntVar>("pDOS");
        // Refused with the core's message naming the group; the choice goes back.
        pDOS->set(2);
        h.texts << QStringLiteral("Fe.d");
        radio->click();
        QCOMPARE(h.errors.size(), 1);
        QVERIFY2(h.errors[0].contains(QStringLiteral("\"Fe.d\" names the species \"Fe\"")),
                 qPrintable(h.errors[0]));
        QCOMPARE(pDOS->get(), 2);
        // Cancelled: the same.
        radio->click();
        QCOMPARE(pDOS->get(), 2);

        h.texts << QStringLiteral(" Mo.d,S.p ");
        radio->click();
        QCOMPARE(pDOS->get(), 4);
        QCOMPARE(h.find<StringVar>("project_var")->get(), QStringLiteral("Mo.d,S.p"));
        // Plot loads again, keeping the full projections, and draws the groups.
        h.m->plot_electronic_structure();
        QVERIFY(h.m->loader().wait_for_load());
        QCoreApplication::processEvents();
        QVERIFY(!h.m->session().last_load()->DOS.projections.empty());
        QCOMPARE(h.errors.size(), 1);
        QVERIFY(h.canvas()->figure());
        orvalis::test::screenshot(h.window, "projections-dos");

        h.save_names << work_->path() + "/groups";
        h.m->save_csv_file();
        QCOMPARE(h.errors.size(), 1);
        QFile dos(work_->path() + "/groups_DOS.csv");
        QVERIFY(dos.open(QIODevice::ReadOnly));
        QVERIFY(dos.readLine().startsWith("Energy / eV, Total DOS , Mo.d  , S.p  , Mo  , S  ,"));
        // The next question offers the groups kept.
        radio->click();
        QCOMPARE(h.offered_texts.last(), QStringLiteral("Mo.d,S.p"));
    }

    // Edit Graph places the legends and sizes their text; both go into the defaults file.
    void legendPlaceAndSizeInEditGraph() {
        orvalis::test::MainWindowHarness h;
        h.m->Edit_graph();
        EditGraphDialog* top = h.m->Top();
        QVERIFY(top);
        QComboBox* place = nullptr;
        for (QComboBox* menu : top->findChildren<QComboBox*>())
            if (menu->findData(QStringLiteral("outside")) >= 0) place = menu;
        QVERIFY(place);
        QCOMPARE(place->currentData().toString(), QStringLiteral("best"));
        QLineEdit* size = top->findChild<QLineEdit*>(QStringLiteral("Legend size entry"));
        QVERIFY(size);
        QCOMPARE(size->text(), QStringLiteral("18"));
        // As a user picks it: the choice is taken when the menu is activated.
        const int outside = place->findData(QStringLiteral("outside"));
        place->setCurrentIndex(outside);
        emit place->activated(outside);
        size->selectAll();
        QTest::keyClicks(size, QStringLiteral("12"));
        top->show();
        QCoreApplication::processEvents();
        orvalis::test::screenshot(*top, "edit-graph-legend");
        const orvalis::PlotSettings s = h.m->settings().plot_settings();
        QCOMPARE(s.legend, std::string("outside"));
        QCOMPARE(s.legend_size, 12.0);
        size->selectAll();
        QTest::keyClicks(size, QStringLiteral("0"));
        QVERIFY_THROWS_EXCEPTION(orvalis::Error, h.m->settings().plot_settings());
    }
};

QTEST_MAIN(ProjectionsTest)
#include "test_projections.moc"
