#include "app/figure_canvas.hpp"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSizePolicy>
#include <QStyle>
#include <cmath>

#include "common/error.hpp"
#include "figure/figure.hpp"
#include "figure/render.hpp"

using orvalis::figure::Affine;
using orvalis::figure::Axes;
using orvalis::figure::Figure;
using orvalis::figure::Rect;

namespace {

// A drag shorter than this (pixels) is a click, not a zoom rectangle.
constexpr double min_zoom_drag = 5.0;

Affine inverse(const Affine& t) {
    double det = t.a * t.d - t.b * t.c;
    if (det == 0) return Affine{};
    return Affine{t.d / det,
                  -t.b / det,
                  -t.c / det,
                  t.a / det,
                  (t.c * t.f - t.d * t.e) / det,
                  (t.b * t.e - t.a * t.f) / det};
}

// Decimals that resolve about one pixel of an axis spanning `span` over `pixels`.
int decimals_for(double span, double pixels) {
    double per_pixel = std::abs(span) / std::max(1.0, pixels);
    if (!(per_pixel > 0)) return 3;
    return std::clamp(static_cast<int>(std::ceil(-std::log10(per_pixel))), 0, 8);
}

QString number_text(double v, int decimals) {
    QString s = QString::number(v, 'f', decimals);
    if (s.startsWith('-')) {
        bool zero = QString(s).remove('-').remove('0').remove('.').isEmpty();
        s = zero ? s.mid(1) : QStringLiteral("\u2212") + s.mid(1);
    }
    return s;
}

}  // namespace

FigureCanvas::FigureCanvas(QWidget* parent) : QWidget(parent) {
    setMinimumSize(850, 500);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void FigureCanvas::set_figure(std::shared_ptr<Figure> fig) {
    figure_ = std::move(fig);
    message_.clear();
    dragging_ = false;
    drag_axes_ = nullptr;
    views_.clear();
    pos_ = 0;
    if (figure_) {
        views_.push_back(current_view());
        setMinimumSize(figure_->pixel_width(), figure_->pixel_height());
    }
    stale_ = true;
    updateGeometry();
    update();
    emit navigation_changed();
}

void FigureCanvas::show_message(const QString& text) {
    figure_.reset();
    message_ = text;
    views_.clear();
    pos_ = 0;
    dragging_ = false;
    drag_axes_ = nullptr;
    image_ = QImage();
    raster_ = {};
    stale_ = false;
    update();
    emit navigation_changed();
}

QSize FigureCanvas::sizeHint() const {
    if (figure_) return QSize(figure_->pixel_width(), figure_->pixel_height());
    return minimumSize();
}

const QImage& FigureCanvas::image() {
    // Moved to a screen of another pixel density: draw again for it.
    if (!image_.isNull() && image_.devicePixelRatio() != std::max(1.0, devicePixelRatioF()))
        stale_ = true;
    if (stale_) {
        stale_ = false;
        if (figure_) {
            // The figure is drawn at its own dpi (100 on screen), straight into the image; on a
            // high-density screen with as many more pixels, so texts stay sharp at that size.
            double ratio = std::max(1.0, devicePixelRatioF());
            raster_ = orvalis::figure::render_image(*figure_, figure_->dpi() * ratio);
            image_ = QImage(raster_.data.data(), raster_.width, raster_.height, raster_.stride,
                            QImage::Format_ARGB32_Premultiplied);
            image_.setDevicePixelRatio(ratio);
        } else {
            raster_ = {};
            image_ = QImage();
        }
    }
    return image_;
}

void FigureCanvas::redraw() {
    stale_ = true;
    update();
}

void FigureCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!message_.isEmpty()) {
        QFont f = font();
        f.setPointSizeF(13);
        p.setFont(f);
        p.setPen(QColor(60, 60, 60));
        p.drawText(rect().adjusted(40, 40, -40, -40), Qt::AlignCenter | Qt::TextWordWrap, message_);
        return;
    }
    const QImage& img = image();
    if (img.isNull()) return;
    p.drawImage(QPointF(0, 0), img);
    if (dragging_ && mode_ == Mode::zoom && drag_axes_) {
        QRectF r = QRectF(drag_start_, drag_now_).normalized();
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }
}

