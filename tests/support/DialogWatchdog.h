#pragma once

#include <QDialog>
#include <QTimer>

namespace kestrel::test {

// Closes `dialog` (reject) when it is still open `milliseconds` after the start, so that a
// test waiting for it to close by itself cannot hang; stuck() then tells the test it had to.
class DialogWatchdog {
public:
    explicit DialogWatchdog(QDialog& dialog, int milliseconds = 8000) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, &dialog, [this, &dialog] {
            stuck_ = dialog.isVisible();
            dialog.reject();
        });
        timer_.start(milliseconds);
    }
    ~DialogWatchdog() { timer_.stop(); }
    DialogWatchdog(const DialogWatchdog&) = delete;
    DialogWatchdog& operator=(const DialogWatchdog&) = delete;

    bool stuck() const { return stuck_; }

private:
    QTimer timer_;
    bool stuck_ = false;
};

} // namespace kestrel::test
