/*
 * Builds the main window for editing database privileges and drives its work. The constructor
 * makes the controls, then wires them, then places them and starts a timer that opens the
 * connection dialog. Choosing or typing a grantee leads to ReadPrivileges, which fills the rows
 * that the session owns and SBox draws. Longer server work goes out through the session with a
 * callback and is bracketed by beginWork and endWork, which share lock_, the busy cursor and the
 * cancel handling. A callback calls endWork before it shows a failure or starts the next reading,
 * because new work is refused while the lock is held.
 */
#include "ui/TfoMain.h"

#include "core/Error.h"
#include "core/Layout.h"
#include "db/ServerCalls.h"
#include "editor/BulkAction.h"
#include "editor/BusyCursor.h"
#include "editor/CatalogQueries.h"
#include "editor/ObjectGrantees.h"
#include "editor/OwnLogin.h"
#include "editor/PrivilegeStatement.h"
#include "editor/SelectionRange.h"
#include "rights/RightsReader.h"
#include "rights/RightsScript.h"
#include "session/LostWork.h"
#include "session/Operation.h"
#include "settings/ConnectionSettings.h"
#include "ui/BoxMenu.h"
#include "ui/BusyMessage.h"
#include "ui/ColumnChooser.h"
#include "ui/ConnectionLostNote.h"
#include "ui/FilterEdit.h"
#include "ui/FontColor.h"
#include "ui/Glyph.h"
#include "ui/GranteeBadge.h"
#include "ui/GranteeCompletionModel.h"
#include "ui/Guarded.h"
#include "ui/KestrelApplication.h"
#include "ui/MainFont.h"
#include "ui/MessageDlg.h"
#include "ui/Panel.h"
#include "ui/RoleMembershipPanel.h"
#include "ui/ServerWait.h"
#include "ui/SortedComboBox.h"
#include "ui/StatementLogPanel.h"
#include "ui/TfoAbout.h"
#include "ui/TfoConnect.h"
#include "ui/TfoCopyRights.h"
#include "ui/TfoMessage.h"
#include "ui/TfoObjectGrantees.h"
#include "ui/TfoServerStopped.h"
#include "ui/rows/RowScrollBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStandardItem>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <utility>

namespace kestrel::ui {

namespace {

using Align = AlignLayout::Align;

// Returns the button it was given, so that making, setting up and registering it with own() can be
// nested in one expression. pushButton and label work the same way.
QToolButton* toggleButton(QToolButton* button, int left, int top, int width, int height,
                          const QString& caption, const QString& hint) {
    button->setGeometry(left, top, width, height);
    button->setText(caption);
    button->setToolTip(hint);
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A click on the button leaves the keyboard focus where it was, for example in the rows or in
    // the filter.
    button->setFocusPolicy(Qt::NoFocus);
    // Pressed, it shows so at a glance, in the highlight's colours (the style's own pressed tool
    // button differs from a raised one by a shade only); raised, it keeps the style's look.
    button->setStyleSheet(QStringLiteral(
        "QToolButton:checked { background: palette(highlight); color: palette(highlighted-text); "
        "border: 1px solid palette(shadow); border-radius: 2px; }"));
    return button;
}

QPushButton* pushButton(QPushButton* button, int left, int top, int width, int height,
                        const QString& caption) {
    button->setGeometry(left, top, width, height);
    button->setText(caption);
    button->setAutoDefault(true); // while it has the focus, Enter presses it
    return button;
}

// The size is taken from the caption after it is set. A label whose text changes later, such as
// laDBPath, has to be adjusted again at that point or the new text is cut to the old size.
QLabel* label(QLabel* label, int left, int top, const QString& caption) {
    label->setText(caption);
    label->move(left, top);
    label->adjustSize();
    return label;
}

// Changes the list of cbUser while its text stays as it was and no change signal is sent.
class KeepUserText {
public:
    // The members are initialised in the order of their declaration, so the box's signals are
    // already blocked when the text is read. They stay blocked through the destructor's body and
    // are let go when blocker_ is destroyed after it.
    explicit KeepUserText(QComboBox* box) : box_(box), blocker_(box), text_(box->currentText()) {}
    ~KeepUserText() {
        if (box_->currentText() != text_)
            box_->setEditText(text_);
    }
    KeepUserText(const KeepUserText&) = delete;
    KeepUserText& operator=(const KeepUserText&) = delete;

private:
    // The box is borrowed and has to outlive this object, which therefore belongs in a short scope
    // around the list's change. The blocker covers the box itself, not its line edit; the line
    // edit's textChanged handler does nothing here, since it waits for userEdited_.
    QComboBox* box_;
    QSignalBlocker blocker_;
    QString text_;
};

// The warning about names of the security database that are left out of the user list.
QString skippedUsersText(const QStringList& names, int limit) {
    // A name of 45 characters appears as its first 40 and an ellipsis, one of exactly 40 stays
    // whole. Cutting keeps a very long name from stretching the message box, and no name is left
    // out.
    QStringList shown;
    for (const QString& name : names)
        shown << (name.size() > 40 ? name.left(40) + QStringLiteral("…") : name);
    // "длиннее 31 символа", "длиннее 63 символов": the genitive after the number.
    const bool singular = limit % 10 == 1 && limit % 100 != 11;
    // The names are filled in last, so that a percent sign and digit within a name are not taken
    // for a placeholder by a later arg(). For the word after the number, 31 gives 31 % 10 == 1 and
    // the singular, while 11 and 111 leave 11 after % 100 and take the plural.
    return QCoreApplication::translate(
               "kestrel::ui::TfoMain",
               "Имена пользователей длиннее %1 %2 не могут быть получателями прав "
               "и пропущены в списке:\r%3")
        .arg(limit)
        .arg(singular ? QCoreApplication::translate("kestrel::ui::TfoMain", "символа")
                      : QCoreApplication::translate("kestrel::ui::TfoMain", "символов"))
        .arg(shown.join(QStringLiteral("\r")));
}

} // namespace

// The session is held by reference and has to live longer than the window. The steps depend on
// each other: connectEditor uses the controls createControls made, and FormCreate places them by
// their sizes and starts the timer.
TfoMain::TfoMain(session::Session& session) : session_(session) {
    session_.host().setView(this);
    // A box's change and the reading of its row after it are one operation of the client
    // thread, answered here.
    session_.host().setRunner([this](std::function<void()> work, std::function<void()> then) {
        // The guarded pointer is made here, in the window's thread, and becomes null if the window
        // is destroyed while the work is out. Capturing a plain this for the delivery would leave
        // it pointing at a dead window.
        QPointer<QObject> receiver(this);
        db::runOnClientThread([receiver, work = std::move(work), then = std::move(then)] {
            work();
            session::deliverTo(receiver, then);
        });
    });
    setObjectName(QStringLiteral("foMain"));
    setWindowTitle(QStringLiteral("Kestrel"));
    setFont(designFont());
    // The least and the greatest width are the same, so the user can change the height alone. The
    // positions across the window may therefore stay as designed, while the layouts deal with the
    // height.
    setMinimumSize(DesignClientWidth, MinimumHeight);
    setMaximumSize(DesignClientWidth, QWIDGETSIZE_MAX);
    resize(DesignClientWidth, DesignClientHeight);
    // The frame's size is added as a constant because the window has not been shown yet and has no
    // real frame to measure. The screen's own x and y are added since a primary screen need not
    // begin at 0, 0.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + centredOrigin(area.width(), DesignClientWidth + FrameWidth),
             area.y() + centredOrigin(area.height(), DesignClientHeight + FrameHeight));
    }
    createControls();
    connectEditor();

    // A standard exception here is shown and goes no further, so the window is still constructed
    // and the user can connect with the button.
    try {
        FormCreate(this);
    } catch (const std::exception& error) {
        KestrelApplication::showException(error);
    }
}

TfoMain::~TfoMain() {
    // The session outlives the window: it must call back into nothing of it.
    session_.host().setView(nullptr);
    // Empty functions take the place of the two lambdas that captured this window, so the session
    // keeps no callable that refers to it.
    session_.host().setRunner({});
    session_.setConnectionLostHandler({});
}

// Registers a component under its name and its tag. Tag 0 leaves it alone, 1 makes it follow the
// connection, and 2 does the same and also marks the combo box whose text colour is set. A tag
// above 0 starts disabled, and enableConnectionControls later finds the component in components_.
template <class T> T* TfoMain::own(T* component, const char* name, int tag) {
    component->setObjectName(QString::fromLatin1(name));
    component->setProperty("Tag", tag);
    if (tag > 0)
        component->setEnabled(false);
    components_.append(component);
    return component;
}

// A component without the property gives 0, the same as one that does not depend on the
// connection.
int TfoMain::tagOf(const QObject* component) {
    return component->property("Tag").toInt();
}

