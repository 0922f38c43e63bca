#pragma once

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace kestrel::test {

// Closes every message box that opens while it lives (they run nested event loops, so a test
// cannot close them from its own code) and keeps what each one showed, in order. A box is
// closed with `answer` (OK by default; a question asked with Yes and No reads OK as No).
class BoxCatcher : public QObject {
    Q_OBJECT
public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };

    BoxCatcher() {
        connect(&timer_, &QTimer::timeout, this, &BoxCatcher::poll);
        timer_.start(10);
    }

    QMessageBox::StandardButton answer = QMessageBox::Ok;

    const QList<Box>& boxes() const { return boxes_; }
    QStringList texts() const {
        QStringList result;
        for (const Box& b : boxes_)
            result << b.text;
        return result;
    }

private:
    void poll() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || closing_.contains(box))
                continue;
            boxes_.append({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
            closing_.append(box);
            box->done(answer);
        }
        closing_.removeIf([](const QPointer<QMessageBox>& b) { return !b || !b->isVisible(); });
    }

    QTimer timer_;
    QList<Box> boxes_;
    QList<QPointer<QMessageBox>> closing_;
};

} // namespace kestrel::test
