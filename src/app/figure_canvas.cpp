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
#include <algorithm>
#include <cmath>

#include "common/error.hpp"
#include "figure/figure.hpp"
#include "figure/figure_formats.hpp"
#include "figure/render.hpp"

using orvalis::figure::Figure;

namespace {

// The smallest plot area: the figure is scaled down to it rather than covering other controls.
constexpr int min_canvas_width = 320;
constexpr int min_canvas_height = 190;
// One step of Ctrl + and Ctrl -, and the smallest chosen zoom.
constexpr double zoom_step = 1.25;
constexpr double min_zoom = 0.1;

}  // namespace

FigureCanvas::FigureCanvas(QWidget* parent) : QWidget(parent) {
    setMinimumSize(min_canvas_width, min_canvas_height);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setMouseTracking(true);
    // The canvas takes the room the window has; the figure in it keeps its aspect.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void FigureCanvas::set_figure(std::shared_ptr<Figure> fig) {
    nav_.set_figure(std::move(fig));
    message_.clear();
    stale_ = true;
    updateGeometry();
    update();
    emit navigation_changed();
    emit scale_changed();
}

double FigureCanvas::fit_scale() const {
    const auto f = figure();
    if (!f || f->pixel_width() <= 0 || f->pixel_height() <= 0) return 1;
    const int room_height = height() + (spare_height ? spare_height() : 0);
    const double s =
        std::min(width() / double(f->pixel_width()), room_height / double(f->pixel_height()));
    return s > 0 ? s : 1;
}

double FigureCanvas::scale() const { return fit_ ? fit_scale() : std::min(zoom_, fit_scale()); }

void FigureCanvas::set_zoom(double zoom, bool fit) {
    const double before = scale();
    const double zoom_before = zoom_;
    const bool fit_before = fit_;
    zoom_ = std::max(min_zoom, zoom);
    fit_ = fit;
    // The area asks the window for room for the figure at its new size.
    if (zoom_ != zoom_before || fit_ != fit_before) updateGeometry();
    if (scale() != before) {
        nav_.cancel_drag();
        update();
    }
    if (scale() != before || fit_ != fit_before) emit scale_changed();
}

void FigureCanvas::set_fit_to_window(bool on) { set_zoom(on ? fit_scale() : 1.0, on); }

void FigureCanvas::zoom_in() {
    const double target = scale() * zoom_step;
    // A step that reaches the edge of the area fills it, and goes on filling it as it grows.
    if (target >= fit_scale() * 0.999)
        set_zoom(fit_scale(), true);
    else
        set_zoom(target, false);
}

void FigureCanvas::zoom_out() { set_zoom(scale() / zoom_step, false); }

void FigureCanvas::actual_size() { set_zoom(1.0, false); }

orvalis::figure::Point FigureCanvas::pixel(QPointF p) const {
    const QPointF f = figure_pixel(p);
    return {f.x(), f.y()};
}

QPointF FigureCanvas::figure_pixel(QPointF p) const {
    // The figure stands at the top-left corner at the shown scale.
    const double s = scale();
    return QPointF(p.x() / s, p.y() / s);
}

void FigureCanvas::resizeEvent(QResizeEvent* e) {
    // At a chosen zoom the height asked for follows the width (see sizeHint).
    if (!fit_ && e->size().width() != e->oldSize().width()) updateGeometry();
    if (figure() && scale() != image_scale_) {
        nav_.cancel_drag();
        emit scale_changed();
    }
}

void FigureCanvas::show_message(const QString& text) {
    nav_.set_figure(nullptr);
    message_ = text;
    image_ = QImage();
    raster_ = {};
    stale_ = false;
    update();
    emit navigation_changed();
}

QSize FigureCanvas::sizeHint() const {
    const auto f = figure();
    if (!f || f->pixel_width() <= 0 || f->pixel_height() <= 0) return QSize(850, 500);
    const QSize own(f->pixel_width(), f->pixel_height());
    // Fitted to the window, the area takes all the room there is; it asks for the figure at
    // its own dpi.
    if (fit_) return own;
    // At a chosen zoom it asks for the figure at that size and, once laid out, for no more
    // height than the figure takes at the width the area has, so the toolbar under the area
    // stands right under the figure.
    double shown = zoom_;
    if (isVisible()) shown = std::min(shown, width() / double(own.width()));
    return QSize(int(std::ceil(own.width() * zoom_)), int(std::ceil(own.height() * shown)));
}

