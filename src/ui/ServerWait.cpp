/*
 * Bounds how long one operation at the server may go unanswered, with three single-shot timers.
 * watch() starts busyTimer_, whose timeout shows the wait window; cancel() runs the operation's
 * cancel function and starts abortTimer_, whose timeout runs its abort function. After end(),
 * watch() also starts endTimer_, which cancels without the user. The owner must call ended() when
 * the operation is over, however it ended, since that stops the timers and hides the window.
 */
#include "ui/ServerWait.h"

#include "ui/MainFont.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace kestrel::ui {

ServerWait::ServerWait()
    : busyTimer_(new QTimer(this)), abortTimer_(new QTimer(this)), endTimer_(new QTimer(this)) {
    busyTimer_->setSingleShot(true);
    busyTimer_->setTimerType(Qt::PreciseTimer);
    busyTimer_->setInterval(BusyMilliseconds);
    connect(busyTimer_, &QTimer::timeout, this, [this] {
        if (watched_)
            showWindow();
    });
    abortTimer_->setSingleShot(true);
    abortTimer_->setTimerType(Qt::PreciseTimer);
    abortTimer_->setInterval(AbortMilliseconds);
    connect(abortTimer_, &QTimer::timeout, this, [this] {
        if (watched_ && abortWatched_)
            abortWatched_();
    });
    // An operation watched while the program ends is cancelled once it has gone unanswered for
    // the end's bound, and dropped soon after.
    endTimer_->setSingleShot(true);
    // No interval is set here, because it depends on how the end was asked for; watch() passes it
    // when it starts the timer.
    endTimer_->setTimerType(Qt::PreciseTimer);
    connect(endTimer_, &QTimer::timeout, this, [this] { cancelEnding(); });
}

void ServerWait::watch(std::function<void()> cancel, std::function<void()> abort) {
    watched_ = true;
    cancelAsked_ = false;
    cancelWatched_ = std::move(cancel);
    abortWatched_ = std::move(abort);
    // An abort still pending belongs to the operation being replaced; left running, it would drop
    // the new one.
    abortTimer_->stop();
    busyTimer_->start();
    if (ending_)
        endTimer_->start(cancelMilliseconds(*ending_));
}

int ServerWait::cancelMilliseconds(Ending how) {
    return how == Ending::Signal ? SignalCancelMilliseconds : ExitCancelMilliseconds;
}

// Reached from end() and from endTimer_, possibly after the user has cancelled already; then the
// cancel function is not run again.
void ServerWait::cancelEnding() {
    if (!watched_)
        return;
    if (!std::exchange(cancelAsked_, true) && cancelWatched_)
        cancelWatched_();
    // The wait for the abort is only ever shortened: with 2000 ms left after an earlier Отмена it
    // starts again at 500, with 300 left it runs on.
    if (!abortTimer_->isActive() || abortTimer_->remainingTime() > EndAbortMilliseconds)
        abortTimer_->start(EndAbortMilliseconds);
}

// Once the window is shown it stays until ended(), so the busy time starts again only while it is
// hidden. endTimer_ is left alone: while the program ends, the bound counts from watch(), however
// many parts have come back.
void ServerWait::answered() {
    if (watched_ && !window())
        busyTimer_->start();
}

void ServerWait::ended() {
    if (!watched_)
        return;
    watched_ = false;
    cancelWatched_ = {};
    abortWatched_ = {};
    busyTimer_->stop();
    abortTimer_->stop();
    endTimer_->stop();
    cancelAsked_ = false;
    hideWindow();
}

// The wait window has no parent widget to delete it, so it is deleted here.
ServerWait::~ServerWait() {
    endWithClose(nullptr);
    delete window_;
}

// ending_ is not reset, so every operation watched later is bounded too.
void ServerWait::end(Ending how) {
    // Signal after Asked shortens the bound; Asked after Signal changes nothing.
    if (!ending_ || how == Ending::Signal)
        ending_ = how;
    // An operation watched now is cancelled at once, then dropped as soon as the end allows.
    cancelEnding();
}

void ServerWait::endWithClose(QWidget* window) {
    if (endWindow_)
        endWindow_->removeEventFilter(this);
    endWindow_ = window;
    if (window)
        window->installEventFilter(this);
}

// Only listens: the event goes on to the window, which handles the close itself.
bool ServerWait::eventFilter(QObject* watched, QEvent* event) {
    if (watched == endWindow_ && event->type() == QEvent::Close)
        end(Ending::Asked);
    return QObject::eventFilter(watched, event);
}

QWidget* ServerWait::window() const {
    return window_ && window_->isVisible() ? window_.data() : nullptr;
}

// cancelAsked_ is set before the cancel function runs, so a further click or the end's own bound
// does not cancel a second time. The window may not have been made yet, hence the check of text_.
void ServerWait::cancel() {
    if (!watched_ || cancelAsked_)
        return;
    cancelAsked_ = true;
    if (cancelWatched_)
        cancelWatched_();
    abortTimer_->start(ending_ ? EndAbortMilliseconds : AbortMilliseconds);
    if (text_) {
        text_->setText(tr("Отмена запроса..."));
        cancelButton_->setEnabled(false);
    }
}

void ServerWait::showWindow() {
    if (!window_) {
        // These hints give a title bar without a close button, so Отмена is the visible way out.
        auto* box = new QFrame(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        // Framed, so that it stands apart from the rows also with no window manager's frame.
        box->setFrameStyle(QFrame::Panel | QFrame::Raised);
        box->setLineWidth(2);
        box->setObjectName(QStringLiteral("foServerWait"));
        box->setWindowTitle(QCoreApplication::applicationName());
        box->setFont(designFont());
        box->setWindowModality(Qt::ApplicationModal);
        // Hiding this window must not count as closing the program's last window, which could end
        // the event loop.
        box->setAttribute(Qt::WA_QuitOnClose, false);
        auto* layout = new QVBoxLayout(box);
        text_ = new QLabel(box);
        text_->setObjectName(QStringLiteral("laServerWait"));
        layout->addWidget(text_);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        cancelButton_ = new QPushButton(tr("Отмена"), box);
        cancelButton_->setObjectName(QStringLiteral("buCancelWait"));
        buttons->addWidget(cancelButton_);
        buttons->addStretch();
        layout->addLayout(buttons);
        connect(cancelButton_, &QPushButton::clicked, this, &ServerWait::cancel);
        window_ = box;
    }
    // Set at each showing, as the same window serves later operations. It can also first appear
    // after the cancel: with end() 100 ms after watch(), the window comes at 500 ms and the abort
    // at 600.
    text_->setText(cancelAsked_ ? tr("Отмена запроса...") : tr("Ожидание ответа сервера..."));
    cancelButton_->setEnabled(!cancelAsked_);
    // The size is settled before the move, which centres the window by its own rectangle.
    window_->adjustSize();
    window_->setMinimumWidth(320);
    const QWidget* over = QApplication::activeWindow();
    const QRect area = over ? over->frameGeometry()
                            : (QGuiApplication::primaryScreen()
                                   ? QGuiApplication::primaryScreen()->availableGeometry()
                                   : QRect());
    if (area.isValid())
        window_->move(area.center() - window_->rect().center());
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void ServerWait::hideWindow() {
    if (window_)
        window_->hide();
}

} // namespace kestrel::ui