FigureCanvas::View FigureCanvas::current_view() const {
    View v;
    if (!figure_) return v;
    for (const auto& ax : figure_->axes()) v.push_back({ax->xlim(), ax->ylim()});
    return v;
}

void FigureCanvas::apply_view(const View& v) {
    if (!figure_ || v.size() != figure_->axes().size()) return;
    for (std::size_t i = 0; i < v.size(); ++i) {
        Axes& ax = figure_->axes(i);
        if (ax.xlim() != v[i].first) ax.set_xlim(v[i].first.first, v[i].first.second);
        if (ax.ylim() != v[i].second) ax.set_ylim(v[i].second.first, v[i].second.second);
    }
    redraw();
}

void FigureCanvas::push_view() {
    if (!figure_) return;
    View v = current_view();
    if (!views_.empty() && views_[pos_] == v) return;
    views_.resize(pos_ + 1);
    views_.push_back(std::move(v));
    pos_ = views_.size() - 1;
    emit navigation_changed();
}

void FigureCanvas::home() {
    if (views_.empty()) return;
    pos_ = 0;
    apply_view(views_[0]);
    emit navigation_changed();
}

void FigureCanvas::back() {
    if (!can_back()) return;
    --pos_;
    apply_view(views_[pos_]);
    emit navigation_changed();
}

void FigureCanvas::forward() {
    if (!can_forward()) return;
    ++pos_;
    apply_view(views_[pos_]);
    emit navigation_changed();
}

void FigureCanvas::set_mode(Mode m) {
    mode_ = m;
    dragging_ = false;
    update_cursor();
    update();
    emit navigation_changed();
}

void FigureCanvas::update_cursor() {
    switch (mode_) {
        case Mode::pan:
            setCursor(dragging_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
            break;
        case Mode::zoom:
            setCursor(Qt::CrossCursor);
            break;
        case Mode::none:
            unsetCursor();
            break;
    }
}

Axes* FigureCanvas::axes_at(QPointF p) const {
    if (!figure_) return nullptr;
    double w = figure_->pixel_width(), h = figure_->pixel_height();
    const auto& all = figure_->axes();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {  // the uppermost first
        const Axes& ax = **it;
        if (!ax.visible() || !ax.navigable()) continue;
        Rect b = ax.box_on(w, h);
        if (b.contains({p.x(), p.y()})) return it->get();
    }
    return nullptr;
}

QString FigureCanvas::coordinates_at(QPointF p) const {
    Axes* ax = axes_at(p);
    if (!ax) return {};
    double w = figure_->pixel_width(), h = figure_->pixel_height();
    Affine inv = inverse(ax->data_to_device(w, h));
    auto d = inv.apply({p.x(), p.y()});
    Rect b = ax->box_on(w, h);
    auto [x0, x1] = ax->xlim();
    auto [y0, y1] = ax->ylim();
    return QStringLiteral("x=%1  y=%2")
        .arg(number_text(d.x, decimals_for(x1 - x0, b.width())),
             number_text(d.y, decimals_for(y1 - y0, b.height())));
}

void FigureCanvas::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || mode_ == Mode::none || !figure_) return;
    drag_axes_ = axes_at(e->position());
    if (!drag_axes_) return;
    dragging_ = true;
    drag_start_ = drag_now_ = e->position();
    drag_xlim_ = drag_axes_->xlim();
    drag_ylim_ = drag_axes_->ylim();
    update_cursor();
}

void FigureCanvas::mouseMoveEvent(QMouseEvent* e) {
    emit coordinates_changed(coordinates_at(e->position()));
    if (!dragging_ || !drag_axes_) return;
    drag_now_ = e->position();
    if (mode_ == Mode::pan) {
        // Move the ranges with the pointer, measured from the ranges at the press.
        drag_axes_->set_xlim(drag_xlim_.first, drag_xlim_.second);
        drag_axes_->set_ylim(drag_ylim_.first, drag_ylim_.second);
        Affine t = drag_axes_->data_to_device(figure_->pixel_width(), figure_->pixel_height());
        double dx = (drag_now_.x() - drag_start_.x()) / t.a;
        double dy = (drag_now_.y() - drag_start_.y()) / t.d;
        drag_axes_->set_xlim(drag_xlim_.first - dx, drag_xlim_.second - dx);
        drag_axes_->set_ylim(drag_ylim_.first - dy, drag_ylim_.second - dy);
        redraw();
    } else {
        update();  // the rubber band
    }
}

