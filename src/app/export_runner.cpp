/*
 * Saves one figure at a time on a thread of its own and shows its progress in the status bar.
 * start() puts everything the thread needs into a shared Run; the thread's end comes back to the
 * window's thread as finish(), which clears running_ and emits one of written, cancelled or
 * failed. The progress widgets appear only after a delay, so a quick export shows none.
 */
#include "app/export_runner.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <atomic>

#include "bandplot/figure_export.hpp"
#include "figure/figure.hpp"
#include "figure/render.hpp"

// One export: the figure and name it writes, the flag that gives it up, how far its strips
// are (written by the drawing threads, read by the window's) and how it ended, read by the
// window's thread once the thread has ended.
struct ExportRunner::Run {
    std::shared_ptr<orvalis::figure::Figure> fig;
    std::string name;
    int dpi = 0;
    std::atomic<bool> cancel{false};
    // Atomic, like `cancel`, because both threads use them during the run. The plain fields below
    // need no lock, as finish() reads the outcome only after wait().
    std::atomic<std::size_t> done{0}, parts{0};
    std::string written;
    bool was_cancelled = false;
    QString error;
    QThread* thread = nullptr;
};

ExportRunner::ExportRunner(QStatusBar* bar, QObject* parent) : QObject(parent) {
    progress_label_ = new QLabel(bar);
    progress_label_->setObjectName(QStringLiteral("export_progress_label"));
    progress_bar_ = new QProgressBar(bar);
    progress_bar_->setObjectName(QStringLiteral("export_progress"));
    progress_bar_->setFixedWidth(160);
    cancel_button_ = new QPushButton(QStringLiteral("Cancel"), bar);
    cancel_button_->setObjectName(QStringLiteral("cancel_export_button"));
    cancel_button_->setToolTip(QStringLiteral("Stop saving this figure; no file is written"));
    connect(cancel_button_, &QPushButton::clicked, this, &ExportRunner::cancel);
    bar->addPermanentWidget(progress_label_);
    bar->addPermanentWidget(progress_bar_);
    bar->addPermanentWidget(cancel_button_);
    for (QWidget* w : {static_cast<QWidget*>(progress_label_), static_cast<QWidget*>(progress_bar_),
                       static_cast<QWidget*>(cancel_button_)})
        w->hide();
    progress_timer_ = new QTimer(this);
    progress_timer_->setSingleShot(true);
    connect(progress_timer_, &QTimer::timeout, this, &ExportRunner::show_progress);
    follow_timer_ = new QTimer(this);
    follow_timer_->setInterval(100);
    connect(follow_timer_, &QTimer::timeout, this, &ExportRunner::follow_progress);
}

// start() makes each thread a child of this object, so findChildren() reaches it. Destroying a
// QThread that still runs aborts the program, hence the wait. No outcome is emitted for a run
// ended this way.
ExportRunner::~ExportRunner() {
    if (running_) running_->cancel = true;
    for (QThread* t : findChildren<QThread*>()) t->wait();
}

// running_ is cleared in finish(), so a new export is refused until the end of the last one has
// been handled, even if its thread is already done. The figure is shared, not copied, and must not
// be changed meanwhile.
bool ExportRunner::start(std::shared_ptr<orvalis::figure::Figure> fig, const QString& name,
                         int dpi) {
    if (running_) return false;
    auto run = std::make_shared<Run>();
    run->fig = std::move(fig);
    run->name = name.toStdString();
    run->dpi = dpi;
    // The thread touches nothing but `run`; the window reads its outcome after it has ended.
    run->thread = QThread::create([run] {
        orvalis::figure::OutputProgress progress;
        progress.advanced = [run](std::size_t done, std::size_t parts) {
            run->parts = parts;
            run->done = done;
        };
        progress.cancelled = [run] { return run->cancel.load(); };
        // An exception that left the thread's function would end the program, so each is turned
        // into an outcome. The cancel is caught first, so that it does not count as a failure.
        try {
            run->written =
                orvalis::save_figure_file(*run->fig, run->name, run->dpi, nullptr, {}, &progress);
        } catch (const orvalis::figure::OutputCancelled&) {
            run->was_cancelled = true;
        } catch (const std::exception& e) {
            run->error = QString::fromStdString(e.what());
        } catch (...) {
            run->error = QStringLiteral(
                "The figure was not saved, for a reason the program "
                "cannot name.");
        }
    });
    run->thread->setParent(this);
    // Connected before the thread starts, so its end cannot be missed. With `this` as context,
    // finish() runs in the window's thread.
    connect(run->thread, &QThread::finished, this, [this, run] { finish(run); });
    running_ = run;
    emit running_changed();
    progress_timer_->start(progress_delay_ms_);
    run->thread->start();
    return true;
}

void ExportRunner::finish(const std::shared_ptr<Run>& run) {
    // `finished` is emitted shortly before the thread has really ended.
    run->thread->wait();
    run->thread->deleteLater();
    if (running_ == run) {
        // Cleared before the outcome is emitted, so a handler of that signal can already start the
        // next export.
        running_.reset();
        progress_timer_->stop();
        follow_timer_->stop();
        progress_label_->hide();
        progress_bar_->hide();
        cancel_button_->hide();
        emit running_changed();
    }
    // was_cancelled is set only if the drawing really stopped. A cancel that comes after the last
    // check leaves it false, and the run ends as written.
    if (run->was_cancelled)
        emit cancelled(QString::fromStdString(run->name));
    else if (!run->error.isEmpty())
        emit failed(run->error);
    else
        emit written(QString::fromStdString(run->written));
}

void ExportRunner::show_progress() {
    if (!running_) return;
    progress_label_->setText(
        QStringLiteral("Saving %1 ...")
            .arg(QFileInfo(QString::fromStdString(running_->name)).fileName()));
    cancel_button_->setEnabled(!running_->cancel);
    // Sets the bar before it is shown, so it does not appear with the values of an earlier export.
    follow_progress();
    progress_label_->show();
    progress_bar_->show();
    cancel_button_->show();
    follow_timer_->start();
}

void ExportRunner::follow_progress() {
    if (!running_) return;
    const auto parts = static_cast<int>(running_->parts.load());
    // Busy until the first strip is done (and for a vector file, which is one part).
    progress_bar_->setRange(0, parts > 1 ? parts : 0);
    // With 3 of 8 strips done the range is 0 to 8 and the value 3.
    if (parts > 1) progress_bar_->setValue(static_cast<int>(running_->done.load()));
}

void ExportRunner::cancel() {
    if (!running_) return;
    running_->cancel = true;
    // The thread stops before its next strip; until then the line says so.
    progress_label_->setText(QStringLiteral("Cancelling ..."));
    cancel_button_->setEnabled(false);
}

bool ExportRunner::wait_for_export(int timeout_ms) {
    QElapsedTimer clock;
    clock.start();
    while (running_) {
        // This copy keeps the Run alive while finish() resets running_.
        const auto run = running_;
        const qint64 left = timeout_ms - clock.elapsed();
        // With a timeout of 5000 ms and 1200 gone, this blocks for at most 3800. On false the
        // export goes on running.
        if (left <= 0 || !run->thread->wait(QDeadlineTimer(left))) return false;
        // The thread has ended; its end is handed to the window's thread as an event.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        QCoreApplication::processEvents();
    }
    return true;
}
