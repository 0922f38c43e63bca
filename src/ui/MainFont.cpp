/*
 * Builds a font from families tried in order, with a sans-serif hint if none matches and a size in
 * pixels, which the screen's dpi does not change.
 */
#include "ui/MainFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace kestrel::ui {

QFont designFont(int pixelSize) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setFamilies({QStringLiteral("MS Sans Serif"),
                      QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(),
                      QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace kestrel::ui
