#include "ui/TfoConnect.h"

#include "core/Error.h"
#include "core/Layout.h"
#include "settings/ConnectionSettings.h"
#include "settings/StoredPassword.h"
#include "ui/BusyMessage.h"
#include "ui/FontColor.h"
#include "ui/Glyph.h"
#include "ui/Guarded.h"
#include "ui/KestrelApplication.h"
#include "ui/MainFont.h"
#include "ui/MessageDlg.h"
#include "ui/TfoMain.h"
#include "ui/TfoMessage.h"
#include "ui/rows/RowScrollBox.h"

#include <QCoreApplication>
#include <QHideEvent>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <algorithm>
#include <memory>
#include <utility>

namespace kestrel::ui {

namespace {

QComboBox* pathBox(QWidget* parent, int left, int top, int width) {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setGeometry(left, top, width, 21);
    return box;
}

QLabel* caption(QWidget* parent, int left, int top, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->move(left, top);
    label->adjustSize();
    return label;
}

template <class T> T* named(T* control, const char* name) {
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// Replaces a combo box's list, keeping its text.
void setList(QComboBox* box, const QStringList& entries) {
    const QString text = box->currentText();
    box->clear();
    box->addItems(entries);
    box->setEditText(text);
}

QStringList listOf(const QComboBox* box) {
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    return entries;
}

// Changes the list of cbUser while its text stays as it was and no change signal is sent.
class KeepUserText {
public:
    explicit KeepUserText(QComboBox* box) : box_(box), blocker_(box), text_(box->currentText()) {}
    ~KeepUserText() {
        if (box_->currentText() != text_)
            box_->setEditText(text_);
    }
    KeepUserText(const KeepUserText&) = delete;
    KeepUserText& operator=(const KeepUserText&) = delete;

private:
    QComboBox* box_;
    QSignalBlocker blocker_;
    QString text_;
};

// The mark of a role in the user list: a small "R" badge.
QIcon roleIcon() {
    static const QIcon icon = [] {
        QPixmap pixmap(12, 12);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0x2e, 0x6d, 0xb4));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(0, 0, 12, 12), 3, 3);
        QFont font = designFont();
        font.setPixelSize(9);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, 12, 12), Qt::AlignCenter, QStringLiteral("R"));
        return QIcon(pixmap);
    }();
    return icon;
}

// The warning about names of the security database that are left out of the user list.
QString skippedUsersText(const QStringList& names, int limit) {
    QStringList shown;
    for (const QString& name : names)
        shown << (name.size() > 40 ? name.left(40) + QStringLiteral("…") : name);
    // "длиннее 31 символа", "длиннее 63 символов": the genitive after the number.
    const bool singular = limit % 10 == 1 && limit % 100 != 11;
    return QStringLiteral("Имена пользователей длиннее %1 %2 не могут быть получателями прав "
                          "и пропущены в списке:\r%3")
        .arg(limit)
        .arg(singular ? QStringLiteral("символа") : QStringLiteral("символов"))
        .arg(shown.join(QStringLiteral("\r")));
}

} // namespace

TfoConnect::TfoConnect(TfoMain& main, QWidget* parent)
    : QDialog(parent), main_(main), programFolder_(QCoreApplication::applicationDirPath()) {
    setObjectName(QStringLiteral("foConnect"));
    setWindowTitle(QStringLiteral("Подключение"));
    setFont(designFont());
    setAttribute(Qt::WA_QuitOnClose, false);
    createControls();
    FormCreate(this);
}

TfoConnect::~TfoConnect() {
    FormDestroy(this);
}

