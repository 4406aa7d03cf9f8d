#pragma once
// The plot area of the main window: shows one figure rendered at 100 dpi, or a message in
// its place, and the navigation toolbar that pans and zooms it. The view history, pan and zoom
// are the figure engine's navigation model; the canvas turns mouse events into its calls.
#include <QImage>
#include <QPointer>
#include <QString>
#include <QToolBar>
#include <QWidget>
#include <memory>

#include "figure/navigation.hpp"
#include "figure/raster_image.hpp"

class QAction;
class QLabel;

class FigureCanvas : public QWidget {
    Q_OBJECT
  public:
    enum class Mode { none, pan, zoom };

    explicit FigureCanvas(QWidget* parent = nullptr);
    // Shows `fig` (may be null: an empty area). Resets the view history of the toolbar.
    void set_figure(std::shared_ptr<orvalis::figure::Figure> fig);
    // Shows `text` instead of a figure (for instance when an energy entry is not a number).
    void show_message(const QString& text);
    std::shared_ptr<orvalis::figure::Figure> figure() const { return nav_.figure(); }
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
    bool can_back() const { return nav_.can_back(); }
    bool can_forward() const { return nav_.can_forward(); }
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
    void update_cursor();

    orvalis::figure::Navigation nav_;  // the figure, its view history and the drag
    QString message_;
    orvalis::figure::RasterImage raster_;
    QImage image_;
    bool stale_ = true;

    Mode mode_ = Mode::none;
    QPointF drag_now_;  // where the pointer of the drag in progress is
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