// Makes the widgets with their design coordinates and parents, which own them. The alignment set
// along the way then stretches the panels with the window. It runs once and before connectEditor,
// which relies on the members assigned here.
void TfoMain::createControls() {
    auto* form = new AlignLayout(this);

    Panel1 = own(new Panel(this, Panel::Bevel::Lowered), "Panel1", 0);
    Panel1->setGeometry(0, 0, 301, DesignClientHeight);
    form->setAlign(Panel1, Align::Left);

    Panel3 = own(new Panel(Panel1), "Panel3", 0);
    // The panel grows by the height of the filter line, and SBox below starts lower by the same
    // amount.
    Panel3->setGeometry(2, 2, 297, 111 + FilterLineHeight);
    Panel1->alignLayout().setAlign(Panel3, Align::Top);

    Label1 = own(label(new QLabel(Panel3), 8, 4, tr("Пользователь")), "Label1", 1);

    auto* users = new SortedComboBox(Panel3);
    cbUser = own(users, "cbUser", 2);
    cbUser->setEditable(true);
    cbUser->setAccessibleName(Label1->text());
    cbUser->setGeometry(8, 20, 241, 21);
    cbUser->setFont(designFont(12));
    cbUser->setMaxVisibleItems(12);
    // This placeholder is text alone at first; connectDatabase also puts it into the list as an
    // entry. That entry carries no kind, so chosenKind answers nothing for it.
    cbUser->setEditText(QStringLiteral("none"));
    // Grey lasts until the first connection attempt: enableConnectionControls sets the ordinary
    // text colour whether it enables or disables.
    setFontColor(cbUser, QColor(0x80, 0x80, 0x80));

    Label2 = own(label(new QLabel(Panel3), 8, 48, tr("База данных:")), "Label2", 1);
    laDBPath = own(label(new QLabel(Panel3), 8, 64, QString()), "laDBPath", 0);

    buTables = own(toggleButton(new QToolButton(Panel3), 4, 87, 78, 20, tr("Объекты БД"),
                                QStringLiteral("Select All / Unselect All")),
                   "buTables", 1);
    buTables->setAutoRaise(true);
    // The first field is the address of the window's member, so the loop below can store each new
    // button where the rest of the class looks for it.
    struct Column {
        QToolButton** button;
        const char* name;
        int left;
        const char* caption;
        const char* hint;
    };
    // The buttons stand side by side at a step of 13, their width: 121, 134 and so on to 186. The
    // last one begins at 207, which leaves a gap of 8 after 186 + 13 = 199 and sets A apart from
    // the single privileges. alignColumnButtons moves them once there are rows.
    const Column columns[] = {
        {&sbS, "sbS", 121, "S", "Select"},    {&sbU, "sbU", 134, "U", "Update"},
        {&sbI, "sbI", 147, "I", "Insert"},    {&sbD, "sbD", 160, "D", "Delete"},
        {&sbR, "sbR", 173, "R", "Reference"}, {&sbX, "sbX", 186, "X", "Execute"},
        {&sbA, "sbA", 207, "A", "All"},
    };
    for (const Column& c : columns) {
        *c.button = own(toggleButton(new QToolButton(Panel3), c.left, 87, 13, 20,
                                     QString::fromLatin1(c.caption), QString::fromLatin1(c.hint)),
                        c.name, 1);
        // The buttons take no focus: Alt with the button's letter presses it from the keyboard.
        QToolButton* button = *c.button;
        const QKeySequence keys(QStringLiteral("Alt+") + QString::fromLatin1(c.caption));
        button->setAccessibleName(QString::fromLatin1(c.hint));
        button->setAccessibleDescription(keys.toString(QKeySequence::NativeText));
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isEnabled())
                button->click();
        });
    }

    edFilter = own(new FilterEdit(Panel3), "edFilter", 1);
    edFilter->setGeometry(8, 111, 140, 20);
    edFilter->setPlaceholderText(tr("Фильтр (Ctrl+F)"));
    edFilter->setToolTip(tr("Показать только объекты, в имени которых есть этот "
                            "текст (* - любые символы, ? - один символ)"));
    edFilter->setClearButtonEnabled(true);
    edFilter->setAccessibleName(tr("Фильтр"));
    cbGrantedOnly = own(new QCheckBox(tr("только с правами"), Panel3), "cbGrantedOnly", 1);
    cbGrantedOnly->setGeometry(154, 112, 140, 18);
    cbGrantedOnly->setToolTip(tr("Показать только объекты, на которые у пользователя есть права"));

    SBox = own(new RowScrollBox(Panel1), "SBox", 0);
    // The filter line moves the top down and shortens the height by the same amount, so the lower
    // edge stays at 113 + 221 = 334, where Panel2 begins.
    SBox->setGeometry(2, 113 + FilterLineHeight, 297, 221 - FilterLineHeight);
    // The box is given the session's own row list, not a copy. Code that adds or clears rows must
    // therefore tell the box afterwards, with rowsChanged for the list itself and shownChanged for
    // what the filter shows.
    SBox->setRows(&session_.rows());
    laConnectionLost =
        own(makeConnectionLostNote(connectionLostText(), Panel1), "laConnectionLost", 0);
    session_.setConnectionLostHandler([this] {
        // Told from inside the failing call: the rows may be in the middle of a change.
        QTimer::singleShot(0, this, [this] {
            showConnectionLost(true);
            if (const std::exception_ptr stop = session_.serverStopFailure()) {
                try {
                    std::rethrow_exception(stop);
                } catch (const std::exception& error) {
                    showServerStopped(error);
                }
            }
        });
    });
    Panel2 = own(new Panel(Panel1), "Panel2", 0);
    Panel2->setGeometry(2, 334, 297, 37);
    Panel1->alignLayout().setAlign(Panel2, Align::Bottom);
    // SBox takes the height left between Panel3 at the top and Panel2 at the bottom, so a taller
    // window shows more rows.
    Panel1->alignLayout().setAlign(SBox, Align::Client);

    buSet = own(pushButton(new QPushButton(Panel2), 27, 6, 96, 25, tr("Установить")), "buSet", 1);
    buClear =
        own(pushButton(new QPushButton(Panel2), 131, 6, 96, 25, tr("Очистить")), "buClear", 1);
    buCopyRights =
        own(pushButton(new QPushButton(Panel2), 235, 6, 56, 25, tr("Как у...")), "buCopyRights", 1);
    buCopyRights->setToolTip(tr("Скопировать права другого пользователя на показанные объекты"));
    Panel2->alignLayout().setAnchors(buSet, Qt::LeftEdge | Qt::BottomEdge);
    Panel2->alignLayout().setAnchors(buClear, Qt::LeftEdge | Qt::BottomEdge);
    Panel2->alignLayout().setAnchors(buCopyRights, Qt::LeftEdge | Qt::BottomEdge);

    paButtons = own(new Panel(this), "paButtons", 0);
    paButtons->setGeometry(301, 0, 321, DesignClientHeight);
    form->setAlign(paButtons, Align::Client);

    buConnect = own(pushButton(new QPushButton(paButtons), 9, 9, 172, 25, tr("Подключение")),
                    "buConnect", 0);
    buConnect->setToolTip(tr("Подключение к базе данных"));
    buConnect->setIcon(glyphIcon(QStringLiteral(":/kestrel/connect.xpm"),
                                 QStringLiteral(":/kestrel/connect-disabled.xpm")));
    buInfo =
        own(pushButton(new QPushButton(paButtons), 9, 48, 172, 25, tr("О программе")), "buInfo", 0);
    buInfo->setIcon(glyphIcon(QStringLiteral(":/kestrel/info.xpm")));
    // Marks a control meant to answer while work is out. buInfoClick and closeEvent both have a
    // branch for that case, and a new control marked this way needs one too.
    buInfo->setProperty(AnswersDuringWork, true);
    paLog = own(new StatementLogPanel(session_.log(), paButtons), "paLog", 0);
    connect(paLog, &StatementLogPanel::commitRequested, this, guarded([this] { commitWork(); }));
    connect(paLog, &StatementLogPanel::rollbackRequested, this,
            guarded([this] { rollbackWork(); }));
    connect(paLog, &StatementLogPanel::rightsScriptRequested, this,
            guarded([this] { buRightsScriptClick(paLog->buRightsScript); }));
    paLog->setGeometry(8, 82, 305, 244); // FormCreate places it under the role list
    // The log panel makes these three buttons itself. They are registered here so that they are
    // enabled and disabled with the connection like the window's own.
    own(paLog->buCommit, "buCommit", 1);
    own(paLog->buRollback, "buRollback", 1);
    own(paLog->buRightsScript, "buRightsScript", 1);
    buExit = own(pushButton(new QPushButton(paButtons), 9, 254, 172, 26, tr("Выход")), "buExit", 0);
    buExit->setIcon(glyphIcon(QStringLiteral(":/kestrel/exit.xpm"),
                              QStringLiteral(":/kestrel/exit-disabled.xpm")));
    buExit->setProperty(AnswersDuringWork, true);
    paButtons->alignLayout().setAnchors(buExit, Qt::LeftEdge | Qt::BottomEdge);
    paLog->lvStatements->setProperty(AnswersDuringWork, true); // it only shows
    // The panel gets the window's lock as three callbacks, so its calls to the server and the
    // window's cannot overlap unnoticed. It is not registered with own(), and so
    // enableConnectionControls leaves it alone.
    paRoles = new RoleMembershipPanel(
        session_, {[this] { beginWork(); }, [this] { endWork(); }, [this] { return working(); }},
        paButtons);
    paRoles->setObjectName(QStringLiteral("paRoles"));
    // A membership changes the rights the rows show through roles: they are read again.
    connect(paRoles, &RoleMembershipPanel::membershipChanged, this, guarded([this] {
                if (working())
                    return;
                beginWork();
                // The batch has to stay open from here until the answer comes, after this function
                // has returned. A shared pointer to an optional lets a copyable callback carry it,
                // and reset() in the answer closes it at a chosen moment. The other readings below
                // use the same device.
                auto repaintOnce = std::make_shared<std::optional<RowScrollBox::ChangeBatch>>();
                repaintOnce->emplace(*SBox);
                session_.rereadAllThen(this,
                                       guarded([this, repaintOnce](std::exception_ptr failure) {
                                           repaintOnce->reset();
                                           // The lock is released before the failure is thrown on;
                                           // the other way round the window would stay locked.
                                           endWork();
                                           if (failure)
                                               std::rethrow_exception(failure);
                                       }));
            }));

    // The bar and the cancel button are made once and kept hidden. buSetClick puts them in the
    // role list's place for a longer action, and bulkEnded hides them again.
    pbBulk = new QProgressBar(paButtons);
    pbBulk->setObjectName(QStringLiteral("pbBulk"));
    pbBulk->setGeometry(9, 96, 172, 20);
    pbBulk->setFormat(QStringLiteral("%v / %m"));
    pbBulk->setAccessibleName(tr("Отправлено операторов"));
    pbBulk->setAlignment(Qt::AlignCenter);
    pbBulk->hide();
    buCancel = pushButton(new QPushButton(paButtons), 9, 122, 172, 25, tr("Отмена"));
    buCancel->setObjectName(QStringLiteral("buCancel"));
    buCancel->setToolTip(tr("Остановить: оператор, ожидающий ответа, отменяется, следующие не "
                            "отправляются"));
    buCancel->setProperty(AnswersDuringWork, true);
    buCancel->hide();
    connect(buCancel, &QPushButton::clicked, this, guarded([this] { buCancelClick(buCancel); }));

    connect(buConnect, &QPushButton::clicked, this, guarded([this] { buConnectClick(buConnect); }));
    connect(buInfo, &QPushButton::clicked, this, guarded([this] { buInfoClick(buInfo); }));
    connect(buExit, &QPushButton::clicked, this, guarded([this] { buExitClick(buExit); }));

    // Panel1 before paButtons; SBox, Panel2 (buClear, buSet, buCopyRights), Panel3 (cbUser,
    // the filter); then the button column.
    QWidget::setTabOrder(SBox, buClear);
    QWidget::setTabOrder(buClear, buSet);
    QWidget::setTabOrder(buSet, buCopyRights);
    QWidget::setTabOrder(buCopyRights, cbUser);
    QWidget::setTabOrder(cbUser, edFilter);
    QWidget::setTabOrder(edFilter, cbGrantedOnly);
    QWidget::setTabOrder(cbGrantedOnly, buConnect);
    QWidget::setTabOrder(buConnect, buInfo);
    QWidget::setTabOrder(buInfo, paRoles->lbRoles);
    QWidget::setTabOrder(paRoles->lbRoles, paLog->lvStatements);
    QWidget::setTabOrder(paLog->lvStatements, paLog->buCommit);
    QWidget::setTabOrder(paLog->buCommit, paLog->buRollback);
    QWidget::setTabOrder(paLog->buRollback, paLog->buCopy);
    QWidget::setTabOrder(paLog->buCopy, paLog->buSave);
    QWidget::setTabOrder(paLog->buSave, paLog->buRightsScript);
    QWidget::setTabOrder(paLog->buRightsScript, buExit);

    // Delays the opening of the connection dialog until the window has had time to appear, since
    // the dialog is opened from the event loop and not from the constructor.
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(300);
    Timer->setSingleShot(true);
    Timer->setTimerType(Qt::PreciseTimer); // never early: at least 300 ms
    connect(Timer, &QTimer::timeout, this, guarded([this] { TimerTimer(Timer); }));
}

