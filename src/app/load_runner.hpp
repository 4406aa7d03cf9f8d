#pragma once
// The Load on its own thread: one at a time, the window staying responsive meanwhile; a Load
// that runs longer than a moment shows a progress bar with Cancel at the right of the status
// line. A Load given up (Cancel, New, Exit) is never used: the last Load stays as it was.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "analysis/load_view.hpp"
#include "session/load_job.hpp"

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;

class LoadRunner : public QObject {
    Q_OBJECT
  public:
    // Adds the progress line (hidden) to `bar`.
    LoadRunner(QStatusBar* bar, QObject* parent);
    // A Load still reading is given up, and its thread ended before the runner goes.
    ~LoadRunner() override;

    // Starts `job` unless a Load runs already; `then` runs after it completed (not after an
    // error or Cancel), once `completed` was handled.
    void start(orvalis::LoadJob job, std::function<void()> then);
    bool running() const { return running_ != nullptr; }
    // What runs after the running Load completed, in place of what was given to start.
    void then_after_running(std::function<void()> then);
    // Gives up the running Load: its result is never used.
    void cancel();
    // Waits (handling events) until the running Load has ended and its result was taken;
    // false when it still runs after `timeout_ms`.
    bool wait_for_load(int timeout_ms = 120000);
    // How long a Load runs before its progress bar shows (half a second at start).
    void set_progress_delay(int ms) { progress_delay_ms_ = ms; }

  signals:
    // A Load started or ended (completed, failed or given up).
    void running_changed();
    void completed(std::shared_ptr<const orvalis::LoadResult> result);
    void failed(const QString& message);
    void cancelled();

  private:
    struct Run;
    void finish(const std::shared_ptr<Run>& run);
    void end_progress();
    void show_progress();

    std::shared_ptr<Run> running_;
    int progress_delay_ms_ = 500;
    QTimer* progress_timer_;
    QLabel* progress_label_;
    QProgressBar* progress_bar_;
    QPushButton* cancel_button_;
};
