#pragma once

#include "ui/TfoMessage.h"

#include <QString>
#include <memory>

namespace kestrel::ui {

// Showing a busy message for the lifetime of the object: creates a TfoMessage, shows it and
// paints it at once, and (with a text) sets Msg to the text and paints it at once too. The
// window is closed and freed when the object goes, also when an exception leaves the scope.
//
// Global: the window is the one in foMessage (a window already there is closed first), and
// the end is CloseMessage(), so a caller may also end it early with CloseMessage().
// Local: the window belongs to this object alone and foMessage is not touched.
class BusyMessage {
public:
    enum Scope { Global, Local };

    explicit BusyMessage(Scope scope, const QString& text = QString());
    ~BusyMessage();
    BusyMessage(const BusyMessage&) = delete;
    BusyMessage& operator=(const BusyMessage&) = delete;

    // The window; null once a Global message was closed by CloseMessage().
    TfoMessage* window() const;
    // Sets Msg's text and paints it at once; nothing when the window is gone.
    void setText(const QString& text);

private:
    Scope scope_;
    std::unique_ptr<TfoMessage> local_;
    TfoMessage* global_ = nullptr;
};

} // namespace kestrel::ui