// buExit is placed first because the others take their x from it. With the design width of 321 and
// a button 172 wide, x is (321 - 172) / 2 = 74. The role panel comes last, since it is fitted
// between buttons that must already be in place.
void TfoMain::FormCreate(QObject*) {
    buExit->move((paButtons->width() - buExit->width()) / 2,
                 paButtons->height() - threeHalves(buExit->height()));
    buInfo->move(buExit->x(), buInfo->y());
    buConnect->move(buExit->x(), buConnect->y());
    // The role list in the upper part of the middle, the statement log under it.
    paRoles->placeBetween(buInfo, buExit, paLog);
    // The window expects to start without a connection. One that is already open is reported, for
    // either database, and the start goes on.
    if (session_.dbMain().connected())
        errorBox(tr("Отключить Connected dbMain"));
    if (session_.dbISC4().connected())
        errorBox(tr("Отключить Connected dbISC4"));
    Timer->start();
}

void TfoMain::TimerTimer(QObject*) {
    Timer->stop();
    // The dialog's own timer has to be started before buConnectClick, because exec() does not
    // return until the dialog is closed.
    if (connectDialog_)
        connectDialog_->Timer->start();
    buConnectClick(this);
}

void TfoMain::buConnectClick(QObject*) {
    // This blocks until the dialog is closed, so the test below sees the state after whatever the
    // user did in it.
    if (connectDialog_)
        connectDialog_->exec();
    // A connection made shows the roles its first reading read, one kept what it showed.
    if (!session_.dbMain().connected())
        paRoles->refresh();
}

void TfoMain::buInfoClick(QObject*) {
    // With no action running, a modal dialog on the stack is enough: exec() returns when it is
    // closed, and the dialog goes with the scope.
    if (!bulkRunning()) {
        TfoAbout about(nullptr, this);
        about.exec();
        return;
    }
    // A running action turns the event loop between its batches: a loop of About's own there
    // would hold the action until About closed.
    auto* about = new TfoAbout(this);
    // This function returns while the dialog is still open and keeps no pointer to it, so the
    // dialog has to free itself on closing.
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->setWindowModality(Qt::ApplicationModal);
    about->show();
}

void TfoMain::buExitClick(QObject*) {
    close();
}

QString TfoMain::connectionLostText() {
    return tr("Соединение с сервером потеряно: флажки не показывают, что на сервере, "
              "и не действуют. Подключитесь заново.");
}

// Switches the rows between usable and covered by the note. A true argument is checked against the
// session, because the handler calls this later from the event loop and a new connection may have
// been made by then. False always restores the rows, so callers first make sure that the
// connection is not lost.
void TfoMain::showConnectionLost(bool lost) {
    lost = lost && session_.connectionLost();
    SBox->setEnabled(!lost);
    if (lost)
        placeConnectionLostNote(laConnectionLost, SBox);
    else
        laConnectionLost->hide();
    // The object's grantees' window, open over this one, sends through the same connection.
    if (lost && objectGrantees_)
        objectGrantees_->showConnectionLost(connectionLostText());
}

// Gives the kind of the grantee when the text really is that of the current entry. If the entry
// CLERK is current and the user has cut the text to CLE, the index may still point at CLERK, but
// the texts differ and the answer is empty. Callers pass the empty answer on as a name of unknown
// kind.
std::optional<editor::GranteeKind> TfoMain::chosenKind() const {
    const int index = cbUser->currentIndex();
    if (index < 0 || cbUser->itemText(index) != cbUser->currentText())
        return std::nullopt;
    const QVariant kind = cbUser->itemData(index, GranteeKindRole);
    if (!kind.isValid())
        return std::nullopt;
    return editor::GranteeKind(kind.toInt());
}

// Fills the completion's model at most once until completionMade_ is cleared, which a new
// connection and completionRead both do. Without a connection it does nothing and leaves the flag
// clear, so a later call can still succeed.
void TfoMain::makeCompletion() {
    if (completionMade_ || !session_.dbMain().connected())
        return;
    completionMade_ = true;
    std::vector<editor::Grantee> grantees = session_.grantees();
    if (session_.codeGranteesRead()) {
        // Grantees are compared by name and kind together. A user and a procedure that are both
        // called STOCK stay two entries, while a procedure found in both lists is offered once.
        QSet<std::pair<QString, int>> listed;
        for (const editor::Grantee& grantee : grantees)
            listed.insert({grantee.name, int(grantee.kind)});
        for (const editor::Grantee& grantee : session_.codeGrantees())
            if (!listed.contains({grantee.name, int(grantee.kind)}))
                grantees.push_back(grantee);
    }
    completionModel_->setGrantees(std::move(grantees));
    // Its entries share one size (uniform), which the popup's width must hold whole: that of
    // the entry of the longest text.
    if (const int longest = completionModel_->longestEntry(); longest >= 0) {
        QAbstractItemView* popup = granteeCompleter_->popup();
        QStyleOptionViewItem option;
        option.initFrom(popup->viewport());
        const int icon = popup->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, popup);
        option.decorationSize = popup->iconSize().isValid() ? popup->iconSize() : QSize(icon, icon);
        const QSize entry =
            popup->itemDelegate()->sizeHint(option, completionModel_->index(longest));
        // The popup needs room for the entry, the vertical scroll bar and the frame on both sides;
        // without the last two the longest name would be cut. An empty list has no longest entry,
        // its index is negative and the width stays as it was.
        popup->setMinimumWidth(entry.width() + popup->verticalScrollBar()->sizeHint().width() +
                               2 * popup->frameWidth());
    }
}

