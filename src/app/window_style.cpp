#include "app/window_style.hpp"

#include <QFile>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

static void init_resources() { Q_INIT_RESOURCE(orvalis_resources); }

QString _from_rgb(const std::array<int, 3>& rgb) {
    return QString::asprintf("#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
}

void apply_background(QWidget* w, const QString& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor(colour));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void apply_window_background(QWidget* w) {
    apply_background(w, _from_rgb(window_rgb));
    // Disabled captions stay readable on the coloured panels.
    QPalette p = w->palette();
    for (auto role : {QPalette::WindowText, QPalette::Text})
        p.setColor(QPalette::Disabled, role, QColor(0x5f, 0x66, 0x70));
    w->setPalette(p);
}

void style_ridge_label(QLabel* label) {
    label->setFrameStyle(QFrame::Box | QFrame::Raised);
    label->setLineWidth(1);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setMargin(1);
    apply_background(label, QStringLiteral("#d9d9d9"));
}

QFont window_font() {
    QFont f(QStringLiteral("Helvetica"), 10);
    f.setBold(true);
    return f;
}

QByteArray picture_bytes(const QString& name) {
    static bool initialised = false;
    if (!initialised) {
        init_resources();
        initialised = true;
    }
    for (const QString& path : {name, QStringLiteral(":/resources/") + name}) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            QByteArray data = f.readAll();
            if (!data.isEmpty()) return data;
        }
    }
    return {};
}

QIcon program_icon() {
    QPixmap pix;
    pix.loadFromData(picture_bytes(QStringLiteral("icon_band.ico")));
    return QIcon(pix);
}
