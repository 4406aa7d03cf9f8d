#pragma once
// The plot area of the main window: shows one figure rendered at 100 dpi, or a message in
// its place, and the navigation toolbar that pans and zooms it.
#include <QString>
#include <QToolBar>
#include <QWidget>
#include <memory>

namespace orvalis::figure {
class Figure;
}

class FigureCanvas : public QWidget {
    Q_OBJECT
public:
    explicit FigureCanvas(QWidget* parent = nullptr);
    // Shows `fig` (may be null: an empty area). Resets the view history of the toolbar.
    void set_figure(std::shared_ptr<orvalis::figure::Figure> fig);
    // Shows `text` instead of a figure (for instance when an energy entry is not a number).
    void show_message(const QString& text);
    std::shared_ptr<orvalis::figure::Figure> figure() const { return figure_; }
    QString message() const { return message_; }

private:
    std::shared_ptr<orvalis::figure::Figure> figure_;
    QString message_;
};

class NavigationToolbar : public QToolBar {
    Q_OBJECT
public:
    NavigationToolbar(FigureCanvas* canvas, QWidget* parent = nullptr);

private:
    FigureCanvas* canvas_;
};