// Asks for the further grantees in the background. There is no beginWork here, so the window stays
// usable meanwhile. The failure is not passed on, because completionRead makes the entries from
// what is there in either case.
void TfoMain::readCompletion() {
    if (session_.connectionLost())
        return;
    session_.readCodeGranteesThen(this, guarded([this](std::exception_ptr) { completionRead(); }));
}

void TfoMain::completionRead() {
    // Read or not (a failure leaves the list's grantees offered), the entries are made again
    // with what there is; while the user types (the entries were made at a keystroke, and the
    // text is still in the window's focus), the popup shows them at once, also where the list
    // had nothing to offer.
    const QWidget* focus = focusWidget();
    // This has to be worked out before completionMade_ is cleared below, as the flag is part of
    // the test. The prefix must not be empty, or the popup would open over a field in which
    // nothing has been typed.
    const bool typing =
        granteeCompleter_->popup()->isVisible() ||
        (completionMade_ && focus && (focus == cbUser || cbUser->isAncestorOf(focus)) &&
         !granteeCompleter_->completionPrefix().isEmpty());
    // Clearing the flag makes makeCompletion build the entries anew; otherwise it would return at
    // once and the grantees just read would be missing.
    completionMade_ = false;
    makeCompletion();
    if (typing)
        granteeCompleter_->complete();
}

// Starts the reading of one grantee's privileges into the rows. A request during another reading
// is queued, and one during other work is dropped. Code that reads after its own work must
// therefore call endWork first, as commitWork and rollbackWork do. The rest of the reading happens
// in the callback, after this function has returned.
void TfoMain::ReadPrivileges(const QString& UserName, std::optional<editor::GranteeKind> kind) {
    if (reading_) {
        // Read once the reading out has ended, in the order asked for.
        nextReadings_.push_back({UserName, kind});
        return;
    }
    if (working())
        return;
    if (!session_.dbMain().connected()) {
        // With no connection the reading fails at once.
        readPrivilegesNow(UserName, kind);
        return;
    }
    if (!session_.connectionLost()) // a new connection reads its rows: they are true again
        showConnectionLost(false);
    paRoles->clear();
    // From here eventFilter holds back keys for cbUser, and further requests go to nextReadings_.
    // The answer clears the flag.
    reading_ = true;
    readingMessage_ = std::make_unique<TfoMessage>();
    readingMessage_->showCentred();
    readingMessage_->setText(tr("Чтение прав доступа..."));
    // The argument leaves the grantee list out of the lock, so the field keeps its focus and the
    // keys typed into it can be collected.
    beginWork(true);
    auto repaintOnce = std::make_shared<std::optional<RowScrollBox::ChangeBatch>>();
    repaintOnce->emplace(*SBox);
    session_.readPrivilegesThen(this, UserName, kind,
                                guarded([this, UserName, repaintOnce](std::exception_ptr failure) {
                                    // The order matters: the rows are brought up to date, the lock
                                    // is released and reading_ is cleared before anything is shown
                                    // or handled. If reading_ were still set, the filter would put
                                    // each key that is sent again straight back into the queue.
                                    repaintOnce->reset();
                                    SBox->shownChanged();
                                    endWork();
                                    reading_ = false;
                                    readingMessage_.reset();
                                    // The waiting keys are taken out of the member before the
                                    // loop. A key that starts a new reading makes the filter
                                    // append the later ones to the emptied list, and the end of
                                    // that reading sends them again.
                                    const auto handleWaiting = [this] {
                                        // The keys typed meanwhile are handled now, each after the
                                        // reading before it: a key that starts a reading puts those
                                        // after it back to wait (eventFilter).
                                        for (auto& [target, key] : std::exchange(deferredKeys_, {}))
                                            if (target)
                                                QCoreApplication::sendEvent(target, key.get());
                                        // One queued request is started here, and the others wait
                                        // for the end of that reading. If a key above has already
                                        // started one, the queue is left for its answer.
                                        if (!reading_ && !nextReadings_.empty()) {
                                            const auto [text, nextKind] = nextReadings_.front();
                                            nextReadings_.pop_front();
                                            ReadPrivileges(text, nextKind);
                                        }
                                    };
                                    // The failure is told before what waited is handled, as if the
                                    // window had waited.
                                    try {
                                        // Throwing inside the try brings a failed reading and a
                                        // failed refresh of the role panel to the same message.
                                        // After a failed reading the panel is not refreshed and
                                        // stays cleared.
                                        if (failure)
                                            std::rethrow_exception(failure);
                                        paRoles->refresh(UserName);
                                    } catch (const std::exception& error) {
                                        KestrelApplication::showException(error);
                                    }
                                    handleWaiting();
                                }));
}

// Does the same as the reading above, but within the call, without lock or queue. The caller gets
// the exception directly.
void TfoMain::readPrivilegesNow(const QString& UserName, std::optional<editor::GranteeKind> kind) {
    if (!session_.connectionLost())
        showConnectionLost(false);
    paRoles->clear();
    BusyMessage busy(BusyMessage::Local, tr("Чтение прав доступа..."));
    RowScrollBox::ChangeBatch repaintOnce(*SBox);
    try {
        session_.readPrivileges(UserName, kind);
    } catch (...) {
        // The reading may have changed the rows before it failed, so the box is told on this path
        // as well. The batch is still open here and closes as the exception leaves the function.
        SBox->shownChanged();
        throw;
    }
    SBox->shownChanged();
    paRoles->refresh(UserName);
}

// Sets the registered components by their tag, so a new control needs no more than a tag in own()
// to follow the connection.
void TfoMain::enableConnectionControls(bool enabled) {
    for (QWidget* component : components_) {
        const int tag = tagOf(component);
        if (tag <= 0)
            continue;
        component->setEnabled(enabled);
        if (tag == 2 && qobject_cast<QComboBox*>(component))
            setFontColor(component, windowTextColor());
        // Pressed column buttons are released when the connection goes, so the choice made for one
        // database does not carry over to the next.
        if (auto* button = qobject_cast<QToolButton*>(component); button && !enabled)
            button->setChecked(false);
    }
}

// Begins a connection attempt in stages: the old connection is closed, then connectNow opens the
// new one and reads from it. The function returns before the attempt has ended, so store, which is
// taken by reference, has to live until done is called. NotStarted means that the new connection
// was never tried.
void TfoMain::connectDatabase(const session::ConnectionParameters& parameters,
                              settings::RegistryStore& store,
                              std::function<void(ConnectOutcome)> done) {
    if (connecting_ || working()) {
        if (done)
            done(ConnectOutcome::NotStarted);
        return;
    }
    connecting_ = true;
    // Told once, whichever way the attempt ends.
    const auto finished = [this, done = std::move(done)](ConnectOutcome outcome) {
        // The flag is cleared before the callback, so that done may begin another attempt without
        // being refused.
        connecting_ = false;
        if (done)
            done(outcome);
    };
    laDBPath->clear();
    laDBPath->adjustSize();
    enableConnectionControls(false);
    {
        // The list is emptied, but a name the user has typed stays in the field. The scope ends
        // the signal block before the work goes out.
        KeepUserText keep(cbUser);
        cbUser->clear();
        cbUser->addItem(QStringLiteral("none"));
    }
    // The rows are removed from the list first and the box is told after, so it does not go on
    // drawing rows that are gone.
    session_.rows().clear();
    SBox->rowsChanged();
    beginConnectionWork();
    session_.disconnectThen(this, [this, parameters, &store, finished](std::exception_ptr failure) {
        // The lock taken for closing is given back first. connectNow and the sending of lost
        // statements each take one of their own.
        endWork();
        if (!failure) {
            connectNow(parameters, store, finished);
            return;
        }
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            // Closing failed with statements not yet committed. The user is asked whether to send
            // them again, and the attempt goes on or ends in the callback, so this branch must not
            // reach the call of finished below.
            if (!session_.lostStatements().isEmpty()) {
                // Sent again (or not, the failure told), the attempt goes on; No ends it.
                offerToResendThen(error, [this, parameters, &store, finished](bool asked) {
                    if (asked)
                        connectNow(parameters, store, finished);
                    else
                        finished(ConnectOutcome::Failed);
                });
                return;
            }
            KestrelApplication::showException(error);
        }
        finished(ConnectOutcome::NotStarted);
    });
}

