/*
 * Makes transparent pixmaps and icons from images whose background is one flat colour. The pixmap
 * and icon functions build on glyphImage.
 */
#include "ui/Glyph.h"

#include <QImage>

namespace kestrel::ui {

QImage glyphImage(const QString& resource) {
    QImage image(resource);
    if (image.isNull())
        return image;
    // The loop below treats each row as QRgb values and writes alpha, which needs this 32-bit
    // format.
    image = image.convertToFormat(QImage::Format_ARGB32);
    // Taken before the loop, which clears this very pixel too.
    const QRgb transparent = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == transparent)
                line[x] = qRgba(0, 0, 0, 0);
    }
    return image;
}

QPixmap loadGlyph(const QString& resource) {
    const QImage image = glyphImage(resource);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QIcon glyphIcon(const QString& resource, const QString& disabledResource) {
    QIcon icon;
    icon.addPixmap(loadGlyph(resource), QIcon::Normal);
    if (!disabledResource.isEmpty())
        icon.addPixmap(loadGlyph(disabledResource), QIcon::Disabled);
    return icon;
}

} // namespace kestrel::ui
