/*
 * Reads and sets text colour through the palette, with the active Text role standing for the whole
 * when read.
 */
#include "ui/FontColor.h"

#include <QApplication>
#include <QPalette>

namespace kestrel::ui {

QColor fontColor(const QWidget* control) {
    return control->palette().color(QPalette::Active, QPalette::Text);
}

void setFontColor(QWidget* control, const QColor& color) {
    QPalette pal = control->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        // Edits and lists draw with Text, labels with WindowText and buttons with ButtonText, so
        // setting all three suits any of them.
        pal.setColor(group, QPalette::Text, color);
        pal.setColor(group, QPalette::WindowText, color);
        pal.setColor(group, QPalette::ButtonText, color);
    }
    control->setPalette(pal);
}

QColor windowTextColor() {
    return QApplication::palette().color(QPalette::Active, QPalette::WindowText);
}

} // namespace kestrel::ui
