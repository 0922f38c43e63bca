/*
 * Runs each box with exec(), so the caller waits while a nested event loop keeps timers and
 * repaints going. The error and warning boxes share one helper, and the question builds its own
 * because it needs the answer.
 */
#include "ui/MessageDlg.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace kestrel::ui {

namespace {

void messageBox(QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

void errorBox(const QString& text) {
    messageBox(QMessageBox::Critical, QCoreApplication::translate("MessageDlg", "Ошибка"), text);
}

void warningBox(const QString& text) {
    messageBox(QMessageBox::Warning, QCoreApplication::translate("MessageDlg", "Предупреждение"),
               text);
}

bool questionBox(const QString& text) {
    QMessageBox box(QMessageBox::Question,
                    QCoreApplication::translate("MessageDlg", "Подтверждение"), text,
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.setWindowModality(Qt::ApplicationModal);
    // Enter answers Yes, the default button; Escape or closing the window counts as No, so it
    // gives false.
    return box.exec() == QMessageBox::Yes;
}

} // namespace kestrel::ui
