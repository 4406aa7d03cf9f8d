#pragma once
// What the program keeps in the user's configuration (QSettings, not the working directory):
// the calculation folders opened last (File > Open Recent), the folder each kind of chooser
// last used, and whether the figure fills the plot area.
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

class UserConfiguration : public QObject {
    Q_OBJECT
  public:
    explicit UserConfiguration(QObject* parent);
    ~UserConfiguration() override;

    // The calculation folders opened last, newest first.
    QStringList recent_folders() const;
    // Puts `folder` first (once) and keeps the list to its length.
    void add_recent_folder(const QString& folder);
    // Takes `folder` off the list, when it is on it.
    void forget_recent_folder(const QString& folder);
    void clear_recent_folders();

    // Where the chooser of each kind of file starts: the folder last used for that kind, or
    // the working directory.
    enum class FileKind { calculation, figure, csv, kpoints };
    QString start_folder(FileKind kind) const;
    void remember_folder(FileKind kind, const QString& folder);

    // Whether the figure was last left filling the plot area.
    bool fit_to_window() const;
    void set_fit_to_window(bool on);

  signals:
    void recent_folders_changed();

  private:
    void set_recent_folders(const QStringList& folders);
    std::unique_ptr<QSettings> settings_;
};
