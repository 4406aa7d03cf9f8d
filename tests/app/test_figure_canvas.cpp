// The plot area: the figure shown at 100 dpi, a message in its place, and the navigation
// toolbar's pan, zoom, history and save as mouse events and actions reach them. The navigation
// model itself (exact ranges, history, coordinates) is tested in tests/figure.
#include <QAction>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "app/figure_canvas.hpp"
#include "bandplot/empty_plot.hpp"
#include "figure/figure.hpp"

using orvalis::figure::Axes;

class TestFigureCanvas : public QObject {
    Q_OBJECT

    std::shared_ptr<orvalis::figure::Figure> empty_plot() {
        return orvalis::create_empty_plot_figure(orvalis::PlotSettings{}, -5, 5);
    }
    static QPoint pixel_of(const Axes& ax, double x, double y) {
        auto p = ax.data_to_device(850, 500).apply({x, y});
        return QPoint(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
    }

  private slots:
    void shows_the_figure_at_100_dpi() {
        FigureCanvas canvas;
        NavigationToolbar bar(&canvas);
        QVERIFY(!bar.pan_action()->isEnabled());
        canvas.set_figure(empty_plot());
        QCOMPARE(canvas.image().deviceIndependentSize(), QSizeF(850, 500));
        QCOMPARE(canvas.sizeHint(), QSize(850, 500));
        // The zero line of the band axes: dark pixels at rows 248/249.
        QImage img = canvas.image();
        QVERIFY(qGray(img.pixel(300, 248)) < 60);
        QVERIFY(qGray(img.pixel(300, 150)) > 200);
        QVERIFY(bar.home_action()->isEnabled());
        QVERIFY(!bar.back_action()->isEnabled());
        QVERIFY(!bar.forward_action()->isEnabled());
        QVERIFY(bar.save_action()->isEnabled());
        // Drawn on screen as it is.
        canvas.resize(850, 500);
        QImage shot = canvas.grab().toImage();
        QVERIFY(qGray(shot.pixel(300, 248)) < 60);
    }

    void dragging_pans_and_the_toolbar_walks_the_history() {
        FigureCanvas canvas;
        NavigationToolbar bar(&canvas);
        auto fig = empty_plot();
        canvas.set_figure(fig);
        canvas.resize(850, 500);
        Axes& band = fig->axes(0);
        Axes& dos = fig->axes(1);
        bar.pan_action()->trigger();
        QCOMPARE(canvas.mode(), FigureCanvas::Mode::pan);
        // Drag one tenth of the band axes to the right and two energy grid steps down.
        QPoint a = pixel_of(band, 0.5, 0), b = pixel_of(band, 0.6, -2);
        QTest::mousePress(&canvas, Qt::LeftButton, {}, a);
        QTest::mouseMove(&canvas, b);
        QTest::mouseRelease(&canvas, Qt::LeftButton, {}, b);
        QVERIFY(std::abs(band.xlim().first + 0.1) < 0.005);
        QVERIFY(std::abs(band.ylim().first + 3) < 0.03);
        QCOMPARE(dos.ylim(), std::make_pair(-5.0, 5.0));  // the other axes stays
        QVERIFY(bar.back_action()->isEnabled());
        auto panned = band.xlim();
        bar.back_action()->trigger();
        QCOMPARE(band.xlim(), std::make_pair(0.0, 1.0));
        QVERIFY(!bar.back_action()->isEnabled());
        QVERIFY(bar.forward_action()->isEnabled());
        bar.forward_action()->trigger();
        QCOMPARE(band.xlim(), panned);
        bar.home_action()->trigger();
        QCOMPARE(band.xlim(), std::make_pair(0.0, 1.0));
        QCOMPARE(band.ylim(), std::make_pair(-5.0, 5.0));
        // A new figure starts a new history.
        bar.forward_action()->trigger();
        canvas.set_figure(empty_plot());
        QVERIFY(!bar.back_action()->isEnabled());
        QVERIFY(!bar.forward_action()->isEnabled());
    }

    void dragging_a_rectangle_zooms() {
        FigureCanvas canvas;
        NavigationToolbar bar(&canvas);
        auto fig = empty_plot();
        canvas.set_figure(fig);
        Axes& dos = fig->axes(1);
        bar.zoom_action()->trigger();
        QVERIFY(!bar.pan_action()->isChecked());
        QPoint a = pixel_of(dos, 0.2, 3), b = pixel_of(dos, 0.7, -1);
        QTest::mousePress(&canvas, Qt::LeftButton, {}, a);
        QTest::mouseMove(&canvas, b);
        QTest::mouseRelease(&canvas, Qt::LeftButton, {}, b);
        QVERIFY(std::abs(dos.xlim().first - 0.2) < 0.005 &&
                std::abs(dos.xlim().second - 0.7) < 0.005);
        QVERIFY(std::abs(dos.ylim().first + 1) < 0.03 && std::abs(dos.ylim().second - 3) < 0.03);
        QVERIFY(bar.back_action()->isEnabled());
        // A click without a drag changes nothing.
        auto before = dos.xlim();
        QTest::mouseClick(&canvas, Qt::LeftButton, {}, pixel_of(dos, 0.5, 0));
        QCOMPARE(dos.xlim(), before);
        bar.zoom_action()->trigger();
        QCOMPARE(canvas.mode(), FigureCanvas::Mode::none);
    }

    // "x=..  y=.." read back as numbers.
    static std::pair<double, double> read_coordinates(QString text) {
        text.replace(QChar(0x2212), '-');
        auto m = QRegularExpression(R"(^x=(\S+)  y=(\S+)$)").match(text);
        if (!m.hasMatch()) return {NAN, NAN};
        return {m.captured(1).toDouble(), m.captured(2).toDouble()};
    }

    void pointer_shows_data_coordinates_in_the_toolbar() {
        FigureCanvas canvas;
        NavigationToolbar bar(&canvas);
        auto fig = empty_plot();
        canvas.set_figure(fig);
        auto [x, y] = read_coordinates(canvas.coordinates_at(pixel_of(fig->axes(1), 0.5, -2.5)));
        QVERIFY(std::abs(x - 0.5) < 0.005 && std::abs(y + 2.5) < 0.03);
        QCOMPARE(canvas.coordinates_at(QPointF(5, 5)), QString());
        // Moving the pointer over the shown canvas updates the toolbar's text.
        canvas.resize(850, 500);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        QTest::mouseMove(&canvas, pixel_of(fig->axes(0), 0.25, 2.5));
        auto [mx, my] = read_coordinates(bar.coordinates_text());
        QVERIFY2(std::abs(mx - 0.25) < 0.003 && std::abs(my - 2.5) < 0.03,
                 qPrintable(bar.coordinates_text()));
    }

    void message_in_place_of_the_figure() {
        FigureCanvas canvas;
        NavigationToolbar bar(&canvas);
        canvas.set_figure(empty_plot());
        canvas.show_message("min. Energy is not a number");
        QVERIFY(!canvas.figure());
        QCOMPARE(canvas.message(), QString("min. Energy is not a number"));
        QVERIFY(canvas.image().isNull());
        QVERIFY(!bar.home_action()->isEnabled());
        QVERIFY(!bar.save_action()->isEnabled());
        canvas.resize(850, 500);
        QImage shot = canvas.grab().toImage();
        int dark = 0;
        for (int y = 200; y < 300; ++y)
            for (int x = 200; x < 650; ++x) dark += qGray(shot.pixel(x, y)) < 128;
        QVERIFY(dark > 50);
        // Navigating without a figure does nothing.
        canvas.home();
        canvas.back();
        QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(300, 250));
        QVERIFY(canvas.coordinates_at(QPointF(300, 250)).isEmpty());
    }

    void saves_the_figure_as_shown() {
        QTemporaryDir dir;
        FigureCanvas canvas;
        NavigationToolbar bar(&canvas);
        canvas.set_figure(empty_plot());
        QString png = dir.filePath("view.png");
        QVERIFY(bar.save_figure_to(png));
        QImage img(png);
        QCOMPARE(img.size(), QSize(850, 500));
        QVERIFY(bar.save_figure_to(dir.filePath("view.pdf")));
        QVERIFY(QFileInfo(dir.filePath("view.pdf")).size() > 1000);
    }
};

QTEST_MAIN(TestFigureCanvas)
#include "test_figure_canvas.moc"