void TfoConnect::createControls() {
    cbISC4Path = named(pathBox(this, 16, 24, 332), "cbISC4Path");
    Label1 =
        named(caption(this, 16, 8, QStringLiteral("Полное имя (путь) файла ISC4.GDB")), "Label1");
    cbDBPath = named(pathBox(this, 16, 68, 332), "cbDBPath");
    Label2 = named(caption(this, 16, 52, QStringLiteral("Полное имя (путь) файла базы данных")),
                   "Label2");
    cbLogin = named(pathBox(this, 16, 112, 145), "cbLogin");
    Label3 = named(caption(this, 16, 96, QStringLiteral("Логин")), "Label3");

    buOK = named(new QPushButton(QStringLiteral("OK"), this), "buOK");
    buOK->setGeometry(103, 212, 75, 25);
    buOK->setIcon(
        glyphIcon(QStringLiteral(":/kestrel/ok.xpm"), QStringLiteral(":/kestrel/ok-disabled.xpm")));
    buOK->setIconSize(QSize(18, 18));
    buOK->setDefault(true);
    buCancel = named(new QPushButton(QStringLiteral("Отмена"), this), "buCancel");
    buCancel->setGeometry(187, 212, 75, 25);
    buCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    buCancel->setAutoDefault(true); // while it has the focus, Enter presses it, not buOK

    edPassword = named(new QLineEdit(this), "edPassword");
    edPassword->setGeometry(16, 156, 121, 21);
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // "*"
    Label4 = named(caption(this, 16, 140, QStringLiteral("Пароль")), "Label4");

    QWidget::setTabOrder(cbISC4Path, cbDBPath);
    QWidget::setTabOrder(cbDBPath, cbLogin);
    QWidget::setTabOrder(cbLogin, edPassword);
    QWidget::setTabOrder(edPassword, buOK);
    QWidget::setTabOrder(buOK, buCancel);

    connect(buOK, &QPushButton::clicked, this, guarded([this] { buOKClick(buOK); }));
    connect(buCancel, &QPushButton::clicked, this, &QDialog::reject);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(1000);
    connect(Timer, &QTimer::timeout, this, guarded([this] { TimerTimer(Timer); }));
}

void TfoConnect::FormCreate(QObject*) {
    const int clientWidth = cbISC4Path->width() + 2 * cbISC4Path->x();
    const int clientHeight = buOK->y() + threeHalves(buOK->height());
    resize(clientWidth, clientHeight);
    buCancel->move(clientWidth - buOK->x() - buCancel->width(), buCancel->y());
    RegIni = std::make_unique<settings::RegistryStore>();
    RegPath = settings::RegPath;
}

void TfoConnect::showEvent(QShowEvent* event) {
    // The window system's own show event (a restore from minimised) is no showing, nor is
    // another show event of a dialog already shown (Qt 6.8 sends one at show(), showNormal() and
    // showMinimized() of a visible widget).
    const bool showing = !event->spontaneous() && !shown_;
    if (showing) {
        shown_ = true;
        const QRect owner = main_.frameGeometry();
        const QPoint centred =
            owner.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2);
        move(std::max(centred.x(), 0), std::max(centred.y(), 0));
    }
    QDialog::showEvent(event);
    if (showing)
        FormShow(this);
}

void TfoConnect::hideEvent(QHideEvent* event) {
    if (!event->spontaneous())
        shown_ = false;
    QDialog::hideEvent(event);
}

void TfoConnect::FormShow(QObject*) {
    settings::ConnectionFields fields{cbISC4Path->currentText(), cbDBPath->currentText(),
                                      cbLogin->currentText(),    listOf(cbISC4Path),
                                      listOf(cbDBPath),          listOf(cbLogin)};
    const auto showTexts = [&] {
        cbISC4Path->setEditText(fields.isc4Path);
        cbDBPath->setEditText(fields.dbPath);
        cbLogin->setEditText(fields.login);
    };
    try {
        settings::loadConnectionSettings(*RegIni, fields);
    } catch (const std::exception& error) {
        showTexts(); // the texts read before the failing one
        KestrelApplication::showException(error);
        return;
    }
    showTexts();
    setList(cbISC4Path, fields.isc4s);
    setList(cbDBPath, fields.dbs);
    setList(cbLogin, fields.logins);
    edPassword->clear();
    edPassword->setFocus();
}

void TfoConnect::FormDestroy(QObject*) {
    RegIni.reset();
}

