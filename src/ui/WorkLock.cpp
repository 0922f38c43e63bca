#include "ui/WorkLock.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

namespace kestrel::ui {

namespace {

// Whether `control` (or what it belongs to, up to its window) keeps answering while `window` is
// locked: marked AnswersDuringWork, or `kept`.
bool answersDuringWork(const QWidget* control, const QWidget* kept) {
    for (const QWidget* w = control; w && !w->isWindow(); w = w->parentWidget())
        if (w == kept || w->property(WorkLock::AnswersDuringWork).toBool())
            return true;
    return false;
}

} // namespace

// Holds back the user's input to the locked window's controls until they are disabled.
class WorkLock::InputHold final : public QObject {
public:
    InputHold(WorkLock& lock, int milliseconds) : lock_(lock) {
        qApp->installEventFilter(this);
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            qApp->removeEventFilter(this);
            lock_.disable();
        });
        timer_.start(milliseconds);
    }
    ~InputHold() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::ContextMenu: {
            // A shortcut goes to its action or shortcut object, which belongs to a widget.
            const QWidget* target = qobject_cast<QWidget*>(watched);
            if (!target && watched)
                target = qobject_cast<QWidget*>(watched->parent());
            return target && target->window() == lock_.window_.window() &&
                   !answersDuringWork(target, lock_.kept_);
        }
        default:
            return false;
        }
    }

private:
    WorkLock& lock_;
    QTimer timer_;
};

WorkLock::WorkLock(QWidget& window, QWidget* kept, int disableAfterMilliseconds)
    : window_(window), kept_(kept), focus_(window.focusWidget()) {
    if (disableAfterMilliseconds > 0)
        hold_ = std::make_unique<InputHold>(*this, disableAfterMilliseconds);
    else
        disable();
}

void WorkLock::disable() {
    for (QWidget* control : window_.findChildren<QWidget*>()) {
        // A dialog of the window (the object's grantees) is a window of its own.
        if (control->property(AnswersDuringWork).toBool() || !control->isEnabled() ||
            control == kept_ || control->window() != window_.window() ||
            !(qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control) ||
              qobject_cast<QLineEdit*>(control) || qobject_cast<QAbstractItemView*>(control)))
            continue;
        // A line edit of a combo box goes with its box.
        if (qobject_cast<QLineEdit*>(control) && qobject_cast<QComboBox*>(control->parent()))
            continue;
        control->setEnabled(false);
        locked_.append(control);
    }
}

WorkLock::~WorkLock() {
    hold_.reset();
    for (const QPointer<QWidget>& control : locked_)
        if (control)
            control->setEnabled(true);
    // A disabled control gives its focus away: it comes back.
    if (focus_ && focus_->isEnabled())
        focus_->setFocus(Qt::OtherFocusReason);
}

QList<QWidget*> WorkLock::locked() const {
    QList<QWidget*> controls;
    for (const QPointer<QWidget>& control : locked_)
        if (control)
            controls << control;
    return controls;
}

} // namespace kestrel::ui
