#include "ui/ServerWait.h"

#include "ui/MainFont.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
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
    : dispatcher_(QAbstractEventDispatcher::instance()), busyTimer_(new QTimer(this)),
      abortTimer_(new QTimer(this)) {
    clock_.start();
    db::setCallWaiter(this);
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
}

void ServerWait::watch(std::function<void()> cancel, std::function<void()> abort) {
    watched_ = true;
    cancelAsked_ = false;
    cancelWatched_ = std::move(cancel);
    abortWatched_ = std::move(abort);
    abortTimer_->stop();
    busyTimer_->start();
}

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
    if (depth_ == 0) {
        cancelAsked_ = false;
        hideWindow();
    }
}

ServerWait::~ServerWait() {
    endWithClose(nullptr);
    db::setCallWaiter(nullptr);
    delete window_;
}

void ServerWait::end(Ending how) {
    const qint64 now = clock_.elapsed();
    if (endAt_ < 0)
        endAt_ = now;
    if (how == Ending::Signal && signalAt_ < 0)
        signalAt_ = now;
    // The innermost call at once; the waits around it see to theirs when they turn again.
    if (call_ && !call_->cancelRequested())
        call_->cancel();
    // An operation watched the same, then dropped as soon as a call would be.
    if (watched_) {
        if (!std::exchange(cancelAsked_, true) && cancelWatched_)
            cancelWatched_();
        if (!abortTimer_->isActive() || abortTimer_->remainingTime() > EndAbortMilliseconds)
            abortTimer_->start(EndAbortMilliseconds);
    }
    wake();
}

void ServerWait::endWithClose(QWidget* window) {
    if (endWindow_)
        endWindow_->removeEventFilter(this);
    endWindow_ = window;
    if (window)
        window->installEventFilter(this);
}

bool ServerWait::eventFilter(QObject* watched, QEvent* event) {
    if (watched == endWindow_ && event->type() == QEvent::Close)
        end(Ending::Asked);
    return QObject::eventFilter(watched, event);
}

std::optional<qint64> ServerWait::cancelDue(qint64 startedAt) const {
    std::optional<qint64> due;
    const auto bound = [&](qint64 endedAt, int milliseconds) {
        if (endedAt < 0)
            return;
        // A call already waited for when the end came is cancelled at once; the wait of a later
        // one began CallBlockMilliseconds before it came here.
        const qint64 at =
            startedAt <= endedAt ? endedAt : startedAt - db::CallBlockMilliseconds + milliseconds;
        due = due ? std::min(*due, at) : at;
    };
    bound(endAt_, ExitCancelMilliseconds);
    bound(signalAt_, SignalCancelMilliseconds);
    return due;
}

QWidget* ServerWait::window() const {
    return window_ && window_->isVisible() ? window_.data() : nullptr;
}

void ServerWait::wake() {
    if (dispatcher_)
        dispatcher_->wakeUp();
}

void ServerWait::cancel() {
    if ((!call_ && !watched_) || cancelAsked_)
        return;
    cancelAsked_ = true;
    if (call_) {
        call_->cancel();
    } else {
        if (cancelWatched_)
            cancelWatched_();
        abortTimer_->start(endAt_ >= 0 ? EndAbortMilliseconds : AbortMilliseconds);
    }
    if (text_) {
        text_->setText(tr("Отмена запроса..."));
        cancelButton_->setEnabled(false);
    }
}

void ServerWait::wait(db::PendingCall& call) {
    db::PendingCall* outer = call_;
    call_ = &call;
    ++depth_;
    const qint64 startedAt = clock_.elapsed();
    QElapsedTimer waited;
    waited.start();
    QElapsedTimer sinceCancel;
    bool aborted = false;
    // Wakes the loop now and then, so that the deadlines are looked at without other events.
    QTimer tick;
    tick.start(50);
    while (!call.finished()) {
        const bool busy = window() != nullptr;
        QCoreApplication::processEvents(busy ? QEventLoop::WaitForMoreEvents
                                             : QEventLoop::WaitForMoreEvents |
                                                   QEventLoop::ExcludeUserInputEvents);
        if (call.finished())
            break;
        if (!busy && waited.elapsed() + db::CallBlockMilliseconds >= BusyMilliseconds)
            showWindow();
        if (const std::optional<qint64> due = cancelDue(startedAt);
            due && !call.cancelRequested() && clock_.elapsed() >= *due)
            call.cancel();
        if (call.finished())
            break;
        const bool ended = endAt_ >= 0;
        if ((cancelAsked_ || (ended && call.cancelRequested())) && !sinceCancel.isValid())
            sinceCancel.start();
        const int abortAfter = ended ? EndAbortMilliseconds : AbortMilliseconds;
        if (!aborted && sinceCancel.isValid() && sinceCancel.elapsed() >= abortAfter &&
            call.abortable()) {
            aborted = true;
            call.abort();
        }
    }
    --depth_;
    call_ = outer;
    if (depth_ == 0) {
        cancelAsked_ = false;
        hideWindow();
    }
}

void ServerWait::showWindow() {
    if (!window_) {
        auto* box = new QFrame(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        // Framed, so that it stands apart from the rows also with no window manager's frame.
        box->setFrameStyle(QFrame::Panel | QFrame::Raised);
        box->setLineWidth(2);
        box->setObjectName(QStringLiteral("foServerWait"));
        box->setWindowTitle(QCoreApplication::applicationName());
        box->setFont(designFont());
        box->setWindowModality(Qt::ApplicationModal);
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
    text_->setText(cancelAsked_ ? tr("Отмена запроса...") : tr("Ожидание ответа сервера..."));
    cancelButton_->setEnabled(!cancelAsked_);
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
