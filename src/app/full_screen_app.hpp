#pragma once
// Sizes the main window to the screen less 3 pixels each way at the top-left corner, and lets
// Escape switch between that and a small 400 x 200 window at the corner.
#include <QObject>
#include <QString>
#include <QWidget>

class FullScreenApp : public QObject {
    Q_OBJECT
  public:
    explicit FullScreenApp(QWidget* screen);

    // Applies the geometry kept in `_small` and keeps the current one in its place. The key
    // event that triggers it is not needed.
    void toggle_screen();

    // "WxH+X+Y" of a window, and applying such a text to it.
    static QString geometry_text(const QWidget* window);
    static void apply_geometry(QWidget* window, const QString& text);

    QWidget* screen;
    QString _small = QStringLiteral("400x200+0+0");
};
