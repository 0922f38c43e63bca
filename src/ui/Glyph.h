#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace kestrel::ui {

// The image of a resource or file (XPM ...), ARGB32, with every pixel of the colour of its
// bottom-left pixel made transparent. A null image when it cannot be read. Needs no display.
QImage glyphImage(const QString& resource);

// Loads a button image or icon from the resources, made transparent as glyphImage does.
// Returns a null pixmap when the resource is missing.
QPixmap loadGlyph(const QString& resource);

// An icon of an enabled image and, when `disabledResource` is not empty, its greyed image for
// the disabled state; both loaded with loadGlyph.
QIcon glyphIcon(const QString& resource, const QString& disabledResource = QString());

} // namespace kestrel::ui
