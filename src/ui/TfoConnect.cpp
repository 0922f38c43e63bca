#include "ui/TfoConnect.h"

#include "ui/MainFont.h"

namespace kestrel::ui {

TfoConnect* foConnect = nullptr;

TfoConnect::TfoConnect(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("foConnect"));
    setWindowTitle(QStringLiteral("Подключение"));
    setFont(designFont());
    setAttribute(Qt::WA_QuitOnClose, false);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(1000);
}

} // namespace kestrel::ui
