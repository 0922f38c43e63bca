#pragma once

#include <QColor>
#include <QWidget>

namespace kestrel::ui {

// The colour a control draws its text in (the designed controls' font colour): the palette's
// window-text and text roles of an enabled control (a disabled one keeps the style's greyed
// text).
QColor fontColor(const QWidget* control);
void setFontColor(QWidget* control, const QColor& color);

// The system's window-text colour (the colour the grey user list returns to).
QColor windowTextColor();

} // namespace kestrel::ui
