/*
 * Draws the letter badges for grantee kinds and an empty icon of the same size. Each icon is drawn
 * on the first call of its function and kept in a static, so later calls only hand out copies. As
 * pixmaps need the GUI application, neither function may be called before it exists.
 */
#include "ui/GranteeBadge.h"

#include "ui/MainFont.h"

#include <QPainter>
#include <QPixmap>

namespace kestrel::ui {

namespace {

constexpr int BadgeSize = 12;

// A badge with one letter on a coloured square.
QIcon badgeIcon(QChar letter, QColor colour) {
    QPixmap pixmap(BadgeSize, BadgeSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(0, 0, BadgeSize, BadgeSize), 3, 3);
    // Sized in pixels, not points, so that the letter fits the 12-pixel square whatever the
    // screen's resolution.
    QFont font = designFont();
    font.setPixelSize(9);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, BadgeSize, BadgeSize), Qt::AlignCenter, QString(letter));
    return QIcon(pixmap);
}

} // namespace

QIcon granteeIcon(editor::GranteeKind kind, bool sharedName) {
    using editor::GranteeKind;
    static const QIcon user = badgeIcon(u'U', QColor(0x70, 0x70, 0x70));
    static const QIcon role = badgeIcon(u'R', QColor(0x2e, 0x6d, 0xb4));
    static const QIcon procedure = badgeIcon(u'P', QColor(0x7a, 0x4a, 0x9c));
    static const QIcon function = badgeIcon(u'F', QColor(0x7a, 0x4a, 0x9c));
    static const QIcon package = badgeIcon(u'K', QColor(0x7a, 0x4a, 0x9c));
    static const QIcon trigger = badgeIcon(u'T', QColor(0xb0, 0x5a, 0x1c));
    static const QIcon view = badgeIcon(u'V', QColor(0x2e, 0x84, 0x4a));
    switch (kind) {
    case GranteeKind::User:
        // A null icon means no badge; a caller that needs the room kept puts noBadgeIcon() in its
        // place, as GranteeCompletionModel::data does.
        return sharedName ? user : QIcon();
    case GranteeKind::Role:
        return role;
    case GranteeKind::Procedure:
        return procedure;
    case GranteeKind::Function:
        return function;
    case GranteeKind::Package:
        return package;
    case GranteeKind::Trigger:
        return trigger;
    case GranteeKind::View:
        return view;
    }
    return {};
}

QIcon noBadgeIcon() {
    // Transparent but not null, so a view still reserves the badge's width and height.
    static const QIcon empty = [] {
        QPixmap pixmap(BadgeSize, BadgeSize);
        pixmap.fill(Qt::transparent);
        return QIcon(pixmap);
    }();
    return empty;
}

} // namespace kestrel::ui
