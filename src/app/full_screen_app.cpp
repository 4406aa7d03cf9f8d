#include "app/full_screen_app.hpp"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>

FullScreenApp::FullScreenApp(QWidget* screen_) : QObject(screen_), screen(screen_) {
    QScreen* s = screen->screen() ? screen->screen() : QGuiApplication::primaryScreen();
    const QRect avail = s ? s->geometry() : QRect(0, 0, 1280, 800);
    apply_geometry(screen,
                   QStringLiteral("%1x%2+0+0").arg(avail.width() - 3).arg(avail.height() - 3));
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), screen);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &FullScreenApp::toggle_screen);
}

void FullScreenApp::toggle_screen() {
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
