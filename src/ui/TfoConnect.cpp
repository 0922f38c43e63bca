#include "ui/TfoConnect.h"

#include "core/Layout.h"
#include "settings/ConnectionSettings.h"
#include "settings/StoredPassword.h"
#include "ui/Glyph.h"
#include "ui/Guarded.h"
#include "ui/KestrelApplication.h"
#include "ui/MainFont.h"
#include "ui/MessageDlg.h"
#include "ui/TfoMain.h"

#include <QCoreApplication>
#include <QHideEvent>
#include <QIcon>
#include <QPointer>
#include <QShowEvent>
#include <QStyle>
#include <algorithm>

namespace kestrel::ui {

namespace {

// With NoInsert, Enter in the box does not add the typed text to its list, so the list holds just
// what setList put there.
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
    // Read before clear(), which empties the edit text too; addItems() on the empty box then makes
    // the first entry current and puts that into the text.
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

} // namespace

TfoConnect::TfoConnect(TfoMain& main, QWidget* parent)
    : QDialog(parent), main_(main), programFolder_(QCoreApplication::applicationDirPath()) {
    setObjectName(QStringLiteral("foConnect"));
    setWindowTitle(tr("Подключение"));
    setFont(designFont());
    // Closing this dialog does not count as closing the application's last window.
    setAttribute(Qt::WA_QuitOnClose, false);
    createControls();
    FormCreate(this);
}

TfoConnect::~TfoConnect() {
    FormDestroy(this);
}

void TfoConnect::createControls() {
    cbISC4Path = named(pathBox(this, 16, 24, 332), "cbISC4Path");
    Label1 = named(caption(this, 16, 8, tr("Полное имя (путь) файла ISC4.GDB")), "Label1");
    cbDBPath = named(pathBox(this, 16, 68, 332), "cbDBPath");
    Label2 = named(caption(this, 16, 52, tr("Полное имя (путь) файла базы данных")), "Label2");
    cbLogin = named(pathBox(this, 16, 112, 145), "cbLogin");
    Label3 = named(caption(this, 16, 96, tr("Логин")), "Label3");

    buOK = named(new QPushButton(QStringLiteral("OK"), this), "buOK");
    buOK->setGeometry(103, 212, 75, 25);
    buOK->setIcon(
        glyphIcon(QStringLiteral(":/kestrel/ok.xpm"), QStringLiteral(":/kestrel/ok-disabled.xpm")));
    buOK->setIconSize(QSize(18, 18));
    buOK->setDefault(true);
    buCancel = named(new QPushButton(tr("Отмена"), this), "buCancel");
    buCancel->setGeometry(187, 212, 75, 25);
    buCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    buCancel->setAutoDefault(true); // while it has the focus, Enter presses it, not buOK

    edPassword = named(new QLineEdit(this), "edPassword");
    edPassword->setGeometry(16, 156, 121, 21);
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // "*"
    Label4 = named(caption(this, 16, 140, tr("Пароль")), "Label4");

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
        // Set before FormShow, which can open an error box and so run an event loop while this
        // showing is still being handled.
        shown_ = true;
        const QRect owner = main_.frameGeometry();
        const QPoint centred =
            owner.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2);
        // The move comes before QDialog::showEvent, which places a dialog itself only when it has
        // not been moved. With the owner's centre at x = 100 and a dialog 364 wide, 100 - 182 =
        // -82 becomes 0.
        move(std::max(centred.x(), 0), std::max(centred.y(), 0));
    }
    QDialog::showEvent(event);
    if (showing)
        FormShow(this);
}

void TfoConnect::hideEvent(QHideEvent* event) {
    // A minimised dialog stays "shown", so restoring it does not run FormShow and wipe a password
    // already typed.
    if (!event->spontaneous())
        shown_ = false;
    QDialog::hideEvent(event);
}

void TfoConnect::FormShow(QObject*) {
    // The fields start as what the controls hold now, so that if the load throws part way, the
    // texts it had not reached are written back unchanged.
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
    // The texts go in before the lists, since setList keeps whatever text the box shows at that
    // moment.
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
    connectWith(false);
}

void TfoConnect::connectWith(bool automatic) {
    if (lock_)
        return;
    if (edPassword->text().isEmpty()) {
        errorBox(tr("Пароль не задан"));
        return;
    }
    lock_.emplace(*this);
    main_.connectDatabase(
        {cbISC4Path->currentText(), cbDBPath->currentText(), cbLogin->currentText(),
         edPassword->text(), int(settings::connectTimeout(*RegIni))},
        *RegIni, [dialog = QPointer<TfoConnect>(this), automatic](TfoMain::ConnectOutcome outcome) {
            if (!dialog)
                return;
            dialog->lock_.reset();
            if (outcome == TfoMain::ConnectOutcome::Connected ||
                (automatic && outcome == TfoMain::ConnectOutcome::Failed))
                dialog->accept();
        });
}

void TfoConnect::reject() {
    if (!lock_)
        QDialog::reject();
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
    connectWith(true);
}

} // namespace kestrel::ui
