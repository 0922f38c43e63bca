#pragma once

#include <QLabel>
#include <QWidget>

namespace kestrel::ui {

class Panel;

// The busy-message window: borderless, always on top, centred on the screen, client area
// 316 x 38, with one label `Msg` on a grey-green panel. It tells the user what the program
// is doing: while an operation is out, shown as the event loop runs; while a short step holds
// the user-interface thread, painted at once as far as the window system has shown it. A
// splash-type window: no taskbar entry of its own.
class TfoMessage : public QWidget {
    Q_OBJECT
public:
    // Created hidden, owned by the application (no parent); Msg reads "Инициализация...".
    TfoMessage();

    // Shows the window centred on the screen, on top and in front, and paints it at once
    // (repaint, not a queued update) as far as the window system has shown it; the event loop
    // paints it again once the window system shows it (it turns no event loop itself).
    void showNow();
    // Shows the window centred on the screen, on top and in front, painted when the event loop
    // next runs (for a message over an operation the window does not wait for).
    void showCentred();
    // Sets Msg's text, sizes Msg to it and repaints Msg at once.
    void setText(const QString& text);

    Panel* Panel1;
    QLabel* Msg;
};

// The busy-message window that start-up or the connection sequence shows; null when none.
extern TfoMessage* foMessage;

// If foMessage refers to a window: closes it, frees it and sets foMessage to null. Does
// nothing when foMessage is null.
void CloseMessage();

} // namespace kestrel::ui
