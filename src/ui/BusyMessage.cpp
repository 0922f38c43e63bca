/*
 * Ties a busy window to a scope. A Global window is released into foMessage, and global_ stays
 * behind only to recognise it later.
 */
#include "ui/BusyMessage.h"

namespace kestrel::ui {

BusyMessage::BusyMessage(Scope scope, const QString& text) : scope_(scope) {
    auto window = std::make_unique<TfoMessage>();
    TfoMessage* shown = window.get();
    if (scope == Global) {
        CloseMessage();
        foMessage = global_ = window.release();
    } else {
        local_ = std::move(window);
    }
    shown->showNow();
    if (!text.isEmpty())
        shown->setText(text);
}

BusyMessage::~BusyMessage() {
    if (scope_ == Global) {
        // foMessage may by now be empty or hold a later message; the comparison keeps this object
        // from closing a window it did not open.
        if (foMessage && foMessage == global_)
            CloseMessage();
    } else if (local_) {
        local_->close();
    }
}

TfoMessage* BusyMessage::window() const {
    if (scope_ == Local)
        return local_.get();
    return foMessage == global_ ? global_ : nullptr;
}

void BusyMessage::setText(const QString& text) {
    if (TfoMessage* w = window())
        w->setText(text);
}

} // namespace kestrel::ui
