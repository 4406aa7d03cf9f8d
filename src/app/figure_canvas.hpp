#pragma once
// The plot area of the main window: shows one figure rendered at 100 dpi, or a message in
// its place, and the navigation toolbar that pans and zooms it.
#include <QImage>
#include <QPointer>
#include <QString>
#include <QToolBar>
#include <QWidget>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "figure/raster_image.hpp"

class QAction;
class QLabel;

namespace orvalis::figure {
class Figure;
class Axes;
}  // namespace orvalis::figure

class FigureCanvas : public QWidget {
    Q_OBJECT
  public:
    enum class Mode { none, pan, zoom };

    explicit FigureCanvas(QWidget* parent = nullptr);
    // Shows `fig` (may be null: an empty area). Resets the view history of the toolbar.
    void set_figure(std::shared_ptr<orvalis::figure::Figure> fig);
    // Shows `text` instead of a figure (for instance when an energy entry is not a number).
    void show_message(const QString& text);
    std::shared_ptr<orvalis::figure::Figure> figure() const { return figure_; }
    QString message() const { return message_; }

    // The figure as shown, drawn anew when its view changed; null without a figure.
    const QImage& image();
    // Draws the figure again after its owner changed it.
    void redraw();

    // Navigation: pan with the left button, or zoom to a rectangle dragged with it.
    void set_mode(Mode m);
    Mode mode() const { return mode_; }
    void home();
    void back();
    void forward();
    bool can_back() const { return pos_ > 0; }
    bool can_forward() const { return pos_ + 1 < views_.size(); }
    // "x=0.523  y=−1.25" for the axes under `p` (canvas pixels), empty elsewhere.
    QString coordinates_at(QPointF p) const;

    QSize sizeHint() const override;

  signals:
    void coordinates_changed(const QString& text);
    void navigation_changed();

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    // The ranges of every axes of the figure, in order.
    using View = std::vector<std::pair<std::pair<double, double>, std::pair<double, double>>>;
    View current_view() const;
    void apply_view(const View& v);
    void push_view();
    orvalis::figure::Axes* axes_at(QPointF p) const;
    void update_cursor();

    std::shared_ptr<orvalis::figure::Figure> figure_;
    QString message_;
    orvalis::figure::RasterImage raster_;
    QImage image_;
    bool stale_ = true;

    Mode mode_ = Mode::none;
    std::vector<View> views_;
    std::size_t pos_ = 0;

    // The drag in progress.
    orvalis::figure::Axes* drag_axes_ = nullptr;
    QPointF drag_start_;
    QPointF drag_now_;
    std::pair<double, double> drag_xlim_, drag_ylim_;
    bool dragging_ = false;
};

class NavigationToolbar : public QToolBar {
    Q_OBJECT
  public:
    NavigationToolbar(FigureCanvas* canvas, QWidget* parent = nullptr);

    QAction* home_action() const { return home_; }
    QAction* back_action() const { return back_; }
    QAction* forward_action() const { return forward_; }
    QAction* pan_action() const { return pan_; }
    QAction* zoom_action() const { return zoom_; }
    QAction* save_action() const { return save_; }
    QString coordinates_text() const;

    // Writes the figure as shown to `path` (format by extension); false with a message box
    // when that fails.
    bool save_figure_to(const QString& path);

  private:
    void save_with_dialog();
    void update_actions();

    QPointer<FigureCanvas> canvas_;
    QAction* home_;
    QAction* back_;
    QAction* forward_;
    QAction* pan_;
    QAction* zoom_;
    QAction* save_;
    QLabel* coordinates_;
};
