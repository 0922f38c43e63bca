#include "ui/TfoConnect.h"

#include "core/Error.h"
#include "core/Layout.h"
#include "settings/ConnectionSettings.h"
#include "settings/ProfileString.h"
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
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <algorithm>
#include <memory>

namespace kestrel::ui {

TfoConnect* foConnect = nullptr;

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

void connectDatabase(db::Database& database, const QString& path, const QString& login,
                     const QString& password, quint32 timeout) {
    database.setDatabaseName(path);
    database.params().clear();
    database.params() << QStringLiteral("user_name=") + login
                      << QStringLiteral("password=") + password
                      << QStringLiteral("connect_timeout=") + QString::number(timeout);
    database.setConnected(true);
}

// One object row per record of `query`, named and placed after the rows before it.
void addRows(TfoMain& main, db::Query& query, const QString& column, unsigned char kind, int& n,
             int& y, int width) {
    query.open();
    while (!query.eof()) {
        auto row = std::make_unique<editor::TfrTable>(main);
        row->objectName = QStringLiteral("frTable") + QString::number(n);
        row->top = y;
        y = row->top + editor::RowLayout::Height - 2;
        row->width = width;
        row->laTableName.Tag = n;
        row->Kind = kind;
        row->ApplyKind();
        row->laTableName.bold = kind == 2;
        row->laTableName.caption = query.field(column);
        main.rows.add(std::move(row));
        main.SBox->rowsChanged();
        ++n;
        query.next();
    }
    query.close();
}

} // namespace

TfoConnect::TfoConnect(QWidget* parent)
    : QDialog(parent), programFolder_(QCoreApplication::applicationDirPath()) {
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

void TfoConnect::FormCreate(QObject* Sender) {
    const int clientWidth = cbISC4Path->width() + 2 * cbISC4Path->x();
    const int clientHeight = buOK->y() + threeHalves(buOK->height());
    resize(clientWidth, clientHeight);
    buCancel->move(clientWidth - buOK->x() - buCancel->width(), buCancel->y());
    RegIni = std::make_unique<settings::RegistryStore>();
    RegPath = settings::RegPath;
}

void TfoConnect::showEvent(QShowEvent* event) {
    // The window system's own show event (a restore from minimised) is no showing.
    const bool showing = !event->spontaneous();
    if (showing && foMain) {
        const QRect owner = foMain->frameGeometry();
        const QPoint centred =
            owner.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2);
        move(std::max(centred.x(), 0), std::max(centred.y(), 0));
    }
    QDialog::showEvent(event);
    if (showing)
        FormShow(this);
}

void TfoConnect::FormShow(QObject* Sender) {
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

void TfoConnect::FormDestroy(QObject* Sender) {
    RegIni.reset();
}

void TfoConnect::buOKClick(QObject* Sender) {
    if (edPassword->text().isEmpty()) {
        errorBox(QStringLiteral("Пароль не задан"));
        return;
    }
    TfoMain& main = *foMain;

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
    main.rows.clear();
    main.SBox->rowsChanged();

    if (main.dbISC4.connected())
        main.dbISC4.setConnected(false);
    if (main.dbMain.connected())
        main.dbMain.setConnected(false);

    BusyMessage busy(BusyMessage::Global, QStringLiteral("Соединение с базой пользователей..."));
    try {
        const QString login = cbLogin->currentText();
        const QString password = edPassword->text();
        const quint32 timeout = settings::connectTimeout(*RegIni);
        connectDatabase(main.dbISC4, cbISC4Path->currentText(), login, password, timeout);
        {
            KeepUserText keep(main.cbUser);
            main.quUsers.open();
            while (!main.quUsers.eof()) {
                main.cbUser->addItem(main.quUsers.field(QStringLiteral("USER_NAME")));
                main.quUsers.next();
            }
            main.quUsers.close();
        }
        main.dbISC4.setConnected(false);
        {
            const QSignalBlocker blocker(main.cbUser);
            main.cbUser->setCurrentIndex(0);
            main.cbUser->setEditText(main.cbUser->itemText(0));
        }
        busy.setText(QStringLiteral("Соединение с рабочей базой..."));
        connectDatabase(main.dbMain, cbDBPath->currentText(), login, password, timeout);
        main.trMain.setActive(true);

        int n = 0;
        int y = 0;
        const int rowWidth = main.SBox->width() - 25;
        addRows(main, main.quTables, QStringLiteral("RDB$RELATION_NAME"), 1, n, y, rowWidth);
        addRows(main, main.quProcs, QStringLiteral("RDB$PROCEDURE_NAME"), 2, n, y, rowWidth);

        if (main.rows.count() > 0) {
            const editor::TfrTable& first = main.rows.at(0);
            using editor::Box;
            const std::pair<QToolButton*, Box> columns[] = {
                {main.sbS, Box::S}, {main.sbU, Box::U}, {main.sbI, Box::I},  {main.sbD, Box::D},
                {main.sbR, Box::R}, {main.sbX, Box::X}, {main.sbA, Box::All}};
            for (const auto& [button, box] : columns)
                button->move(first.boxLeft(box) + 2, button->y());
        }

        main.ReadPrivileges(main.cbUser->currentText());

        settings::saveConnectionSettings(
            *RegIni, {cbISC4Path->currentText(), cbDBPath->currentText(), login, {}, {}, {}});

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
        CloseMessage();
        errorBox(messageOf(error));
        return;
    }
    CloseMessage();
    accept();
}

void TfoConnect::TimerTimer(QObject* Sender) {
    Timer->stop();
    edPassword->setText(settings::storedPassword(programFolder_));
    edPassword->repaint();
    if (edPassword->text().isEmpty())
        return;
    buOKClick(this);
    accept();
}

} // namespace kestrel::ui
