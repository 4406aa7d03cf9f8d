#include "app/full_screen_app.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

FullScreenApp::FullScreenApp(QWidget* screen_) : QObject(screen_), screen(screen_) {
    available_area = [this] {
        QScreen* s = screen->screen() ? screen->screen() : QGuiApplication::primaryScreen();
        return s ? s->availableGeometry() : QRect(0, 0, 1280, 800);
    };
    frame_margins = [this] {
        const QWindow* w = screen->windowHandle();
        return w && w->isVisible() ? w->frameMargins() : QMargins();
    };
    fit_to_screen();
    screen->installEventFilter(this);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), screen);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &FullScreenApp::toggle_screen);
}

QRect FullScreenApp::fitted_geometry(const QRect& available, const QMargins& frame) {
    const QSize outer = available.size() - QSize(3, 3);
    const QSize inner(outer.width() - frame.left() - frame.right(),
                      outer.height() - frame.top() - frame.bottom());
    return {available.topLeft() + QPoint(frame.left(), frame.top()), inner.expandedTo(QSize(1, 1))};
}

void FullScreenApp::fit_to_screen() {
    const QMargins frame = frame_margins();
    const QRect inside = fitted_geometry(available_area(), frame);
    screen->resize(inside.size());
    // A window's position is that of its frame.
    screen->move(inside.topLeft() - QPoint(frame.left(), frame.top()));
    fitted_size_ = screen->size();  // as the window took it (never below its least size)
}

bool FullScreenApp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == screen && event->type() == QEvent::Show && !shown_) {
        shown_ = true;
        // A size given by the caller before the window showed is kept as given.
        resized_before_shown_ = screen->size() != fitted_size_;
        // The window manager frames the window a moment after it is mapped; look again then.
        for (int ms : {0, 100, 400, 1500})
            QTimer::singleShot(ms, this, &FullScreenApp::refit_if_untouched);
    }
    return QObject::eventFilter(watched, event);
}

void FullScreenApp::refit_if_untouched() {
    // Only in the moments after the window first shows, when the window manager frames and
    // places it (and may have shrunk it on its own); Escape's small window is left alone.
    if (screen->isMaximized() || screen->isFullScreen() || toggled_ || resized_before_shown_)
        return;
    const QRect available = available_area();
    const QRect outer = screen->frameGeometry();
    if (available.contains(outer) && outer.topLeft() == available.topLeft()) return;
    fit_to_screen();
}

void FullScreenApp::toggle_screen() {
    toggled_ = true;
    const QString current = geometry_text(screen);
    apply_geometry(screen, _small);
    _small = current;
}

QString FullScreenApp::geometry_text(const QWidget* window) {
    return QStringLiteral("%1x%2+%3+%4")
        .arg(window->width())
        .arg(window->height())
        .arg(window->x())
        .arg(window->y());
}

void FullScreenApp::apply_geometry(QWidget* window, const QString& text) {
    static const QRegularExpression form(QStringLiteral("^(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)$"));
    const auto m = form.match(text);
    if (!m.hasMatch()) return;
    window->resize(m.captured(1).toInt(), m.captured(2).toInt());
    window->move(m.captured(3).toInt(), m.captured(4).toInt());
}
