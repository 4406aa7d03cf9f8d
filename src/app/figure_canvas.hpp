#pragma once
// The plot area of the main window: shows one figure, or a message in its place, and the
// navigation toolbar that pans and zooms it. The figure is shown at its own dpi (100) where the
// area has room for it, scaled down to fit a smaller area, and, on request, enlarged to fill a
// larger one, always keeping its aspect; its size in inches and everything saved stay as set.
// The view history, pan and zoom are the figure engine's navigation model, which works in
// figure pixels at the figure's dpi; the canvas maps mouse positions back through its scale.
#include <QImage>
#include <QPointer>
#include <QString>
#include <QToolBar>
#include <QWidget>
#include <functional>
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
    // The figure as it stands (its view included) drawn at its own size and dpi, as Copy
    // Figure puts it on the clipboard; null without a figure.
    QImage figure_image() const;

    // How large the figure is shown: the shown scale is the chosen zoom (1: the figure's own
    // dpi) or, where the room is smaller than that, as large as fits.
    double scale() const;
    // The largest scale at which the whole figure fits the room: the canvas and the spare
    // height below it.
    double fit_scale() const;
    // The height the window leaves empty below the canvas, which the canvas takes when the
    // figure is enlarged or fitted to the window; none where nothing tells it.
    std::function<int()> spare_height;
    double zoom() const { return zoom_; }
    // Fill the area, whatever its size (the zoom follows the area).
    void set_fit_to_window(bool on);
    bool fit_to_window() const { return fit_; }
    // Ctrl +, Ctrl -, Ctrl 0: a step of 1.25 up or down from the shown scale, or back to the
    // figure's own dpi. Enlarging never goes past what fits.
    void zoom_in();
    void zoom_out();
    void actual_size();
    // A canvas position as figure pixels at the figure's dpi (where the navigation model works).
    QPointF figure_pixel(QPointF canvas_position) const;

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
    // The shown scale or the fit-to-window choice changed.
    void scale_changed();

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    void update_cursor();
    void set_zoom(double zoom, bool fit);
    orvalis::figure::Point pixel(QPointF canvas_position) const;

    orvalis::figure::Navigation nav_;  // the figure, its view history and the drag
    QString message_;
    orvalis::figure::RasterImage raster_;
    QImage image_;
    bool stale_ = true;
    double image_scale_ = 0;  // the scale image_ was drawn for
    double image_ratio_ = 0;  // and the screen's pixel density
    double zoom_ = 1;
    bool fit_ = false;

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
    QAction* fit_action() const { return fit_; }
    QString coordinates_text() const;
    QString scale_text() const;

    // Writes the figure as shown to `path` (format by extension); false with a message box
    // when that fails.
    bool save_figure_to(const QString& path);

    // Where the save chooser starts (empty: the working directory), and what follows a
    // figure written through it; the main window remembers the folder and says so.
    std::function<QString()> start_folder;
    std::function<void(const QString& path)> saved;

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
    QAction* fit_;
    QLabel* scale_;
    QLabel* coordinates_;
};