// Opens the connection and reads from it in two steps under one lock: connectThen brings the
// grantees and the rows, finishConnectionThen the first grantee's privileges. Each way out has to
// release the lock, close busy_ and call done; connectionFailed does this for the failures.
void TfoMain::connectNow(const session::ConnectionParameters& parameters,
                         settings::RegistryStore& store, std::function<void(ConnectOutcome)> done) {
    busy_ = std::make_unique<BusyMessage>(BusyMessage::Global,
                                          tr("Соединение с базой пользователей..."));
    // With no security database the list is the server's own grantees: the placeholder "none"
    // stands for nobody there and leaves the list when the first of them is read.
    placeholderLeft_ = parameters.securityPath.isEmpty();
    completionMade_ = false;
    beginConnectionWork();
    session_.connectThen(
        this, parameters, rowWidth(),
        [this](const QString& text) {
            // A progress text can arrive after the message has been closed, hence the test.
            if (busy_)
                busy_->setText(text);
        },
        [this, parameters, &store, done](session::Outcome<session::ConnectionRead>& outcome) {
            const session::ConnectionRead& read = *outcome.value;
            // The grantee list read shows also when the attempt failed after it.
            for (const editor::Grantee& grantee : read.listed)
                addGrantee(grantee);
            const QString first = read.listRead ? chooseFirstUser() : QString();
            if (outcome.failure) {
                connectionFailed(outcome.failure, done);
                return;
            }
            SBox->rowsChanged();
            // This comes after the rows exist, because the buttons take their places from the
            // boxes of the first row.
            alignColumnButtons();
            if (busy_)
                busy_->setText(tr("Чтение прав доступа..."));
            if (!session_.connectionLost()) // a new connection reads its rows: they are true
                showConnectionLost(false);
            paRoles->clear();
            auto repaintOnce = std::make_shared<std::optional<RowScrollBox::ChangeBatch>>();
            repaintOnce->emplace(*SBox);
            session_.finishConnectionThen(
                this, first, chosenKind(), store,
                [this, parameters, first, repaintOnce, done](std::exception_ptr failure) {
                    repaintOnce->reset();
                    SBox->shownChanged();
                    if (!failure) {
                        try {
                            paRoles->refresh(first);
                        } catch (...) {
                            // The exception is kept as a pointer because it is shown only after
                            // the connection has been given up, when this catch block has long
                            // been left. The lock is held until then.
                            const std::exception_ptr refused = std::current_exception();
                            session_.abandonConnectionThen(
                                this, [this, refused, done] { connectionFailed(refused, done); });
                            return;
                        }
                    }
                    if (failure) {
                        connectionFailed(failure, done);
                        return;
                    }
                    endWork();
                    enableConnectionControls(true);
                    laDBPath->setText(parameters.databasePath);
                    laDBPath->adjustSize();
                    // The completion's further grantees are read after the attempt has succeeded
                    // and its lock is gone, so they do not lengthen the wait for the window.
                    readCompletion();
                    busy_.reset();
                    if (!session_.skippedUsers().isEmpty())
                        warningBox(
                            skippedUsersText(session_.skippedUsers(), session_.userNameLimit()));
                    // The caller is told last, after the warning has been closed, when the
                    // controls and the path already show the new connection.
                    done(ConnectOutcome::Connected);
                });
        });
}

// The common end of an attempt that failed after connectNow began. Whatever was thrown, done is
// still called; without it connecting_ would stay set and further attempts would be refused.
void TfoMain::connectionFailed(const std::exception_ptr& failure,
                               const std::function<void(ConnectOutcome)>& done) {
    endWork();
    SBox->rowsChanged(); // the session freed the rows it had made
    busy_.reset();
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        errorBox(messageOf(error));
    } catch (...) {
    }
    done(ConnectOutcome::Failed);
}

// Adds one grantee to the list while the user's text stays as it is. Called once for each grantee
// read.
void TfoMain::addGrantee(const editor::Grantee& grantee) {
    KeepUserText keep(cbUser);
    // The exchange makes this happen at the first grantee and not again, so a later grantee that
    // is itself called none keeps its entry.
    if (std::exchange(placeholderLeft_, false)) {
        const int placeholder = cbUser->findText(QStringLiteral("none"));
        if (placeholder >= 0)
            cbUser->removeItem(placeholder);
    }
    // Made whole before it is added: the list moves each entry to its sorted place, which the
    // server's order of the names (by their bytes) does not give.
    auto* entry = new QStandardItem(grantee.name);
    // chosenKind, the completion's handler and the copying of rights read the kind back from this
    // role; two entries of one name differ by it.
    entry->setData(int(grantee.kind), GranteeKindRole);
    if (grantee.kind != editor::GranteeKind::User || grantee.sharedName) {
        // Marked by its kind; a user too beside a role of the same name, to tell the two apart.
        // A screen reader says the kind the badge shows.
        const QString label = editor::granteeKindLabel(grantee.kind);
        entry->setIcon(granteeIcon(grantee.kind, grantee.sharedName));
        entry->setToolTip(label);
        entry->setData(label, Qt::AccessibleDescriptionRole);
    }
    cbUser->addEntry(entry);
}

// Selects the first entry and returns its name, without the box's signals starting a reading of
// their own. With an empty list the text becomes empty, and so does the result.
QString TfoMain::chooseFirstUser() {
    const QSignalBlocker blocker(cbUser);
    cbUser->setCurrentIndex(0);
    cbUser->setEditText(cbUser->itemText(0));
    return cbUser->currentText();
}

int TfoMain::rowWidth() const {
    return SBox->width() - 25;
}

// Puts the column buttons over the boxes of the rows, measured on the first one. A box at 120
// gives its button x = 122; the height on the panel does not change. With no rows there is nothing
// to measure and the buttons stay where they are.
void TfoMain::alignColumnButtons() {
    const editor::RowList& rows = session_.rows();
    if (rows.count() == 0)
        return;
    const editor::TfrTable& first = rows.at(0);
    using editor::Box;
    const std::pair<QToolButton*, Box> columns[] = {{sbS, Box::S},  {sbU, Box::U}, {sbI, Box::I},
                                                    {sbD, Box::D},  {sbR, Box::R}, {sbX, Box::X},
                                                    {sbA, Box::All}};
    for (const auto& [button, box] : columns)
        button->move(first.boxLeft(box) + 2, button->y());
}

// Commits the open work. After success the rows are left as they are, since they already show it.
// After a failure the lost statements are offered again where there are some, then a new
// transaction is begun and the rows are read from the server.
void TfoMain::commitWork() {
    if (working())
        return;
    beginWork();
    session_.commitWorkThen(this, guarded([this](std::exception_ptr failure) {
                                endWork();
                                if (!failure)
                                    return;
                                // A new transaction, then the rows as the server holds them.
                                const auto restart = [this](bool) {
                                    beginWork();
                                    session::runOperation(
                                        this,
                                        [&session = session_] {
                                            session.beginWork();
                                            return true;
                                        },
                                        guarded([this](session::Outcome<bool>& started) {
                                            endWork();
                                            started.get();
                                            ReadPrivileges(session_.granteeText(),
                                                           session_.grantee().kind);
                                        }));
                                };
                                try {
                                    std::rethrow_exception(failure);
                                } catch (const std::exception& error) {
                                    if (!session_.lostStatements().isEmpty()) {
                                        offerToResendThen(error, restart);
                                        return;
                                    }
                                    KestrelApplication::showException(error);
                                }
                                restart(false);
                            }));
}

void TfoMain::buRightsScriptClick(QObject*) {
    // A function set in rightsPath_ supplies the path in place of the file dialog. An empty path
    // means the user gave up, and nothing is read.
    const QString path = rightsPath_
                             ? rightsPath_()
                             : QFileDialog::getSaveFileName(this, tr("Сохранить права базы данных"),
                                                            QStringLiteral("rights.sql"),
                                                            tr("Сценарий SQL (*.sql)"));
    if (path.isEmpty())
        return;
    // The ending is added where the name has none: rights becomes rights.sql, while rights.txt
    // stays as the user wrote it.
    saveRightsScript(QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".sql") : path);
}

// Reads the rights as one operation and writes the script when the answer is there. The operation
// takes references to the database and the transaction and not the window, so it touches no widget
// from outside the window's thread.
void TfoMain::saveRightsScript(const QString& path) {
    if (working())
        return;
    beginWork();
    session::runOperation(
        this,
        [&database = session_.dbMain(), &transaction = session_.trMain()] {
            return rights::readRights(database, transaction);
        },
        guarded([this, path](session::Outcome<rights::RightSet>& read) {
            endWork();
            const QString script = rights::extractScript(read.get());
            // The text goes to a temporary file that replaces the chosen one at commit(). If
            // writing fails, a script saved there earlier is kept.
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(script.toUtf8()) < 0 ||
                !file.commit())
                throw Error(tr("Не удалось сохранить файл %1: %2").arg(path, file.errorString()));
        }));
}

// Takes the open work back and then reads the rows again, because their boxes still show what has
// been undone. A failure is thrown on after the lock is released, and the rows are not read then.
void TfoMain::rollbackWork() {
    if (working())
        return;
    beginWork();
    session_.rollbackWorkThen(this, guarded([this](std::exception_ptr failure) {
                                  endWork();
                                  if (failure)
                                      std::rethrow_exception(failure);
                                  ReadPrivileges(session_.granteeText(), session_.grantee().kind);
                              }));
}

