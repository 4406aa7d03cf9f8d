#include "app/load_runner.hpp"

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

// A Load on its own thread: the job with its copies, the flag that gives it up, and what it
// gave, read by the window's thread once the thread has ended.
struct LoadRunner::Run {
    orvalis::LoadJob job;
    orvalis::CancelFlag cancel;
    std::shared_ptr<const orvalis::LoadResult> result;
    bool failed = false;
    QString error;
    std::function<void()> then;  // after a completed Load
    QThread* thread = nullptr;
};

LoadRunner::LoadRunner(QStatusBar* bar, QObject* parent) : QObject(parent) {
    progress_label_ = new QLabel(bar);
    progress_label_->setObjectName(QStringLiteral("load_progress_label"));
    progress_bar_ = new QProgressBar(bar);
    progress_bar_->setObjectName(QStringLiteral("load_progress"));
    progress_bar_->setRange(0, 0);  // busy: a Load does not know how far its reading is
    progress_bar_->setFixedWidth(160);
    progress_bar_->setTextVisible(false);
    cancel_button_ = new QPushButton(QStringLiteral("Cancel"), bar);
    cancel_button_->setObjectName(QStringLiteral("cancel_load_button"));
    cancel_button_->setToolTip(QStringLiteral("Give up this Load; the last Load stays"));
    connect(cancel_button_, &QPushButton::clicked, this, &LoadRunner::cancel);
    bar->addPermanentWidget(progress_label_);
    bar->addPermanentWidget(progress_bar_);
    bar->addPermanentWidget(cancel_button_);
    for (QWidget* w : {static_cast<QWidget*>(progress_label_), static_cast<QWidget*>(progress_bar_),
                       static_cast<QWidget*>(cancel_button_)})
        w->hide();
    progress_timer_ = new QTimer(this);
    progress_timer_->setSingleShot(true);
    connect(progress_timer_, &QTimer::timeout, this, &LoadRunner::show_progress);
}

LoadRunner::~LoadRunner() {
    if (running_) running_->cancel.cancel();
    for (QThread* t : findChildren<QThread*>()) t->wait();
}

void LoadRunner::start(orvalis::LoadJob job, std::function<void()> then) {
    if (running_) return;  // one Load at a time
    auto run = std::make_shared<Run>();
    run->job = std::move(job);
    run->then = std::move(then);
    // The core returns a complete result or throws: on an error (or Cancel) the results of the
    // previous Load stay as they were. The thread touches nothing but `run`, which the window
    // reads only after the thread has ended.
    run->thread = QThread::create([run] {
        try {
            run->result = std::make_shared<const orvalis::LoadResult>(run->job.run(&run->cancel));
        } catch (const orvalis::LoadCancelled&) {
        } catch (const std::exception& e) {
            run->failed = true;
            run->error = QString::fromStdString(e.what());
        } catch (...) {
            run->failed = true;
            run->error = QStringLiteral("The Load failed for a reason the program cannot name.");
        }
    });
    run->thread->setParent(this);
    connect(run->thread, &QThread::finished, this, [this, run] { finish(run); });
    running_ = run;
    emit running_changed();
    progress_timer_->start(progress_delay_ms_);
    run->thread->start();
}

void LoadRunner::then_after_running(std::function<void()> then) {
    if (running_) running_->then = std::move(then);
}

void LoadRunner::finish(const std::shared_ptr<Run>& run) {
    run->thread->wait();
    run->thread->deleteLater();
    if (running_ == run) end_progress();
    if (run->cancel.cancelled()) return;  // given up: nothing of it is used
    if (run->failed) {
        emit failed(run->error);
        return;
    }
    emit completed(run->result);
    if (run->then) run->then();
}

// No Load runs any more: the progress line goes and the controls follow the session again.
void LoadRunner::end_progress() {
    running_.reset();
    progress_timer_->stop();
    progress_label_->hide();
    progress_bar_->hide();
    cancel_button_->hide();
    emit running_changed();
}

void LoadRunner::show_progress() {
    if (!running_) return;
    progress_label_->setText(
        QStringLiteral("Loading %1 ...")
            .arg(QFileInfo(QString::fromStdString(running_->job.folder)).fileName()));
    progress_label_->show();
    progress_bar_->show();
    cancel_button_->show();
}

void LoadRunner::cancel() {
    if (!running_) return;
    running_->cancel.cancel();
    // The thread ends at the next step of the Load and its result is dropped; the window goes
    // on at once with the last Load.
    end_progress();
    emit cancelled();
}

bool LoadRunner::wait_for_load(int timeout_ms) {
    QElapsedTimer clock;
    clock.start();
    while (running_) {
        const auto run = running_;
        const qint64 left = timeout_ms - clock.elapsed();
        if (left <= 0 || !run->thread->wait(QDeadlineTimer(left))) return false;
        // The thread has ended; its end is handed to the window's thread as an event.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        QCoreApplication::processEvents();
    }
    return true;
}
