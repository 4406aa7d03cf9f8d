// The plot area: the figure shown at 100 dpi where it has room and scaled to fit where it has
// not, a message in its place, and the navigation toolbar's pan, zoom, history and save as
// mouse events and actions reach them. The navigation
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
        canvas.resize(1000, 700);  // room for the figure: shown at its own size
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
        canvas.resize(850, 500);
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
        canvas.resize(850, 500);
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

    // The toolbar's save writes what the screen shows (its view included) at the figure's own
    // size, axis labels and all, however small the plot area shows it.
    void saves_the_figure_as_shown() {
        QTemporaryDir dir;
        FigureCanvas canvas;
        NavigationToolbar bar(&canvas);
        auto fig = empty_plot();
        canvas.set_figure(fig);
        canvas.resize(850, 500);
        fig->axes(0).set_ylim(-2, 3);  // a view of its own, as after a zoom
        canvas.redraw();
        const QImage shown = canvas.image().convertToFormat(QImage::Format_ARGB32);
        QString png = dir.filePath("view.png");
        QVERIFY(bar.save_figure_to(png));
        QImage img(png);
        QCOMPARE(img.size(), QSize(850, 500));
        QCOMPARE(img.convertToFormat(QImage::Format_ARGB32), shown);
        // The x label "Wavevector k" in its last rows: dark pixels below the tick labels.
        auto dark_rows_below = [](const QImage& i, int from) {
            int dark = 0;
            for (int y = from; y < i.height(); ++y)
                for (int x = 0; x < i.width() * 6 / 10; ++x) dark += qGray(i.pixel(x, y)) < 100;
            return dark;
        };
        QVERIFY(dark_rows_below(img, 470) > 50);
        canvas.resize(425, 250);  // shown at half size; the file keeps the figure's size
        QVERIFY(bar.save_figure_to(png));
        QCOMPARE(QImage(png).convertToFormat(QImage::Format_ARGB32), shown);
        QVERIFY(bar.save_figure_to(dir.filePath("view.pdf")));
        QVERIFY(QFileInfo(dir.filePath("view.pdf")).size() > 1000);
    }

    // A plot area smaller than the figure shows it scaled to fit, keeping its aspect; the
    // pointer maps back through the scale, so the same point of the figure gives the same
    // data coordinates and a drag pans by the same amount of data.
    void scaled_canvas_maps_the_pointer_through_its_scale() {
        FigureCanvas canvas;
        NavigationToolbar bar(&canvas);
        auto fig = empty_plot();
        canvas.set_figure(fig);
        canvas.resize(425, 400);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        QCOMPARE(canvas.scale(), 0.5);
        QCOMPARE(canvas.image().deviceIndependentSize(), QSizeF(425, 250));
        QCOMPARE(bar.scale_text(), QString("50 %"));
        Axes& band = fig->axes(0);
        for (const auto& [x, y] : {std::pair{0.25, 2.5}, {0.8, -3.0}, {0.5, 0.0}}) {
            const QPoint full = pixel_of(band, x, y);
            const QPointF half(full.x() * 0.5, full.y() * 0.5);
            QCOMPARE(canvas.figure_pixel(half), QPointF(full));
            auto [cx, cy] = read_coordinates(canvas.coordinates_at(half));
            QVERIFY2(std::abs(cx - x) < 0.005 && std::abs(cy - y) < 0.05,
                     qPrintable(canvas.coordinates_at(half)));
        }
        bar.pan_action()->trigger();
        const QPoint a = pixel_of(band, 0.5, 0), b = pixel_of(band, 0.6, -2);
        QTest::mousePress(&canvas, Qt::LeftButton, {}, a / 2);
        QTest::mouseMove(&canvas, b / 2);
        QTest::mouseRelease(&canvas, Qt::LeftButton, {}, b / 2);
        QVERIFY2(std::abs(band.xlim().first + 0.1) < 0.01,
                 qPrintable(QString::number(band.xlim().first)));
        QVERIFY(std::abs(band.ylim().first + 3) < 0.06);

        // Fit to window fills the area both ways; the figure keeps its aspect.
        canvas.resize(1700, 1200);
        QCOMPARE(canvas.scale(), 1.0);
        bar.fit_action()->trigger();
        QCOMPARE(canvas.scale(), 2.0);
        QCOMPARE(canvas.image().deviceIndependentSize(), QSizeF(1700, 1000));
        canvas.resize(850, 400);
        QCOMPARE(canvas.scale(), 0.8);
        canvas.actual_size();
        QVERIFY(!bar.fit_action()->isChecked());
        QCOMPARE(canvas.scale(), 0.8);  // 100 dpi does not fit: as large as fits
    }
};

QTEST_MAIN(TestFigureCanvas)
#include "test_figure_canvas.moc"