void FigureCanvas::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !dragging_) return;
    dragging_ = false;
    drag_now_ = e->position();
    if (mode_ == Mode::zoom && drag_axes_) {
        double w = figure_->pixel_width(), h = figure_->pixel_height();
        Affine inv = inverse(drag_axes_->data_to_device(w, h));
        auto a = inv.apply({drag_start_.x(), drag_start_.y()});
        auto b = inv.apply({drag_now_.x(), drag_now_.y()});
        bool zoom_x = std::abs(drag_now_.x() - drag_start_.x()) >= min_zoom_drag;
        bool zoom_y = std::abs(drag_now_.y() - drag_start_.y()) >= min_zoom_drag;
        // Keep the direction of each axis (a turned axis stays turned).
        auto ordered = [](std::pair<double, double> old, double p, double q) {
            double lo = std::min(p, q), hi = std::max(p, q);
            return old.first <= old.second ? std::make_pair(lo, hi) : std::make_pair(hi, lo);
        };
        if (zoom_x && zoom_y) {
            auto xl = ordered(drag_axes_->xlim(), a.x, b.x);
            auto yl = ordered(drag_axes_->ylim(), a.y, b.y);
            drag_axes_->set_xlim(xl.first, xl.second);
            drag_axes_->set_ylim(yl.first, yl.second);
        } else if (zoom_x) {
            auto xl = ordered(drag_axes_->xlim(), a.x, b.x);
            drag_axes_->set_xlim(xl.first, xl.second);
        } else if (zoom_y) {
            auto yl = ordered(drag_axes_->ylim(), a.y, b.y);
            drag_axes_->set_ylim(yl.first, yl.second);
        }
        redraw();
    }
    push_view();
    drag_axes_ = nullptr;
    update_cursor();
    update();
}

void FigureCanvas::leaveEvent(QEvent*) { emit coordinates_changed(QString()); }

// ---------------------------------------------------------------------------------------------

namespace {

enum class Glyph { home, pan, zoom };

// Small line-art icons for the tools the widget style has no icon for.
QIcon draw_icon(Glyph g) {
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (g == Glyph::home) {
        const QPointF roof[3] = {{3, 12}, {12, 4}, {21, 12}};
        p.drawPolyline(roof, 3);
        const QPointF walls[4] = {{6, 10}, {6, 20}, {18, 20}, {18, 10}};
        p.drawPolyline(walls, 4);
        p.drawRect(QRectF(10, 14, 4, 6));
    } else if (g == Glyph::pan) {
        p.drawLine(QPointF(12, 3), QPointF(12, 21));
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        const QPointF tips[4][3] = {{{9, 6}, {12, 3}, {15, 6}},
                                    {{9, 18}, {12, 21}, {15, 18}},
                                    {{6, 9}, {3, 12}, {6, 15}},
                                    {{18, 9}, {21, 12}, {18, 15}}};
        for (const auto& t : tips) p.drawPolyline(t, 3);
    } else {
        p.drawEllipse(QPointF(10, 10), 6, 6);
        p.setPen(QPen(QColor(40, 40, 40), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14.5, 14.5), QPointF(21, 21));
        p.setPen(QPen(QColor(40, 40, 40), 1.0, Qt::DashLine));
        p.drawRect(QRectF(7, 7, 6, 6));
    }
    return QIcon(pm);
}

}  // namespace

