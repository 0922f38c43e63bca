/*
 * Empties a filled field on plain Escape and consumes the key, so a surrounding dialog does not
 * close.
 */
#include "ui/FilterEdit.h"

#include <QKeyEvent>

namespace kestrel::ui {

void FilterEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        !text().isEmpty()) {
        clear();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace kestrel::ui
