#pragma once
// Save's figure file on its own thread: one at a time, the window staying responsive
// meanwhile. A figure that takes longer than a moment (a PNG at a high dpi) shows "Saving
// NAME", a progress bar that follows the picture's strips and Cancel at the right of the status
// line. The file is written whole under a temporary name and renamed at the end, so it is never
// half-written; a cancelled export writes nothing and leaves a file of that name as it was.
#include <QObject>
#include <QString>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;

namespace orvalis::figure {
class Figure;
}

class ExportRunner : public QObject {
    Q_OBJECT
  public:
    // Adds the progress line (hidden) to `bar`.
    ExportRunner(QStatusBar* bar, QObject* parent);
    // An export still running is given up, and its thread ended before the runner goes.
    ~ExportRunner() override;

    // Writes `fig` (which the runner keeps and nobody else changes) to `name` at `dpi`, unless
    // an export runs already (then false).
    bool start(std::shared_ptr<orvalis::figure::Figure> fig, const QString& name, int dpi);
    bool running() const { return running_ != nullptr; }
    // Asks the running export to stop: it ends before its next strip of pixels and writes
    // nothing. Its end is reported as it happened (`cancelled`, or `written` when it had
    // already reached the writing of the file).
    void cancel();
    // Waits (handling events) until the running export has ended and was reported; false when
    // it still runs after `timeout_ms`.
    bool wait_for_export(int timeout_ms = 120000);
    // How long an export runs before its progress line shows (half a second at start).
    void set_progress_delay(int ms) { progress_delay_ms_ = ms; }

  signals:
    // An export started or ended.
    void running_changed();
    void written(const QString& name);
    void failed(const QString& message);
    void cancelled(const QString& name);

  private:
    struct Run;
    void finish(const std::shared_ptr<Run>& run);
    void show_progress();
    void follow_progress();

    std::shared_ptr<Run> running_;
    int progress_delay_ms_ = 500;
    QTimer* progress_timer_;  // shows the progress line after the delay
    QTimer* follow_timer_;    // moves the bar while the line shows
    QLabel* progress_label_;
    QProgressBar* progress_bar_;
    QPushButton* cancel_button_;
};
