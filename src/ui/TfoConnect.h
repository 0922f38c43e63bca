#pragma once

#include <QDialog>
#include <QTimer>

namespace kestrel::ui {

// The connect dialog "Подключение". Created once at start-up, hidden, and shown modally for
// every connection.
class TfoConnect : public QDialog {
    Q_OBJECT
public:
    // Owned by the application (no parent unless given); named "foConnect"; Timer disabled.
    explicit TfoConnect(QWidget* parent = nullptr);

    // The automatic connection at start-up: 1000 ms, disabled at creation; only the main
    // window's start-up timer enables it.
    QTimer* Timer;
};

// The connect dialog; set by start-up, null before and after.
extern TfoConnect* foConnect;

} // namespace kestrel::ui