// Connects the user's actions to the methods that carry them out. It runs once, after
// createControls.
void TfoMain::connectEditor() {
    // The user's edits and choices, never the code's: textEdited comes once per keystroke,
    // and the reading waits for the textChanged that follows it, so that the combo box has
    // taken the new text (its own handlers of textChanged were connected first) before a
    // reading can fail; activated comes for a mouse choice (also of the entry already current)
    // and for an arrow key or wheel step that moves the entry, so it counts only when it
    // brings another name than the rows show. The inline completion would put a whole name
    // into the text while the user has typed only its first letters, so cbUser has none.
    cbUser->setCompleter(nullptr);
    // The keys typed while a reading is out wait for it (eventFilter).
    cbUser->installEventFilter(this);
    cbUser->lineEdit()->installEventFilter(this);
    // The completion over every grantee of the database pops a list up as the user types and
    // changes nothing until an entry is chosen.
    completionModel_ = new GranteeCompletionModel(this);
    granteeCompleter_ = new QCompleter(completionModel_, this);
    granteeCompleter_->setCompletionMode(QCompleter::PopupCompletion);
    granteeCompleter_->setFilterMode(Qt::MatchContains);
    granteeCompleter_->setCaseSensitivity(Qt::CaseInsensitive);
    granteeCompleter_->setCompletionRole(GranteeNameRole);
    granteeCompleter_->setMaxVisibleItems(12);
    // Every entry is one line of text beside a badge: one size for all, so that the list lays
    // out at once however many match (measured one by one, 30,000 took 0.2 s a keystroke).
    if (auto* list = qobject_cast<QListView*>(granteeCompleter_->popup()))
        list->setUniformItemSizes(true);
    cbUser->lineEdit()->setCompleter(granteeCompleter_);
    connect(granteeCompleter_, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            guarded([this](const QModelIndex& index) {
                const QString name = index.data(GranteeNameRole).toString();
                const auto kind = editor::GranteeKind(index.data(GranteeKindRole).toInt());
                {
                    // Both the box and its line edit are blocked, so putting the name in does not
                    // start a reading besides the one called below.
                    const QSignalBlocker blocker(cbUser);
                    const QSignalBlocker edit(cbUser->lineEdit());
                    // The old entry is dropped first. A chosen grantee need not be in the box's
                    // list at all; then the loop finds nothing and the field holds the name with
                    // no current entry.
                    cbUser->setCurrentIndex(-1);
                    cbUser->setEditText(name);
                    for (int i = 0; i < cbUser->count(); ++i)
                        if (cbUser->itemText(i) == name &&
                            cbUser->itemData(i, GranteeKindRole).toInt() == int(kind)) {
                            cbUser->setCurrentIndex(i);
                            break;
                        }
                }
                userEdited_ = false;
                // The kind comes from the chosen completion entry and not from chosenKind, which
                // knows nothing of a grantee that the box does not list.
                ReadPrivileges(name, kind);
            }));
    connect(cbUser->lineEdit(), &QLineEdit::textEdited, this, guarded([this](const QString& text) {
                userEdited_ = true;
                if (!session_.codeGranteesRead())
                    readCompletion(); // after a failure; nothing while the reading is out
                if (!completionMade_ && !text.isEmpty()) {
                    // The first edit of a connection: the line edit has asked the completion
                    // before it had entries.
                    makeCompletion();
                    granteeCompleter_->setCompletionPrefix(text);
                    granteeCompleter_->complete();
                }
            }));
    connect(cbUser->lineEdit(), &QLineEdit::textChanged, this, guarded([this] {
                if (std::exchange(userEdited_, false))
                    cbUserChange(cbUser);
            }));
    connect(cbUser, &QComboBox::activated, this, guarded([this] {
                // A name alone does not tell a role from a user who shares it, so moving between
                // those two entries also counts as a change, provided the entry has a kind.
                if (session_.readText() != cbUser->currentText() ||
                    (chosenKind() && *chosenKind() != session_.grantee().kind))
                    cbUserChange(cbUser);
            }));
    // Ctrl+A in the rows selects every shown row, as pressing "Объекты БД" does.
    connect(SBox, &RowScrollBox::selectAllRequested, this, guarded([this] {
                // The button is disabled without a connection and while the window is locked out
                // of it, so its state decides for the key too. setChecked sends no clicked signal,
                // and the click's method is therefore called directly.
                if (!buTables->isEnabled())
                    return;
                buTables->setChecked(true);
                buTablesClick(buTables);
            }));
    connect(SBox, &RowScrollBox::labelPressed, this,
            guarded([this](int index, Qt::KeyboardModifiers keys) { SelectObject(index, keys); }));
    connect(SBox, &RowScrollBox::boxMenuRequested, this,
            guarded([this](int index, editor::Box box, QPoint at) {
                // The menu has the window as its parent, but would then live as long as the
                // window; the pointer frees it as soon as exec() returns.
                std::unique_ptr<QMenu> menu(boxMenu(index, box));
                menu->exec(at);
            }));
    SBox->setFailureHandler(&KestrelApplication::showException);
    connect(SBox, &RowScrollBox::labelMenuRequested, this, guarded([this](int index, QPoint at) {
                std::unique_ptr<QMenu> menu(labelMenu(index));
                menu->exec(at);
            }));
    connect(SBox, &RowScrollBox::rowActivated, this,
            guarded([this](int index) { openObjectGrantees(index); }));
    SBox->setLabelHint([this](int index) { return labelHint(index); });
    connect(buTables, &QToolButton::clicked, this, guarded([this] { buTablesClick(buTables); }));
    connect(sbA, &QToolButton::clicked, this, guarded([this] { sbAClick(sbA); }));
    connect(buSet, &QPushButton::clicked, this, guarded([this] { buSetClick(buSet); }));
    connect(buClear, &QPushButton::clicked, this, guarded([this] { buSetClick(buClear); }));
    connect(buCopyRights, &QPushButton::clicked, this,
            guarded([this] { buCopyRightsClick(buCopyRights); }));
    connect(edFilter, &QLineEdit::textChanged, this, guarded([this] { edFilterChange(edFilter); }));
    connect(cbGrantedOnly, &QCheckBox::toggled, this,
            guarded([this] { edFilterChange(cbGrantedOnly); }));
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        edFilter->setFocus(Qt::ShortcutFocusReason);
        edFilter->selectAll();
    });
}

// Returns a new menu that the caller has to free. The item for the object's grantees is added to
// the box's own items, and labelMenu offers the same item alone.
QMenu* TfoMain::boxMenu(int index, editor::Box box) {
    QMenu* menu = ui::boxMenu(this, session_.rows(), index, box,
                              [this, index, box] { chooseColumns(index, box); });
    addObjectGranteesItem(menu, index);
    return menu;
}

QMenu* TfoMain::labelMenu(int index) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmLabel"));
    addObjectGranteesItem(menu, index);
    return menu;
}

void TfoMain::addObjectGranteesItem(QMenu* menu, int index) {
    if (!menu->isEmpty())
        menu->addSeparator();
    // The key is only shown (after the tab): Enter on a box of the row opens it.
    QAction* item = menu->addAction(tr("Получатели прав на объект...\tEnter"));
    item->setObjectName(QStringLiteral("miObjectGrantees"));
    // The item is offered under the same conditions openObjectGrantees tests. That method tests
    // them again, because the keyboard reaches it without this menu.
    item->setEnabled(!bulkRunning() && session_.dbMain().connected() &&
                     !session_.connectionLost() &&
                     editor::hasFirebird3Objects(session_.odsMajorVersion()) &&
                     editor::hasObjectGrantees(session_.rows().at(index).Kind));
    connect(item, &QAction::triggered, this, guarded([this, index] { openObjectGrantees(index); }));
}

// Builds the hint from the name without its padding, a line with the kind where there is a
// description, and a line on the grantees for objects that can have them.
QString TfoMain::labelHint(int index) const {
    const editor::TfrTable& row = session_.rows().at(index);
    const QString kind = editor::kindDescription(row.Kind);
    QString hint = editor::withoutTrailingBlanks(row.laTableName.caption);
    if (!kind.isEmpty())
        hint += QStringLiteral("\n") + kind;
    if (editor::hasObjectGrantees(row.Kind))
        hint += tr("\nКто имеет права на объект: Enter или правая кнопка мыши");
    return hint;
}

// Reads who holds rights on one object and opens a window with the answer. A running action, an
// index outside the rows or an unsuitable kind is passed over in silence; a missing connection or
// an older server is explained to the user.
void TfoMain::openObjectGrantees(int index) {
    if (bulkRunning() || index < 0 || index >= session_.rows().count() ||
        !editor::hasObjectGrantees(session_.rows().at(index).Kind))
        return;
    if (!session_.dbMain().connected() || session_.connectionLost() ||
        !editor::hasFirebird3Objects(session_.odsMajorVersion())) {
        warningBox(tr("Список получателей прав на объект доступен при подключении к базе данных "
                      "Firebird 3 или новее."));
        return;
    }
    if (working())
        return;
    // Kept by the answer: the operation reads into it.
    auto grantees = std::make_shared<session::ObjectGranteesEditor>(session_, index);
    beginWork();
    grantees->readThen(this, guarded([this, grantees](std::exception_ptr failure) {
                           endWork();
                           if (failure)
                               std::rethrow_exception(failure);
                           // The window lives on the stack of the callback and exec() holds it
                           // there until it is closed. The shared pointer captured above keeps the
                           // editor alive just as long.
                           TfoObjectGrantees window(this, *grantees);
                           window.setServerWait(serverWait_, &session_.dbMain());
                           // Through this pointer showConnectionLost can put its note on the open
                           // window as well.
                           objectGrantees_ = &window;
                           window.exec();
                       }));
}

// The column names are read from the server first, and the chooser opens with the answer, after
// the lock has been released, so that what it does can take the lock itself.
void TfoMain::chooseColumns(int index, editor::Box box) {
    if (working())
        return;
    beginWork();
    session_.columnsOfThen(
        this, index, guarded([this, index, box](session::Outcome<QStringList>& columns) {
            endWork();
            ui::chooseColumns(
                this, session_.rows(), index, box, columns.get(),
                editor::withoutTrailingBlanks(session_.rows().at(index).laTableName.caption));
        }));
}