void TfoConnect::buOKClick(QObject*) {
    if (edPassword->text().isEmpty()) {
        errorBox(QStringLiteral("Пароль не задан"));
        return;
    }
    TfoMain& main = main_;
    session::Session& session = main.session();

    main.laDBPath->clear();
    main.laDBPath->adjustSize();
    for (QWidget* component : main.components()) {
        const int tag = TfoMain::tagOf(component);
        if (tag <= 0)
            continue;
        component->setEnabled(false);
        if (tag == 2 && qobject_cast<QComboBox*>(component))
            setFontColor(component, windowTextColor());
        if (auto* button = qobject_cast<QToolButton*>(component))
            button->setChecked(false);
    }
    {
        KeepUserText keep(main.cbUser);
        main.cbUser->clear();
        main.cbUser->addItem(QStringLiteral("none"));
    }
    session.rows.clear();
    main.SBox->rowsChanged();
    try {
        session.disconnect();
    } catch (const std::exception& error) {
        if (session.lostStatements().isEmpty())
            throw;
        main.offerToResend(error);
        return;
    }

    BusyMessage busy(BusyMessage::Global, QStringLiteral("Соединение с базой пользователей..."));
    busy_ = &busy;
    // With no security database the list is the server's own grantees: the placeholder "none"
    // stands for nobody there and leaves the list when the first of them is read.
    placeholderLeft_ = cbISC4Path->currentText().isEmpty();
    try {
        session.connect({cbISC4Path->currentText(), cbDBPath->currentText(), cbLogin->currentText(),
                         edPassword->text(), int(settings::connectTimeout(*RegIni))},
                        *RegIni, *this);
        for (QWidget* component : main.components()) {
            const int tag = TfoMain::tagOf(component);
            if (tag <= 0)
                continue;
            component->setEnabled(true);
            if (tag == 2 && qobject_cast<QComboBox*>(component))
                setFontColor(component, windowTextColor());
        }
        main.laDBPath->setText(cbDBPath->currentText());
        main.laDBPath->adjustSize();
    } catch (const std::exception& error) {
        busy_ = nullptr;
        main.SBox->rowsChanged(); // the session freed the rows it had made
        CloseMessage();
        errorBox(messageOf(error));
        return;
    }
    busy_ = nullptr;
    CloseMessage();
    if (!session.skippedUsers().isEmpty())
        warningBox(skippedUsersText(session.skippedUsers(), session.userNameLimit()));
    accept();
}

void TfoConnect::stepStarted(const QString& text) {
    if (busy_)
        busy_->setText(text);
}

void TfoConnect::userRead(const QString& name, bool isRole) {
    KeepUserText keep(main_.cbUser);
    if (std::exchange(placeholderLeft_, false)) {
        const int placeholder = main_.cbUser->findText(QStringLiteral("none"));
        if (placeholder >= 0)
            main_.cbUser->removeItem(placeholder);
    }
    if (isRole)
        main_.cbUser->addItem(roleIcon(), name, QStringLiteral("роль"));
    else
        main_.cbUser->addItem(name);
}

QString TfoConnect::chooseFirstUser() {
    const QSignalBlocker blocker(main_.cbUser);
    main_.cbUser->setCurrentIndex(0);
    main_.cbUser->setEditText(main_.cbUser->itemText(0));
    return main_.cbUser->currentText();
}

int TfoConnect::rowWidth() const {
    return main_.SBox->width() - 25;
}

void TfoConnect::rowsAdded() {
    main_.SBox->rowsChanged();
}

void TfoConnect::rowsMade() {
    const editor::RowList& rows = main_.session().rows;
    if (rows.count() == 0)
        return;
    const editor::TfrTable& first = rows.at(0);
    using editor::Box;
    const std::pair<QToolButton*, Box> columns[] = {
        {main_.sbS, Box::S}, {main_.sbU, Box::U}, {main_.sbI, Box::I},  {main_.sbD, Box::D},
        {main_.sbR, Box::R}, {main_.sbX, Box::X}, {main_.sbA, Box::All}};
    for (const auto& [button, box] : columns)
        button->move(first.boxLeft(box) + 2, button->y());
}

void TfoConnect::readPrivileges(const QString& user) {
    main_.ReadPrivileges(user);
}

void TfoConnect::TimerTimer(QObject*) {
    Timer->stop();
    const settings::StoredPassword stored =
        settings::readStoredPassword(programFolder_, RegIni->folder());
    edPassword->setText(stored.password);
    edPassword->repaint();
    if (!stored.refusedFile.isEmpty())
        warningBox(settings::refusedPasswordMessage(stored.refusedFile));
    if (edPassword->text().isEmpty())
        return;
    buOKClick(this);
    accept();
}

} // namespace kestrel::ui
