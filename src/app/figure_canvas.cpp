#include "app/figure_canvas.hpp"

// Placeholder until the figure engine lands: an empty white area of the figure's place.
FigureCanvas::FigureCanvas(QWidget* parent) : QWidget(parent) {
    setMinimumSize(850, 500);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void FigureCanvas::set_figure(std::shared_ptr<orvalis::figure::Figure> fig) {
    figure_ = std::move(fig);
    message_.clear();
    update();
}

void FigureCanvas::show_message(const QString& text) {
    figure_.reset();
    message_ = text;
    update();
}

NavigationToolbar::NavigationToolbar(FigureCanvas* canvas, QWidget* parent)
    : QToolBar(parent), canvas_(canvas) {}