const QImage& FigureCanvas::image() {
    // Moved to a screen of another pixel density, or shown at another scale: draw again.
    if (!image_.isNull() && image_ratio_ != std::max(1.0, devicePixelRatioF())) stale_ = true;
    if (figure() && scale() != image_scale_) stale_ = true;
    if (stale_) {
        stale_ = false;
        if (auto f = figure()) {
            // The figure is drawn at the shown scale of its own dpi, straight into the image; on
            // a high-density screen with as many more pixels, so texts stay sharp at that size.
            // A figure too large for one image is drawn with fewer pixels and shown at its size.
            const double ratio = std::max(1.0, devicePixelRatioF());
            const double shown = scale();
            const double longest = std::max(f->width_in(), f->height_in());
            const double dpi =
                std::min(f->dpi() * shown * ratio, orvalis::figure::max_image_side / longest);
            image_scale_ = shown;
            image_ratio_ = ratio;
            try {
                raster_ = orvalis::figure::render_image(*f, dpi);
            } catch (const std::exception& e) {
                raster_ = {};
                image_ = QImage();
                message_ = QStringLiteral("The figure cannot be shown: ") +
                           QString::fromStdString(e.what()) + QStringLiteral(".");
                return image_;
            }
            image_ = QImage(raster_.data.data(), raster_.width, raster_.height, raster_.stride,
                            QImage::Format_ARGB32_Premultiplied);
            image_.setDevicePixelRatio(dpi / (f->dpi() * shown));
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

QImage FigureCanvas::figure_image() const {
    const auto f = figure();
    if (!f) return {};
    const double longest = std::max(f->width_in(), f->height_in());
    const double dpi = std::min(f->dpi(), orvalis::figure::max_image_side / longest);
    const orvalis::figure::RasterImage r = orvalis::figure::render_image(*f, dpi);
    // A copy that owns its pixels, as the raster goes away here.
    return QImage(r.data.data(), r.width, r.height, r.stride, QImage::Format_ARGB32_Premultiplied)
        .copy();
}

void FigureCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QImage& img = image();  // may say instead why the figure cannot be shown
    // Around a figure smaller than the area, the window's own colour, so the figure stands as
    // the sheet it will be when saved; a message stands on white.
    const bool sheet = message_.isEmpty() && !img.isNull();
    p.fillRect(rect(), sheet && parentWidget() ? parentWidget()->palette().color(QPalette::Window)
                                               : QColor(Qt::white));
    if (!message_.isEmpty()) {
        QFont f = font();
        f.setPointSizeF(13);
        p.setFont(f);
        p.setPen(QColor(60, 60, 60));
        p.drawText(rect().adjusted(40, 40, -40, -40), Qt::AlignCenter | Qt::TextWordWrap, message_);
        return;
    }
    if (img.isNull()) return;
    p.drawImage(QPointF(0, 0), img);
    if (nav_.dragging() && mode_ == Mode::zoom) {
        const double s = scale();
        QRectF r = QRectF(QPointF(nav_.drag_start().x * s, nav_.drag_start().y * s), drag_now_)
                       .normalized();
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }
}

void FigureCanvas::home() {
    if (!nav_.home()) return;
    redraw();
    emit navigation_changed();
}

void FigureCanvas::back() {
    if (!nav_.back()) return;
    redraw();
    emit navigation_changed();
}

void FigureCanvas::forward() {
    if (!nav_.forward()) return;
    redraw();
    emit navigation_changed();
}

void FigureCanvas::set_mode(Mode m) {
    mode_ = m;
    nav_.cancel_drag();
    update_cursor();
    update();
    emit navigation_changed();
}

void FigureCanvas::update_cursor() {
    switch (mode_) {
        case Mode::pan:
            setCursor(nav_.dragging() ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
            break;
        case Mode::zoom:
            setCursor(Qt::CrossCursor);
            break;
        case Mode::none:
            unsetCursor();
            break;
    }
}

QString FigureCanvas::coordinates_at(QPointF p) const {
    return QString::fromStdString(nav_.coordinates_at(pixel(p)));
}

void FigureCanvas::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || mode_ == Mode::none) return;
    if (!nav_.begin_drag(pixel(e->position()))) return;
    drag_now_ = e->position();
    update_cursor();
}

void FigureCanvas::mouseMoveEvent(QMouseEvent* e) {
    emit coordinates_changed(coordinates_at(e->position()));
    if (!nav_.dragging()) return;
    drag_now_ = e->position();
    if (mode_ == Mode::pan) {
        nav_.pan_to(pixel(drag_now_));
        redraw();
    } else {
        update();  // the rubber band
    }
}

void FigureCanvas::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !nav_.dragging()) return;
    drag_now_ = e->position();
    if (mode_ == Mode::zoom && nav_.zoom_to(pixel(drag_now_))) redraw();
    if (nav_.end_drag()) emit navigation_changed();
    update_cursor();
    update();
}

