#pragma once
// Sizes the main window to the screen's available area (without the panels and docks of the
// desktop) less 3 pixels each way, at that area's top-left corner, with its frame inside the
// area, so the status line at its foot is on the screen; and lets Escape switch between that
// and a small 400 x 200 window at the corner.
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>

class FullScreenApp : public QObject {
    Q_OBJECT
  public:
    explicit FullScreenApp(QWidget* screen);

    // Applies the geometry kept in `_small` and keeps the current one in its place. The key
    // event that triggers it is not needed.
    void toggle_screen();

    // Sizes and places the window so that it and its frame fill the available area less 3
    // pixels each way, at the area's top-left corner.
    void fit_to_screen();
    // Where the window's inside goes for that: `available` is the screen's area for windows,
    // `frame` the window manager's frame around the inside.
    static QRect fitted_geometry(const QRect& available, const QMargins& frame);

    // "WxH+X+Y" of a window, and applying such a text to it.
    static QString geometry_text(const QWidget* window);
    static void apply_geometry(QWidget* window, const QString& text);

    QWidget* screen;
    QString _small = QStringLiteral("400x200+0+0");

    // What fit_to_screen reads: the screen's available area (QScreen::availableGeometry) and the
    // frame the window manager draws around the window (known once the window is shown; none
    // before). Tests give screens and frames of their own.
    std::function<QRect()> available_area;
    std::function<QMargins()> frame_margins;

  protected:
    // Once the window is shown its frame is known: in the moments after, the window is fitted
    // again with it (unless it was given another size before it showed, or Escape or the user
    // made it small, maximised or full screen).
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void refit_if_untouched();
    QSize fitted_size_;
    bool shown_ = false;
    bool resized_before_shown_ = false;
    bool toggled_ = false;  // Escape has switched the size
};
