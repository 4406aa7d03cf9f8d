#include "app/window_style.hpp"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPalette>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include "common/paths.hpp"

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

namespace {

void ensure_resources() {
    static bool initialised = false;
    if (!initialised) {
        init_resources();
        initialised = true;
    }
}

QByteArray file_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every picture an icon file holds (16 to 64 pixels), so each place gets a sharp size.
QIcon icon_from(const QByteArray& data) {
    QIcon icon;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    do {
        const QImage image = reader.read();
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    } while (reader.jumpToNextImage());
    return icon;
}

// Where a picture is looked for, in order: the working directory, the share folder of the
// installed program, the copy built into the program.
QStringList picture_paths(const QString& name) {
    return {name, QString::fromStdString(orvalis::installed_data_folder()) + '/' + name,
            QStringLiteral(":/resources/") + name};
}

}  // namespace

QByteArray picture_bytes(const QString& name) {
    ensure_resources();
    for (const QString& path : picture_paths(name)) {
        QByteArray data = file_bytes(path);
        if (!data.isEmpty()) return data;
    }
    return {};
}

QIcon program_icon() {
    ensure_resources();
    // A missing or unreadable icon file gives way to the next place.
    for (const QString& path : picture_paths(QStringLiteral("icon_band.ico"))) {
        QIcon icon = icon_from(file_bytes(path));
        if (!icon.isNull()) return icon;
    }
    return {};
}
