/*
 * Reads and writes the user's choices straight through one QSettings object, with no copy held in
 * the class, so a getter sees what the last setter stored. The recent list is read whole, edited
 * and stored back, and recent_folders_changed follows; the chooser folders and the fit flag are
 * stored without a signal.
 */
#include "app/user_configuration.hpp"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <string>
#include <vector>

#include "session/recent_folders.hpp"

namespace {

const char* const recent_key = "recentFolders";
const char* const fit_key = "view/fitToWindow";

QString folder_key(UserConfiguration::FileKind kind) {
    switch (kind) {
        case UserConfiguration::FileKind::calculation:
            return QStringLiteral("lastFolder/calculation");
        case UserConfiguration::FileKind::figure:
            return QStringLiteral("lastFolder/figure");
        case UserConfiguration::FileKind::csv:
            return QStringLiteral("lastFolder/csv");
        case UserConfiguration::FileKind::kpoints:
            return QStringLiteral("lastFolder/kpoints");
    }
    return {};
}

QStringList to_qt(const std::vector<std::string>& v) {
    QStringList out;
    for (const auto& s : v) out << QString::fromStdString(s);
    return out;
}

std::vector<std::string> to_std(const QStringList& v) {
    std::vector<std::string> out;
    for (const auto& s : v) out.push_back(s.toStdString());
    return out;
}

}  // namespace

UserConfiguration::UserConfiguration(QObject* parent)
    : QObject(parent),
      settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QStringLiteral("Orvalis"), QStringLiteral("Orvalis"))) {
}

// Defaulted here, where QSettings is a complete type: the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
UserConfiguration::~UserConfiguration() = default;

QStringList UserConfiguration::recent_folders() const {
    return settings_->value(QString::fromLatin1(recent_key)).toStringList();
}

void UserConfiguration::set_recent_folders(const QStringList& folders) {
    settings_->setValue(QString::fromLatin1(recent_key), folders);
    emit recent_folders_changed();
}

void UserConfiguration::add_recent_folder(const QString& folder) {
    set_recent_folders(
        to_qt(orvalis::add_recent_folder(to_std(recent_folders()), folder.toStdString())));
}

void UserConfiguration::forget_recent_folder(const QString& folder) {
    QStringList rest = recent_folders();
    // The match is on the exact text, so another spelling of the same path stays; with no match
    // nothing is stored or signalled.
    if (rest.removeAll(folder) > 0) set_recent_folders(rest);
}

void UserConfiguration::clear_recent_folders() {
    settings_->remove(QString::fromLatin1(recent_key));
    emit recent_folders_changed();
}

QString UserConfiguration::start_folder(FileKind kind) const {
    const QString folder = settings_->value(folder_key(kind)).toString();
    // A folder deleted since it was remembered fails isDir, and a kind never remembered reads as
    // empty; both give the working directory.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::currentPath();
}

void UserConfiguration::remember_folder(FileKind kind, const QString& folder) {
    if (folder.isEmpty()) return;
    // Made absolute first, so the entry still names the same folder when the program later starts
    // in another working directory.
    settings_->setValue(folder_key(kind), QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
}

bool UserConfiguration::fit_to_window() const {
    return settings_->value(QString::fromLatin1(fit_key), false).toBool();
}

void UserConfiguration::set_fit_to_window(bool on) {
    settings_->setValue(QString::fromLatin1(fit_key), on);
}