// A warning about the user's own login does not stop anything: once the box is closed the
// privileges are read as for any other name.
void TfoMain::cbUserChange(QObject*) {
    const QString user = cbUser->currentText();
    if (connectDialog_ && editor::isOwnLogin(user, connectDialog_->cbLogin->currentText()))
        warningBox(
            tr("Внимание! Вы выбрали логин, совпадающий с заданным при подключении к базе данных. "
               "Снимая права доступа вы не сможете установить их обратно."));
    ReadPrivileges(user, chosenKind());
}

void TfoMain::SelectObject(int Index, Qt::KeyboardModifiers Shift) {
    editor::selectObject(session_.rows(), Index, Shift.testFlag(Qt::ShiftModifier),
                         Shift.testFlag(Qt::ControlModifier));
}

void TfoMain::buTablesClick(QObject*) {
    editor::selectAll(session_.rows(), buTables->isChecked());
}

// Takes the state of the seven buttons as one value, so that the editor's code can work without
// widgets.
editor::ColumnButtons TfoMain::columnButtons() const {
    editor::ColumnButtons b;
    b.S = sbS->isChecked();
    b.U = sbU->isChecked();
    b.I = sbI->isChecked();
    b.D = sbD->isChecked();
    b.R = sbR->isChecked();
    b.X = sbX->isChecked();
    b.A = sbA->isChecked();
    return b;
}

// The rule for what A does to the others is applied to a copy, and the result is written back to
// the six buttons. sbA keeps the state the click gave it. setChecked sends no clicked signal, so
// nothing is set off by it.
void TfoMain::sbAClick(QObject*) {
    editor::ColumnButtons b = columnButtons();
    b.followAll();
    sbS->setChecked(b.S);
    sbU->setChecked(b.U);
    sbI->setChecked(b.I);
    sbD->setChecked(b.D);
    sbR->setChecked(b.R);
    sbX->setChecked(b.X);
}

// Serves both buttons: buSet grants and any other sender revokes. The column buttons are read once
// at the start, so a later change to them does not affect the running action. The function returns
// while the action goes on, and bulkFinished takes over at its end.
void TfoMain::buSetClick(QObject* Sender) {
    if (bulk_)
        return;
    const bool grant = Sender == buSet;
    auto run = std::make_unique<session::BulkRun>(session_, columnButtons(), grant);
    // The reference stays good after run is moved into bulk_ below, since the move hands over the
    // pointer and leaves the object where it is.
    const editor::BulkOutcome& found = run->outcome();
    // When the action does not start, the outcome says why, and at most one warning is shown. The
    // lock has not been taken yet, so there is nothing to release.
    if (!run->start()) {
        if (found.showWarning())
            warningBox(editor::bulkWarningText(found.noObject, found.noPrivilege));
        else if (found.nothingToChange())
            warningBox(editor::bulkNothingToChangeText(grant));
        return;
    }
    bulk_ = std::move(run);
    beginWork(false, [this] {
        // While the rows are read again after the action, the reading is what is cancelled.
        if (bulk_ && bulk_->running()) {
            bulk_->cancel();
        } else {
            cancelAsked_ = true;
            session_.dbMain().cancelOperation();
        }
    });
    const int total = found.statements;
    // An action of BulkProgressMinimum statements or fewer runs without the bar, and the role list
    // stays in view.
    if (total > BulkProgressMinimum) {
        // In the role list's place while the action runs.
        pbBulk->setGeometry(paRoles->x(), paRoles->y(), paRoles->width(), 20);
        // The offset of 26 is the bar's height of 20 and a gap of 6.
        buCancel->setGeometry(paRoles->x(), paRoles->y() + 26, paRoles->width(), 25);
        paRoles->hide();
        pbBulk->setRange(0, total);
        pbBulk->setValue(0);
        pbBulk->show();
        buCancel->show();
    }
    connect(bulk_.get(), &session::BulkRun::progress, this, [this](int done, int) {
        if (pbBulk->isVisible())
            pbBulk->setValue(done);
        // Each answer is passed to the wait as a sign of life from the server, so that a long
        // action is not treated as one call that hangs.
        if (serverWait_)
            serverWait_->answered();
    });
    connect(bulk_.get(), &session::BulkRun::finished, this, guarded([this] { bulkFinished(); }));
}

void TfoMain::bulkFinished() {
    // The rows are read again once, after the whole action (also when it ends refused), so
    // that they show what the server holds; the window stays locked until they are.
    const std::exception_ptr failure = bulk_->failure();
    // An action cancelled before its first statement has changed nothing on the server, so the
    // reading is skipped.
    if (bulk_->outcome().sent == 0 && !failure) {
        bulkEnded(failure);
        return;
    }
    // The rows the reading changes are painted at once when it has ended.
    auto repaintOnce = std::make_shared<std::optional<RowScrollBox::ChangeBatch>>();
    repaintOnce->emplace(*SBox);
    session_.rereadAllThen(this,
                           guarded([this, failure, repaintOnce](std::exception_ptr readFailure) {
                               repaintOnce->reset();
                               // The action's own failure is the one to show.
                               bulkEnded(failure ? failure : readFailure);
                           }));
}

// Puts the window back as it was before the action and shows the failure last. The role list
// returns even if the bar was never shown, which does no harm, and throwing any earlier would
// leave the window locked.
void TfoMain::bulkEnded(std::exception_ptr failure) {
    pbBulk->hide();
    buCancel->hide();
    paRoles->show();
    bulk_.reset();
    endWork();
    if (failure)
        std::rethrow_exception(failure);
}

// Serves the filter text and the check box alike, and takes both values anew each time. The rows
// stay in the list, and what changes is which of them are shown.
void TfoMain::edFilterChange(QObject*) {
    session_.rows().setFilter(editor::NameFilter(edFilter->text()), cbGrantedOnly->isChecked());
    SBox->shownChanged();
}

// Lets the user pick another grantee as a template, has the dialog plan the statements and sends
// them for the grantee the rows show. The name is taken at the start, since cbUser may hold a text
// that has not been read.
void TfoMain::buCopyRightsClick(QObject*) {
    const QString grantee = session_.granteeText();
    const editor::Grantee chosen = session_.grantee();
    // The entries of the user list but the chosen grantee; one of another kind than a user is
    // named with its kind, so that a procedure and a user of one name can be told apart.
    QStringList names;
    QHash<QString, std::pair<QString, std::optional<editor::GranteeKind>>> templates;
    for (int i = 0; i < cbUser->count(); ++i) {
        const QString name = cbUser->itemText(i);
        const QVariant kindData = cbUser->itemData(i, GranteeKindRole);
        const auto kind = kindData.isValid() ? std::optional(editor::GranteeKind(kindData.toInt()))
                                             : std::nullopt;
        // An entry without a kind is skipped on its name alone; one with a kind has to match in
        // both. A role of the same name as the chosen user therefore stays available as a
        // template.
        if (name == grantee && (!kind || *kind == chosen.kind))
            continue;
        const QString label =
            !kind || *kind == editor::GranteeKind::User
                ? name
                : name + QStringLiteral(" (") + editor::granteeKindLabel(*kind) + QLatin1Char(')');
        names << label;
        // The dialog works with labels, and this map leads back from a label to the name and kind
        // behind it. The planning function reads it by reference, so it is declared before the
        // dialog and outlives it.
        templates.insert(label, {name, kind});
    }
    TfoCopyRights dialog(
        this, grantee, names,
        [this, &templates](QObject* receiver, const QString& templateText,
                           TfoCopyRights::Planned done) {
            // A text that is not one of the labels was typed by hand. It is taken as a plain name,
            // and its kind is left open.
            const auto found = templates.constFind(templateText);
            if (found == templates.constEnd())
                session_.copyStatementsFromThen(receiver, templateText, std::nullopt,
                                                std::move(done));
            else
                session_.copyStatementsFromThen(receiver, found->first, found->second,
                                                std::move(done));
        },
        serverWait_, &session_.dbMain());
    // exec() runs an event loop of its own, so other work may have begun while the dialog was
    // open; that is why working() is asked after it.
    if (dialog.exec() != QDialog::Accepted || dialog.statements().isEmpty() || working())
        return;
    beginWork();
    session_.sendAllOrNoneThen(this, dialog.statements(),
                               guarded([this, grantee](std::exception_ptr failure) {
                                   endWork();
                                   if (failure)
                                       std::rethrow_exception(failure);
                                   ReadPrivileges(grantee, session_.grantee().kind);
                               }));
}

void TfoMain::buCancelClick(QObject*) {
    // This is a request and does not unlock anything. The action ends through its finished signal,
    // and bulkFinished then reads the rows again.
    if (bulk_)
        bulk_->cancel();
}

void TfoMain::closeEvent(QCloseEvent* event) {
    if (working()) {
        // Closed once the work out has ended; a Set or Clear is cancelled for it.
        closeRequested_ = true;
        if (bulk_)
            bulk_->cancel();
        // The window stays open for now. endWork sees closeRequested_ and calls close() from the
        // event loop, which brings a new close event here.
        event->ignore();
        return;
    }
    closeRequested_ = false;
    QWidget::closeEvent(event);
}

