/*
 * Builds one small fixed-size window with a label on a panel, centres it on the primary screen and
 * repaints it on demand. foMessage is the shared pointer to that window; CloseMessage() frees the
 * window behind it, so a copy of the pointer must not be used afterwards.
 */
#include "ui/TfoMessage.h"

#include "ui/MainFont.h"
#include "ui/Panel.h"

#include <QGuiApplication>
#include <QScreen>

namespace kestrel::ui {

TfoMessage* foMessage = nullptr;

TfoMessage::TfoMessage()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("foMessage"));
    setWindowTitle(QStringLiteral("Message"));
    setFont(designFont());
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(316, 38);

    Panel1 = new Panel(this, Panel::Bevel::Lowered, 2);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setColor(QColor(0x97, 0xB1, 0x92));
    Panel1->setGeometry(rect());
    auto* layout = new AlignLayout(this);
    layout->setAlign(Panel1, AlignLayout::Align::Client);

    Msg = new QLabel(tr("Инициализация..."), Panel1);
    Msg->setObjectName(QStringLiteral("Msg"));
    Msg->move(12, 12);
    Msg->adjustSize();
}

void TfoMessage::showCentred() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // On a 1920 x 1080 screen at 0,0 the window goes to (802, 521); qMax keeps its top left
        // corner on a screen smaller than the window.
        move(area.x() + qMax(0, (area.width() - width()) / 2),
             area.y() + qMax(0, (area.height() - height()) / 2));
    }
    show();
    raise();
}

void TfoMessage::showNow() {
    showCentred();
    repaint();
}

void TfoMessage::setText(const QString& text) {
    Msg->setText(text);
    Msg->adjustSize();
    Msg->repaint();
}

void CloseMessage() {
    if (!foMessage)
        return;
    TfoMessage* window = foMessage;
    // Cleared before close(), so code that runs during closing already finds null.
    foMessage = nullptr;
    window->close();
    delete window;
}

} // namespace kestrel::ui