void FigureCanvas::leaveEvent(QEvent*) { emit coordinates_changed(QString()); }

// ---------------------------------------------------------------------------------------------

namespace {

enum class Glyph { home, pan, zoom, fit };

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
    } else if (g == Glyph::fit) {
        // A frame with four arrows pointing into its corners.
        p.drawRect(QRectF(3, 5, 18, 14));
        const QPointF arrows[4][2] = {
            {{8, 10}, {5, 7}}, {{16, 10}, {19, 7}}, {{8, 14}, {5, 17}}, {{16, 14}, {19, 17}}};
        for (const auto& a : arrows) p.drawLine(a[0], a[1]);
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
    fit_ = addAction(draw_icon(Glyph::fit), tr("Fit to window"));
    fit_->setToolTip(tr("Fit the figure to the plot area (Ctrl+0: back to 100 dpi)"));
    fit_->setCheckable(true);
    save_ = addAction(st->standardIcon(QStyle::SP_DialogSaveButton), tr("Save"));
    save_->setToolTip(tr("Save the figure as shown"));
    addSeparator();
    // The shown scale ("100 %" at the figure's own dpi), then the coordinates under the pointer.
    scale_ = new QLabel(this);
    scale_->setObjectName(QStringLiteral("scale"));
    scale_->setToolTip(tr("Shown size of the figure; saved files keep the figure's size"));
    scale_->setMinimumWidth(scale_->fontMetrics().horizontalAdvance(QStringLiteral("1000 %")));
    scale_->setAlignment(Qt::AlignCenter);
    addWidget(scale_);
    coordinates_ = new QLabel(this);
    coordinates_->setObjectName(QStringLiteral("coordinates"));
    // Room for "x=0.5234  y=−12.345" in the toolbar's font, so the numbers never push the
    // buttons into the overflow menu.
    coordinates_->setMinimumWidth(
        coordinates_->fontMetrics().horizontalAdvance(QStringLiteral("x=0.5234  y=\u221212.345")));
    coordinates_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    coordinates_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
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
    connect(fit_, &QAction::triggered, this, [this](bool on) {
        if (canvas_) canvas_->set_fit_to_window(on);
    });
    if (canvas_) {
        connect(canvas_, &FigureCanvas::coordinates_changed, coordinates_, &QLabel::setText);
        connect(canvas_, &FigureCanvas::navigation_changed, this,
                &NavigationToolbar::update_actions);
        connect(canvas_, &FigureCanvas::scale_changed, this, &NavigationToolbar::update_actions);
    }
    update_actions();
    // Every button and the readout stay visible: the toolbar never folds them into its
    // overflow menu, the window's layout gives it this width instead.
    setMinimumWidth(sizeHint().width());
}

QString NavigationToolbar::coordinates_text() const { return coordinates_->text(); }

QString NavigationToolbar::scale_text() const { return scale_->text(); }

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
    fit_->setChecked(canvas_ && canvas_->fit_to_window());
    if (has)
        scale_->setText(QString::number(std::lround(canvas_->scale() * 100)) +
                        QStringLiteral(" %"));
    else
        scale_->clear();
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
    QString picked;
    QString path = QFileDialog::getSaveFileName(
        this, tr("Save the figure"), start_folder ? start_folder() : QString(),
        QString::fromStdString(orvalis::figure::figure_file_filter()), &picked);
    if (path.isEmpty()) return;
    // A name typed without an extension takes the one of the picked file type.
    if (!orvalis::figure::figure_format_of(path.toStdString()))
        if (const auto* f = orvalis::figure::figure_format_of_filter(picked.toStdString()))
            path += QString::fromUtf8(f->extension.data(), f->extension.size());
    if (save_figure_to(path) && saved) saved(path);
}
