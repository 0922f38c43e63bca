// Renders the program's picture (an XPM, made transparent as the program makes it) as a square
// PNG of the given size, for the icon theme. Larger sizes repeat each pixel (the picture is
// drawn on a pixel grid) and are then smoothed down to the size; smaller ones are smoothed down.
//
//   kestrel-icon-png XPM SIZE OUT.png

#include "ui/Glyph.h"

#include <QImage>
#include <QString>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kestrel-icon-png XPM SIZE OUT.png\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    bool ok = false;
    const int size = QString::fromLatin1(argv[2]).toInt(&ok);
    if (!ok || size < 8 || size > 1024) {
        std::fprintf(stderr, "kestrel-icon-png: size %s is not between 8 and 1024\n", argv[2]);
        return 2;
    }
    QImage image = kestrel::ui::glyphImage(source);
    if (image.isNull()) {
        std::fprintf(stderr, "kestrel-icon-png: cannot read %s\n", argv[1]);
        return 1;
    }
    const int side = qMax(image.width(), image.height());
    const int repeat = (size + side - 1) / side;
    if (repeat > 1)
        image = image.scaled(image.size() * repeat, Qt::KeepAspectRatio, Qt::FastTransformation);
    if (image.width() != size || image.height() != size)
        image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "kestrel-icon-png: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