// Has two separate tasks: it collects keys for the grantee field during a reading, and it drops
// events that would change rows while the lock is held. Returning true keeps the event from the
// widget.
bool TfoMain::eventFilter(QObject* watched, QEvent* event) {
    if (reading_ && (watched == cbUser || watched == cbUser->lineEdit())) {
        switch (event->type()) {
        // The event belongs to its sender and is gone after this call, so a copy is queued
        // together with its target. Key releases and input method events are kept in the same
        // queue, so the order of typing is preserved.
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
            // Handled once the reading out has ended, as if the window had waited for it.
            deferredKeys_.push_back({watched, std::unique_ptr<QEvent>(event->clone())});
            return true;
        default:
            break;
        }
    }
    // Events that changesRows does not name pass through, and the rows are not cut off from input
    // altogether.
    if (lock_ && (watched == SBox || watched == SBox->viewport()) &&
        RowScrollBox::changesRows(*event))
        return true;
    return QWidget::eventFilter(watched, event);
}

// Takes the lock, shows the busy cursor and lets the server wait watch the call. Calls must not be
// nested: lock_ holds a single lock and the cursor is a stack, so callers ask working() first, and
// each call needs its endWork. Without a cancel or abort function the main connection's current
// operation is the target.
void TfoMain::beginWork(bool keepGranteeList, std::function<void()> cancel,
                        std::function<void()> abort, int disableAfterMilliseconds) {
    lock_.emplace(*this, keepGranteeList, disableAfterMilliseconds);
    setBusyCursor(true);
    // Cleared before the wait begins, so that a cancel from earlier work is not taken for one of
    // this work.
    cancelAsked_ = false;
    if (!serverWait_)
        return;
    if (!cancel)
        cancel = [this] {
            cancelAsked_ = true;
            session_.dbMain().cancelOperation();
        };
    // Abort is the stronger form of cancel, told apart by the argument true. It does not set
    // cancelAsked_, so endWork has no cancel to withdraw after it.
    if (!abort)
        abort = [this] { session_.dbMain().cancelOperation(true); };
    serverWait_->watch(std::move(cancel), std::move(abort));
}

// While connecting or closing, the operation to stop is the session's and need not be on the main
// database, so cancel and abort go to the session instead of dbMain.
void TfoMain::beginConnectionWork() {
    beginWork(
        false,
        [this] {
            cancelAsked_ = true;
            session_.cancelConnection(false);
        },
        [this] { session_.cancelConnection(true); });
}

void TfoMain::endWork() {
    // Without a lock there is nothing to undo. Going on would take a cursor off the stack that
    // this window never put there.
    if (!lock_)
        return;
    lock_.reset();
    setBusyCursor(false);
    if (serverWait_)
        serverWait_->ended();
    // Posted and not called directly, because the callback that called endWork still has code to
    // run in this window. If it starts new work, the close event finds the window busy and the
    // wish to close is kept.
    if (closeRequested_)
        QTimer::singleShot(0, this, &QWidget::close);
    if (std::exchange(cancelAsked_, false) && session_.dbMain().connected()) {
        // A cancel that came as the operation ended would cancel the next call instead.
        db::Database& working = session_.dbMain();
        db::runOnClientThread([&working] { working.withdrawCancel(); });
    }
}

// Holds the controls locked for as long as it exists; cbUser is left out when a reading wants to
// keep it. The rows are guarded by the window's event filter, on the box and on its viewport,
// since mouse events arrive at the viewport and keys at the box.
TfoMain::RowsLock::RowsLock(TfoMain& window, bool keepGranteeList, int disableAfterMilliseconds)
    : controls(window, keepGranteeList ? window.cbUser : nullptr, disableAfterMilliseconds),
      window_(window) {
    window.SBox->viewport()->installEventFilter(&window);
    window.SBox->installEventFilter(&window);
}

// Both filters are removed again, so locks taken one after another leave nothing behind on the
// rows.
TfoMain::RowsLock::~RowsLock() {
    window_.SBox->viewport()->removeEventFilter(&window_);
    window_.SBox->removeEventFilter(&window_);
}

QList<QWidget*> TfoMain::lockedControls() const {
    return lock_ ? lock_->controls.locked() : QList<QWidget*>();
}

// Closes the connections within the call and deals with work that could not be committed. With a
// user present the statements are offered again; with nobody there the report goes to the standard
// error stream. A missing unattended function counts as a user being present.
void TfoMain::disconnectDatabases(const std::function<bool()>& unattended) {
    const auto alone = [&] { return unattended && unattended(); };
    session_.disconnectAll([&](const std::exception& error) {
        if (!alone()) {
            // The question is asked afresh each time alone() is called, because the answer can
            // change while a box is open. In that case the code goes on to the report below
            // instead of returning.
            if (!offerToResendLost(error))
                KestrelApplication::showException(error);
            // A signal that came meanwhile took the box's answer for No.
            if (!alone())
                return;
        }
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        // The bytes are converted to the local encoding for the terminal and kept in a variable,
        // so that constData() stays valid until they are written.
        const QByteArray text = session::lostWorkReport(program + QStringLiteral(": "),
                                                        messageOf(error), session_.lostStatements())
                                    .toLocal8Bit();
        std::fputs(text.constData(), stderr);
        std::fflush(stderr);
    });
}

// Returns true if the failure was that the server stopped, and the caller then shows nothing more.
// Any other failure gives false and changes nothing.
bool TfoMain::showServerStopped(const std::exception& failure) {
    const auto* error = dynamic_cast<const Error*>(&failure);
    if (!error || error->kind() != Error::Kind::ServerStopped)
        return false;
    // The statements are copied before the session forgets them. Once forgotten, they are not
    // offered for sending again, and the window below shows the copy.
    const QStringList lost = session_.lostStatements();
    session_.forgetLostStatements();
    // One window is enough when several calls fail for the same reason; the later failures still
    // count as told.
    if (serverStopped_)
        return true;
    showConnectionLost(true);
    auto* window =
        new TfoServerStopped(session::serverStoppedText(error->message(), error->codes().bugCheck),
                             lost, lostScriptPath_, this);
    serverStopped_ = window;
    window->show();
    return true;
}

// Returns true when the user has been told of the failure here, and false when there is no lost
// work and the caller has to show it.
bool TfoMain::offerToResendLost(const std::exception& failure) {
    if (showServerStopped(failure))
        return true;
    if (session_.lostStatements().isEmpty())
        return false;
    offerToResend(failure);
    return true;
}

// Asks whether to send the lost statements again and then calls next, with false if the user says
// No and true otherwise. The sending does not block the window, unlike in offerToResend. next is
// always called from the event loop, so the caller must not count on it having run when this
// returns.
void TfoMain::offerToResendThen(const std::exception& failure, std::function<void(bool)> next) {
    // From the event loop, so that nothing follows once it has ended (a signal ends the box's
    // own loop too).
    const auto goOn = [this, next = std::move(next)](bool asked) {
        // Counts the steps that are posted but have not yet run. It goes down again just before
        // next, which may post another.
        ++stepsDue_;
        QTimer::singleShot(0, this, [this, next, asked] {
            --stepsDue_;
            next(asked);
        });
    };
    if (showServerStopped(failure)) {
        goOn(true); // nothing to send again: the attempt goes on
        return;
    }
    const QStringList lost = session_.lostStatements();
    if (!questionBox(session::lostWorkQuestion(messageOf(failure), lost))) {
        goOn(false);
        return;
    }
    beginConnectionWork();
    session_.resendThen(this, lost, [this, goOn](std::exception_ptr refused) {
        endWork();
        // A second failure is shown, but it does not end the chain: the user answered Yes, and the
        // caller goes on as after a success.
        if (refused) {
            try {
                std::rethrow_exception(refused);
            } catch (const std::exception& error) {
                KestrelApplication::showException(error);
            }
        }
        goOn(true);
    });
}

// The form that does everything within the call, for disconnectDatabases, which cannot wait for a
// callback. A failure of the sending is shown here and does not reach the caller.
void TfoMain::offerToResend(const std::exception& failure) {
    if (showServerStopped(failure))
        return;
    try {
        const QStringList lost = session_.lostStatements();
        if (!questionBox(session::lostWorkQuestion(messageOf(failure), lost)))
            return;
        session_.resend(lost);
    } catch (const std::exception& error) {
        KestrelApplication::showException(error);
    }
}

// Qt keeps override cursors on a stack, so each true has to be followed by exactly one false, or
// the wait cursor stays for good.
void TfoMain::setBusyCursor(bool busy) {
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void TfoMain::rowChanged(int index) {
    SBox->rowChanged(index);
}

// Locks the window for the change of a single box. The lock is given ChangeLockMilliseconds as its
// delay, so that a quick answer need not make the controls flicker. If other work already holds
// the lock, nothing is taken and changeOut_ stays clear.
void TfoMain::changeSent() {
    if (working())
        return;
    beginWork(false, {}, {}, ChangeLockMilliseconds);
    changeOut_ = true;
}

void TfoMain::changeAnswered() {
    // Releases the lock if changeSent took it. When the change was sent under the lock of other
    // work, the flag is clear and that work's own endWork does it.
    if (std::exchange(changeOut_, false))
        endWork();
}

} // namespace kestrel::ui
