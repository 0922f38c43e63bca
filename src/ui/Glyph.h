#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace kestrel::ui {

// Loads a button image or icon from the resources. Every pixel of the colour of the image's
// bottom-left pixel becomes transparent. Returns a null pixmap when the resource is missing.
QPixmap loadGlyph(const QString& resource);

// An icon of an enabled image and, when `disabledResource` is not empty, its greyed image for
// the disabled state; both loaded with loadGlyph.
QIcon glyphIcon(const QString& resource, const QString& disabledResource = QString());

} // namespace kestrel::ui
