/*
 * Makes the warning label and lays it over the bottom edge of the rows.
 */
#include "ui/ConnectionLostNote.h"

namespace kestrel::ui {

QLabel* makeConnectionLostNote(const QString& text, QWidget* parent) {
    auto* note = new QLabel(text, parent);
    note->setWordWrap(true);
    note->setMargin(4);
    note->setAutoFillBackground(true);
    note->setStyleSheet(QStringLiteral(
        "QLabel { background: #fff4c2; color: #5a3a00; border: 1px solid #c8a000; }"));
    note->hide();
    return note;
}

void placeConnectionLostNote(QLabel* note, const QWidget* rows) {
    const QRect area = rows->geometry();
    // The width comes first, since the wrapped text's height depends on it.
    note->setFixedWidth(area.width());
    note->adjustSize();
    // QRect's bottom() is top + height - 1, hence the + 1.
    note->move(area.left(), area.bottom() + 1 - note->height());
    note->raise();
    note->show();
}

} // namespace kestrel::ui
