#include "ui/WorkLock.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

namespace kestrel::ui {

WorkLock::WorkLock(QWidget& window, QWidget* kept) : focus_(window.focusWidget()) {
    for (QWidget* control : window.findChildren<QWidget*>()) {
        // A dialog of the window (the object's grantees) is a window of its own.
        if (control->property(AnswersDuringWork).toBool() || !control->isEnabled() ||
            control == kept || control->window() != window.window() ||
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