NavigationToolbar::NavigationToolbar(FigureCanvas* canvas, QWidget* parent)
    : QToolBar(parent), canvas_(canvas) {
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(24, 24));
    QStyle* st = style();
    home_ = addAction(draw_icon(Glyph::home), tr("Home"));
    home_->setToolTip(tr("Reset original view"));
    back_ = addAction(st->standardIcon(QStyle::SP_ArrowBack), tr("Back"));
    back_->setToolTip(tr("Back to previous view"));
    forward_ = addAction(st->standardIcon(QStyle::SP_ArrowForward), tr("Forward"));
    forward_->setToolTip(tr("Forward to next view"));
    addSeparator();
    pan_ = addAction(draw_icon(Glyph::pan), tr("Pan"));
    pan_->setToolTip(tr("Pan axes with the left mouse button"));
    pan_->setCheckable(true);
    zoom_ = addAction(draw_icon(Glyph::zoom), tr("Zoom"));
    zoom_->setToolTip(tr("Zoom to rectangle"));
    zoom_->setCheckable(true);
    addSeparator();
    save_ = addAction(st->standardIcon(QStyle::SP_DialogSaveButton), tr("Save"));
    save_->setToolTip(tr("Save the figure"));
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spacer);
    coordinates_ = new QLabel(this);
    coordinates_->setMinimumWidth(200);
    coordinates_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addWidget(coordinates_);

    connect(home_, &QAction::triggered, this, [this] {
        if (canvas_) canvas_->home();
    });
    connect(back_, &QAction::triggered, this, [this] {
        if (canvas_) canvas_->back();
    });
    connect(forward_, &QAction::triggered, this, [this] {
        if (canvas_) canvas_->forward();
    });
    connect(pan_, &QAction::triggered, this, [this](bool on) {
        if (canvas_) canvas_->set_mode(on ? FigureCanvas::Mode::pan : FigureCanvas::Mode::none);
    });
    connect(zoom_, &QAction::triggered, this, [this](bool on) {
        if (canvas_) canvas_->set_mode(on ? FigureCanvas::Mode::zoom : FigureCanvas::Mode::none);
    });
    connect(save_, &QAction::triggered, this, &NavigationToolbar::save_with_dialog);
    if (canvas_) {
        connect(canvas_, &FigureCanvas::coordinates_changed, coordinates_, &QLabel::setText);
        connect(canvas_, &FigureCanvas::navigation_changed, this,
                &NavigationToolbar::update_actions);
    }
    update_actions();
}

QString NavigationToolbar::coordinates_text() const { return coordinates_->text(); }

void NavigationToolbar::update_actions() {
    bool has = canvas_ && canvas_->figure();
    home_->setEnabled(has);
    back_->setEnabled(has && canvas_->can_back());
    forward_->setEnabled(has && canvas_->can_forward());
    pan_->setEnabled(has);
    zoom_->setEnabled(has);
    save_->setEnabled(has);
    auto mode = canvas_ ? canvas_->mode() : FigureCanvas::Mode::none;
    pan_->setChecked(mode == FigureCanvas::Mode::pan);
    zoom_->setChecked(mode == FigureCanvas::Mode::zoom);
    if (!has) coordinates_->clear();
}

bool NavigationToolbar::save_figure_to(const QString& path) {
    if (!canvas_ || !canvas_->figure()) return false;
    const Figure& fig = *canvas_->figure();
    try {
        orvalis::figure::save_figure(fig, path.toStdString(), fig.dpi());
        return true;
    } catch (const orvalis::Error& e) {
        QMessageBox::critical(this, tr("Save the figure"), QString::fromStdString(e.what()));
    } catch (const std::exception& e) {
        QMessageBox::critical(this, tr("Save the figure"), QString::fromStdString(e.what()));
    }
    return false;
}

void NavigationToolbar::save_with_dialog() {
    if (!canvas_ || !canvas_->figure()) return;
    QString filter;
    QString path = QFileDialog::getSaveFileName(
        this, tr("Save the figure"), QString(),
        tr("PNG image (*.png);;PDF document (*.pdf);;EPS image (*.eps);;SVG image (*.svg)"),
        &filter);
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) {
        // No extension typed: take the one of the chosen file type.
        int star = filter.indexOf("*.");
        if (star >= 0) path += filter.mid(star + 1, filter.indexOf(')', star) - star - 1);
    }
    save_figure_to(path);
}
