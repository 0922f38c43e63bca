/*
 * Runs the main window through QTest with no database connected and checks what a user would see:
 * geometry, captions, fonts, focus order, timers and button behaviour. QTest calls init before a
 * test function or data row and cleanup after it, so a test starts on a newly built window whose
 * start-up timer is stopped. Tests that send clicks or keys show the window first. The layout
 * expectations come from a table keyed by object name, and later tests rely on the same numbers.
 * Modal dialogs and message boxes would stop a test, so a polling timer or a BoxCatcher closes
 * them.
 */
#include "BoxCatcher.h"
#include "KestrelTestMain.h"
#include "PaintCounter.h"
#include "core/Error.h"
#include "ui/FontColor.h"
#include "ui/Glyph.h"
#include "ui/Panel.h"
#include "ui/RoleMembershipPanel.h"
#include "ui/StatementLogPanel.h"
#include "ui/TfoConnect.h"
#include "ui/TfoMain.h"
#include "ui/TfoMessage.h"
#include "ui/rows/RowScrollBox.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <memory>

using namespace kestrel;
using namespace kestrel::ui;
using kestrel::test::PaintCounter;

namespace {

// The casts pick the text a user reads off the control. Panels and other widgets give a null
// string, which QString compares as equal to the empty caption in the layout table.
QString captionOf(QWidget* w) {
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    return QString();
}

// The connect dialog of a main window for the time of a test; without it the window opens none.
struct ConnectDialogScope {
    // Must stay declared before dialog: members are initialised in declaration order, and dialog
    // is built from this reference.
    TfoMain& main;
    TfoConnect dialog{main};
    explicit ConnectDialogScope(TfoMain& window) : main(window) { main.setConnectDialog(&dialog); }
    // The destructor body runs before dialog is destroyed, so the window has let go of the pointer
    // by the time the dialog dies.
    ~ConnectDialogScope() { main.setConnectDialog(nullptr); }
};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<session::Session> windowSession;
    // The window is built on a reference to the session, so it must not outlive it. Declared after
    // windowSession, it is also destroyed first if cleanup has not run.
    std::unique_ptr<TfoMain> w;

    // Finds a child by its object name. A misspelt name ends the whole run through qFatal, so
    // callers use the result without a null check.
    QWidget* control(const char* name) {
        auto* c = w->findChild<QWidget*>(QString::fromLatin1(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }

private slots:
    // Also runs before each data row, so no state passes from one row of a table to the next
    // through w.
    void init() {
        windowSession = std::make_unique<session::Session>();
        w = std::make_unique<TfoMain>(*windowSession);
        w->Timer->stop(); // the start-up timer is tested on its own
    }
    // The window goes first because it still refers to the session.
    void cleanup() {
        w.reset();
        windowSession.reset();
    }

    // The row name doubles as the object name that layoutTable looks up, so a control needs
    // exactly the name it has in the window.
    void layoutTable_data() {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry"); // width -1: sized to its text
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        // 0 marks a control that is enabled from the start, 1 and 2 those that start disabled;
        // tagRule checks this over all the components.
        QTest::addColumn<int>("tag");
        QTest::addColumn<bool>("enabled");
        const QString none;
        auto row = [](const char* name, const char* parent, QRect r, const QString& caption,
                      const QString& hint, int tag, bool enabled) {
            QTest::newRow(name) << QString::fromLatin1(parent) << r << caption << hint << tag
                                << enabled;
        };
        const QString kFilterHint = QStringLiteral(
            "Показать только объекты, в имени которых есть этот текст (* - любые символы, ? - "
            "один символ)");
        const QString kGrantedHint =
            QStringLiteral("Показать только объекты, на которые у пользователя есть права");
        // The heights add up: Panel3 starts at 2 and is 135 high, SBox runs from 137 for 197,
        // Panel2 from 334 for 37, which ends at 371 and leaves the border of 2 to 373. Change one
        // and the others must follow.
        row("Panel1", "foMain", {0, 0, 301, 373}, none, none, 0, true);
        // Panel3 is one filter line (24) higher than designed, its controls where they were.
        row("Panel3", "Panel1", {2, 2, 297, 135}, none, none, 0, true);
        row("Label1", "Panel3", {8, 4, -1, -1}, "Пользователь", none, 1, false);
        row("cbUser", "Panel3", {8, 20, 241, 21}, "none", none, 2, false);
        row("Label2", "Panel3", {8, 48, -1, -1}, "База данных:", none, 1, false);
        row("laDBPath", "Panel3", {8, 64, -1, -1}, "", none, 0, true);
        row("buTables", "Panel3", {4, 87, 78, 20}, "Объекты БД", "Select All / Unselect All", 1,
            false);
        // The letter buttons stand edge to edge, 13 apart: 121, 134, 147 and so on to 186. sbA
        // breaks the step, starting at 207 where sbX ends at 199, a gap of 8.
        row("sbS", "Panel3", {121, 87, 13, 20}, "S", "Select", 1, false);
        row("sbU", "Panel3", {134, 87, 13, 20}, "U", "Update", 1, false);
        row("sbI", "Panel3", {147, 87, 13, 20}, "I", "Insert", 1, false);
        row("sbD", "Panel3", {160, 87, 13, 20}, "D", "Delete", 1, false);
        row("sbR", "Panel3", {173, 87, 13, 20}, "R", "Reference", 1, false);
        row("sbX", "Panel3", {186, 87, 13, 20}, "X", "Execute", 1, false);
        row("sbA", "Panel3", {207, 87, 13, 20}, "A", "All", 1, false);
        row("edFilter", "Panel3", {8, 111, 140, 20}, "", kFilterHint, 1, false);
        row("cbGrantedOnly", "Panel3", {154, 112, 140, 18}, "только с правами", kGrantedHint, 1,
            false);
        row("SBox", "Panel1", {2, 137, 297, 197}, none, none, 0, true);
        row("Panel2", "Panel1", {2, 334, 297, 37}, none, none, 0, true);
        row("buSet", "Panel2", {27, 6, 96, 25}, "Установить", none, 1, false);
        row("buClear", "Panel2", {131, 6, 96, 25}, "Очистить", none, 1, false);
        row("buCopyRights", "Panel2", {235, 6, 56, 25}, "Как у...",
            "Скопировать права другого пользователя на показанные объекты", 1, false);
        row("paButtons", "foMain", {301, 0, 321, 373}, none, none, 0, true);
        // FormCreate has centred the column: (321 - 172) / 2 = 74; 373 - 39 = 334.
        row("buConnect", "paButtons", {74, 9, 172, 25}, "Подключение", "Подключение к базе данных",
            0, true);
        row("buInfo", "paButtons", {74, 48, 172, 25}, "О программе", none, 0, true);
        row("buExit", "paButtons", {74, 334, 172, 26}, "Выход", none, 0, true);
    }
    // Compares the live control with its table row after the window is exposed, so the positions
    // are those of a window laid out on the screen.
    void layoutTable() {
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(int, tag);
        QFETCH(bool, enabled);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QWidget* c = control(QTest::currentDataTag());
        // Positions are relative to the parent, so the parent is checked first; the same numbers
        // under another panel would be another place.
        QCOMPARE(c->parentWidget()->objectName(), parent);
        QCOMPARE(c->pos(), geometry.topLeft());
        // A width of -1 in the table means the size depends on the font, so the label is held to
        // its own size hint instead of fixed numbers.
        if (geometry.width() >= 0)
            QCOMPARE(c->size(), geometry.size());
        else
            QCOMPARE(c->size(), c->sizeHint());
        QCOMPARE(captionOf(c), caption);
        QCOMPARE(c->toolTip(), hint);
        QCOMPARE(TfoMain::tagOf(c), tag);
        QCOMPARE(c->isEnabled(), enabled);
        QVERIFY(w->components().contains(c));
    }

    // Fixes the size, font and place of a new window. The client area of 622 x 373 is 8 narrower
    // and 27 lower than the designed outer 630 x 400.
    void window() {
        QCOMPARE(w->windowTitle(), QStringLiteral("Kestrel"));
        QCOMPARE(w->size(), QSize(622, 373)); // outer 630 x 400 with the designed frame
        QCOMPARE(w->font().families().value(0), QStringLiteral("MS Sans Serif"));
        QVERIFY(w->font().families().size() > 1); // falls back to the system's sans font
        QCOMPARE(w->font().pixelSize(), 11);
        QCOMPARE(w->cbUser->font().pixelSize(), 12);
        QCOMPARE(w->SBox, control("SBox"));
        // Centred on the offscreen screen: (800 - 630) / 2, (800 - 400) / 2.
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 800, 800));
        QCOMPARE(w->pos(), QPoint(85, 200));
    }

    // Ties the tag to the enabled state: before a connection, exactly the components with tag 0
    // can be used.
    void tagRule() {
        QStringList tag1, tag2;
        for (QWidget* c : w->components()) {
            QVERIFY(w->isAncestorOf(c));
            const int tag = TfoMain::tagOf(c);
            if (tag == 1)
                tag1 << c->objectName();
            if (tag == 2)
                tag2 << c->objectName();
            QCOMPARE(c->isEnabled(), tag == 0);
        }
        // 15 of these are in the layout table: two labels, buTables, seven letter buttons, the two
        // filter controls and the three buttons of Panel2. The three named below make 18. A new
        // control with tag 1 changes this count.
        QCOMPARE(tag1.size(), 18);
        QVERIFY(tag1.contains(QStringLiteral("buCommit")) &&
                tag1.contains(QStringLiteral("buRollback")) &&
                tag1.contains(QStringLiteral("buRightsScript")));
        QCOMPARE(tag2, QStringList{QStringLiteral("cbUser")});
        // The user list starts with grey text; setting the window text colour and reading it back
        // shows that both helpers work on the same colour.
        QCOMPARE(fontColor(w->cbUser), QColor(0x80, 0x80, 0x80));
        setFontColor(w->cbUser, windowTextColor());
        QCOMPARE(fontColor(w->cbUser), windowTextColor());
    }

    // The list sorts itself while names are added, and neither filling nor clearing it may disturb
    // the text in the edit line. A change signal during the filling would look like the user
    // choosing another name.
    void userListIsSorted() {
        QComboBox* cb = w->cbUser;
        QVERIFY(cb->isEditable());
        QCOMPARE(cb->maxVisibleItems(), 12);
        // Set before the spies exist, so this change is not counted and the text has a known value
        // to survive the refill.
        cb->setEditText(QStringLiteral("JOHN"));
        QSignalSpy textChanges(cb, &QComboBox::currentTextChanged);
        QSignalSpy indexChanges(cb, &QComboBox::currentIndexChanged);
        // As a connection attempt fills it: clear, "none", the names as the server sends them.
        cb->clear();
        cb->addItem(QStringLiteral("none"));
        for (const char* name : {"SYSDBA", "bob", "Anna", "ZED", "alex", "Bob", "none2"})
            cb->addItem(QString::fromLatin1(name));
        QStringList items;
        for (int i = 0; i < cb->count(); ++i)
            items << cb->itemText(i);
        // Without regard to case; equal names keep the order they came in.
        QCOMPARE(items,
                 (QStringList{"alex", "Anna", "bob", "Bob", "none", "none2", "SYSDBA", "ZED"}));
        // Changing the list left the text alone and told nobody.
        QCOMPARE(cb->currentText(), QStringLiteral("JOHN"));
        // No entry counts as chosen, although the list has entries and the edit line has text.
        QCOMPARE(cb->currentIndex(), -1);
        QCOMPARE(textChanges.size(), 0);
        QCOMPARE(indexChanges.size(), 0);
        // Choosing an entry does change the text: index 0 is the first in sorted order, "alex",
        // not the first one added.
        cb->setCurrentIndex(0);
        QCOMPARE(cb->currentText(), QStringLiteral("alex"));
        cb->clear();
        QCOMPARE(cb->currentText(), QStringLiteral("alex"));
        cb->addItem(QStringLiteral("none"));
        QCOMPARE(cb->currentText(), QStringLiteral("alex"));
        // The choice of "alex" above has been recorded; emptying the spy lets the last check count
        // typing alone.
        textChanges.clear();

        // Typing a name and pressing Enter leaves the list alone.
        cb->setEnabled(true);
        // Keyboard focus needs a shown and active window, otherwise setFocus would not take effect
        // at once.
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        cb->setFocus();
        // With "alex" selected, the first key replaces it; otherwise the typed letters would be
        // added to the old text.
        cb->lineEdit()->selectAll();
        // Each keystroke reads the privileges, which fails here (no database): boxes are closed.
        kestrel::test::BoxCatcher catcher;
        QTest::keyClicks(cb->lineEdit(), QStringLiteral("ZOE"));
        QTest::keyClick(cb->lineEdit(), Qt::Key_Return);
        QCOMPARE(cb->currentText(), QStringLiteral("ZOE"));
        // Only "none" is left in the list. An editable QComboBox by default inserts the typed text
        // on Enter, which would make this 2.
        QCOMPARE(cb->count(), 1);
        QVERIFY(textChanges.size() > 0); // typing does tell
    }

    // The eight buttons are toggles without a group: pressing one, even sbA, leaves the state of
    // the others as it was.
    void toggleButtonsAreIndependent() {
        QList<QToolButton*> buttons{w->buTables, w->sbS, w->sbU, w->sbI,
                                    w->sbD,      w->sbR, w->sbX, w->sbA};
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        for (QToolButton* b : buttons) {
            // They start disabled, and a disabled button ignores the mouse.
            b->setEnabled(true);
            QVERIFY(b->isCheckable());
            QCOMPARE(b->autoRaise(), b == w->buTables);
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        }
        for (QToolButton* b : buttons)
            QTest::mouseClick(b, Qt::LeftButton);
        for (QToolButton* b : buttons)
            QVERIFY2(b->isChecked(), qPrintable(b->objectName()));
        // A second click releases sbU alone, so the loop below expects seven buttons still down.
        QTest::mouseClick(w->sbU, Qt::LeftButton);
        for (QToolButton* b : buttons)
            QCOMPARE(b->isChecked(), b != w->sbU);
    }

    void glyphs_data() {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QSize>("size");
        for (const char* name : {"connect", "connect-disabled", "info", "exit", "exit-disabled"})
            QTest::newRow(name) << QStringLiteral(":/kestrel/%1.xpm").arg(QLatin1String(name))
                                << QSize(16, 16);
        QTest::newRow("ok") << QStringLiteral(":/kestrel/ok.xpm") << QSize(18, 18);
        QTest::newRow("ok-disabled")
            << QStringLiteral(":/kestrel/ok-disabled.xpm") << QSize(18, 18);
        QTest::newRow("kestrel") << QStringLiteral(":/kestrel/kestrel.xpm") << QSize(32, 32);
    }
    // Checks the transparency rule of loadGlyph pixel by pixel against the raw picture.
    void glyphs() {
        QFETCH(QString, resource);
        QFETCH(QSize, size);
        const QImage raw(resource);
        QCOMPARE(raw.size(), size);
        QVERIFY(raw.colorCount() <= 16);
        const QImage glyph = loadGlyph(resource).toImage();
        // The bottom left pixel gives the background colour. Every pixel of that colour must come
        // out transparent, wherever it lies, and every other pixel must stay opaque to some
        // degree.
        const QRgb background = raw.pixel(0, size.height() - 1);
        int opaque = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const bool transparent = qAlpha(glyph.pixel(x, y)) == 0;
                QCOMPARE(transparent, raw.pixel(x, y) == background);
                opaque += !transparent;
            }
        // A picture of one colour would pass the loop above with nothing left to see; this demands
        // some visible pixels.
        QVERIFY(opaque > 10);
    }

    void buttonImages() {
        for (QPushButton* b : {w->buConnect, w->buExit}) {
            const QIcon icon = b->icon();
            QVERIFY(!icon.isNull());
            const QImage normal = icon.pixmap(16, 16, QIcon::Normal).toImage();
            const QImage disabled = icon.pixmap(16, 16, QIcon::Disabled).toImage();
            QVERIFY2(normal != disabled, qPrintable(b->objectName()));
        }
        // The glyph table has no disabled picture for the info button, so only the presence of its
        // icon is checked.
        QVERIFY(!w->buInfo->icon().isNull());
        QVERIFY(!QApplication::windowIcon().isNull());
    }

    // The width is held at 622 whatever is asked for, and the height follows the request down to a
    // floor of 273, which is 100 below the design.
    void sizeConstraints_data() {
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<int>("height");
        // Rows run in order on the same window: taller, lower, the minimum, back up.
        QTest::newRow("taller") << QSize(622, 500) << 500;
        QTest::newRow("wider stays 622") << QSize(700, 620) << 620;
        QTest::newRow("very tall") << QSize(622, 3000) << 3000;
        QTest::newRow("narrower stays 622") << QSize(500, 400) << 400;
        QTest::newRow("below the minimum") << QSize(622, 200) << 273;
        QTest::newRow("design") << QSize(622, 373) << 373;
    }
    void sizeConstraints() {
        // Static, so one window lives through all the rows while init and cleanup replace only w.
        // The session is declared first and so outlives the window.
        static session::Session sizedSession;
        static std::unique_ptr<TfoMain> window;
        if (!window) {
            window = std::make_unique<TfoMain>(sizedSession);
            window->Timer->stop();
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        }
        QFETCH(QSize, requested);
        QFETCH(int, height);
        window->resize(requested);
        // Polls instead of comparing once, because the window may reach its corrected size only
        // after events have been handled.
        QTRY_COMPARE(window->size(), QSize(622, height));
        QCOMPARE(window->paButtons->geometry(), QRect(301, 0, 321, height));
        QCOMPARE(window->buExit->pos(), QPoint(74, height - 39));
        // QRect::bottom is the last row inside the rectangle, hence the extra 1. At height 373
        // buExit covers 334 to 359, and 373 - 359 - 1 = 13.
        QCOMPARE(window->paButtons->height() - window->buExit->geometry().bottom() - 1, 13);
        QCOMPARE(window->buConnect->pos(), QPoint(74, 9));
        QCOMPARE(window->buInfo->pos(), QPoint(74, 48));
        // The statement log fills the middle under the role list, down to buExit.
        const QRect roles = window->paRoles->geometry();
        const int spacing = RoleMembershipPanel::Spacing;
        // The log starts one spacing under the role list and ends one spacing above buExit, so its
        // height is the distance between those two edges. The added 1 again turns bottom() into
        // the first free row.
        QCOMPARE(window->paLog->geometry(),
                 QRect(roles.left(), roles.bottom() + 1 + spacing, roles.width(),
                       window->buExit->y() - spacing - (roles.bottom() + 1 + spacing)));
        QCOMPARE(window->paLog->buSave->geometry().bottom() + 1, window->paLog->height());
        QCOMPARE(window->paLog->buRightsScript->geometry().bottom() + 1, window->paLog->height());
        // At every height the list shows its header and at least one line.
        const QTreeView* list = window->paLog->lvStatements;
        QVERIFY2(list->height() >= list->header()->height() + list->fontMetrics().height(),
                 qPrintable(QString::number(list->height())));
        QCOMPARE(window->Panel2->geometry(), QRect(2, height - 39, 297, 37));
        QCOMPARE(window->buSet->pos(), QPoint(27, 6));
        QCOMPARE(window->buClear->pos(), QPoint(131, 6));
        // SBox takes up the whole change in height. The fixed part is 2 + 135 above it and 39
        // below, 176 in all, so it is 197 high at 373 and 97 at the minimum of 273.
        QCOMPARE(window->SBox->geometry(), QRect(2, 137, 297, height - 176));
        QCOMPARE(window->Panel3->geometry(), QRect(2, 2, 297, 135));
        QCOMPARE(window->buCopyRights->pos(), QPoint(235, 6));
        // The shared window is released by its last user, so this row has to stay the last one in
        // the table.
        if (QTest::currentDataTag() == QByteArray("design"))
            window.reset();
    }

    // Checks the order twice, first in Qt's focus chain and then with real Tab presses, which also
    // skip what cannot take focus.
    void keyboardOrder() {
        const QStringList order{"SBox",   "buClear",      "buSet",          "buCopyRights",
                                "cbUser", "edFilter",     "cbGrantedOnly",  "buConnect",
                                "buInfo", "lvStatements", "buCommit",       "buRollback",
                                "buCopy", "buSave",       "buRightsScript", "buExit"};
        QStringList chain;
        QWidget* next = w.get();
        do {
            // The chain also runs through panels, labels and inner widgets, disabled ones
            // included, so only the names in the expected list are collected, each once.
            next = next->nextInFocusChain();
            if (order.contains(next->objectName()) && !chain.contains(next->objectName()))
                chain << next->objectName();
        } while (next != w.get());
        // The chain is a ring: start it at SBox.
        while (!chain.isEmpty() && chain.first() != QLatin1String("SBox"))
            chain.append(chain.takeFirst());
        QCOMPARE(chain, order);

        // With every control enabled, Tab walks the same way.
        for (QWidget* c : w->components())
            c->setEnabled(true);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->buClear->setFocus();
        QStringList walked{QApplication::focusWidget()->objectName()};
        // The walk starts at buClear, the second of 16 names, and 14 presses of Tab bring it to
        // buExit: 15 names, matching order.mid(1).
        for (int i = 0; i < order.size() - 2; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(walked, order.mid(1));
    }

    void formCreate_data() {
        QTest::addColumn<QSize>("exitSize");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("distance"); // from the top of buExit to the bottom of paButtons
        QTest::newRow("design 172 x 26: 74, 39") << QSize(172, 26) << 74 << 39;
        // The distance is one and a half button heights, with halves rounded to the even number:
        // 25 gives 37.5 and so 38, while 27 gives 40.5 and so 40, not 41.
        QTest::newRow("height 25: 37.5 -> 38") << QSize(172, 25) << 74 << 38;
        QTest::newRow("height 27: 40.5 -> 40") << QSize(172, 27) << 74 << 40;
        // The left edge is half of what the column of 321 leaves, rounded down: (321 - 171) / 2 =
        // 75, and 172 gives 74.5 and so 74.
        QTest::newRow("width 171: 75") << QSize(171, 26) << 75 << 39;
        QTest::newRow("width 173: 74") << QSize(173, 26) << 74 << 39;
    }
    void formCreate() {
        QFETCH(QSize, exitSize);
        QFETCH(int, left);
        QFETCH(int, distance);
        w->buExit->resize(exitSize);
        // Moves the buttons away from where construction put them, so the positions below can only
        // come from this call of FormCreate.
        w->buExit->move(9, 254);
        w->buInfo->move(9, 48);
        w->buConnect->move(9, 9);
        QVERIFY(!w->Timer->isActive());
        w->FormCreate(w.get());
        QCOMPARE(w->buExit->pos(), QPoint(left, 373 - distance));
        // FormCreate centres buInfo and buConnect sideways only; their heights of 48 and 9 stay as
        // set above. Only buExit is also placed from the bottom.
        QCOMPARE(w->buInfo->pos(), QPoint(left, 48));
        QCOMPARE(w->buConnect->pos(), QPoint(left, 9));
        QVERIFY(w->Timer->isActive());
        QCOMPARE(w->Timer->interval(), 300);
        QVERIFY(w->Timer->isSingleShot());
    }

    // Follows the start-up path: FormCreate starts the timer, the timer opens the connect dialog,
    // and the dialog's own timer then runs. The dialog is modal, so the checks are made from a
    // watcher that keeps ticking while it is open.
    void startTimerOpensConnectDialogOnce() {
        ConnectDialogScope scope(*w);
        TfoConnect& dialog = scope.dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Подключение"));
        QCOMPARE(dialog.Timer->interval(), 1000);
        QVERIFY(!dialog.Timer->isActive());

        QList<bool> connectTimerActive;
        QElapsedTimer sinceFormCreate;
        qint64 openedAfter = -1;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&] {
            // Ticks before the dialog opens or after it closes do nothing, so the list gets one
            // entry for each opening.
            if (!dialog.isVisible() || !dialog.isModal())
                return;
            if (openedAfter < 0)
                openedAfter = sinceFormCreate.elapsed();
            connectTimerActive << dialog.Timer->isActive();
            QVERIFY(!w->Timer->isActive());
            // Stopped before the dialog is closed, so it cannot fire later and act on a dialog
            // that is gone from the screen.
            dialog.Timer->stop();
            dialog.reject();
        });
        watcher.start(10);

        w->show();
        sinceFormCreate.start();
        w->FormCreate(w.get()); // starts the timer as at start-up
        QTRY_COMPARE(connectTimerActive, QList<bool>{true});
        QVERIFY2(openedAfter >= 300, qPrintable(QString::number(openedAfter)));
        // Once only: the start-up timer has fired, not to fire again, and the dialog's own timer
        // was stopped with it.
        QTRY_VERIFY(!dialog.isVisible() && !w->Timer->isActive() && !dialog.Timer->isActive());
        QCoreApplication::processEvents();
        QCOMPARE(connectTimerActive, QList<bool>{true});

        // Opened by the button, the dialog's own timer stays off.
        QTest::mouseClick(w->buConnect, Qt::LeftButton);
        // The click returns once the watcher has closed the dialog, so the second entry is already
        // there without polling. Its false shows that the dialog's timer runs only after the
        // automatic opening.
        QCOMPARE(connectTimerActive, (QList<bool>{true, false}));
    }

    void exitClosesTheWindow() {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTest::mouseClick(w->buExit, Qt::LeftButton);
        QVERIFY(!w->isVisible());
        // With this attribute, closing the last such window lets Qt end the application.
        QVERIFY(w->testAttribute(Qt::WA_QuitOnClose));
    }

    // A focused push button takes Enter (and Space) as a click.
    void focusedButtonTakesEnter_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void focusedButtonTakesEnter() {
        QFETCH(int, key);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        for (QPushButton* button : {w->buConnect, w->buInfo, w->buExit, w->buSet, w->buClear}) {
            // buSet and buClear start disabled and could not take the focus.
            button->setEnabled(true);
            // The handlers would close the window or open dialogs; only the click counts here.
            QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
            // Must come after the disconnect, which drops every receiver of the signal and would
            // silence the spy as well.
            QSignalSpy clicks(button, &QPushButton::clicked);
            button->setFocus();
            QTest::keyClick(button, Qt::Key(key));
            QVERIFY2(clicks.size() == 1, qPrintable(button->objectName()));
        }
    }

    // With no connection the reading throws, which shows that the message window is taken down on
    // the error path too.
    void readPrivilegesClosesItsWindowOnFailure() {
        QVERIFY(!w->session().dbMain().connected());
        // Has to exist before the call, because the message window appears and disappears inside
        // it.
        PaintCounter counter;
        QVERIFY_THROWS_EXCEPTION(Error, w->ReadPrivileges(QStringLiteral("JOHN")));
        // Painted at once, inside the call, with its text; gone when the call has failed.
        QVERIFY(counter.paintedTexts("Msg").contains(QStringLiteral("Чтение прав доступа...")));
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<TfoMessage*>(top));
        // The global pointer must be cleared together with the window, or later code would use a
        // destroyed one.
        QCOMPARE(foMessage, nullptr);
    }

    // The rows' host: the user text is the one the rows were read for (an edit of the user
    // list is not, until it is read), the cursor comes from the window, the statement goes to
    // the session's statement component.
    void rowHost() {
        editor::RowHost& host = w->session().host();
        QCOMPARE(host.userText(), QString());
        // The spaces around the name are deliberate input: the host must hand back the text
        // unchanged, neither trimmed nor in capitals.
        w->cbUser->setEditText(QStringLiteral("  John "));
        QCOMPARE(host.userText(), QString());
        QVERIFY_THROWS_EXCEPTION(Error, w->ReadPrivileges(w->cbUser->currentText()));
        QCOMPARE(host.userText(), QStringLiteral("  John ")); // also when the reading failed
        // A failed reading sets the host's user text but leaves no read text, so the two must not
        // be taken for one another.
        QCOMPARE(w->session().readText(), std::nullopt);
        host.setBusyCursor(true);
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Qt keeps override cursors for the whole application on a stack, so each true needs its
        // false; a null cursor afterwards shows that nothing was left behind.
        host.setBusyCursor(false);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        // A statement on the inactive working transaction is refused by the statement component.
        QVERIFY_THROWS_EXCEPTION(Error,
                                 host.execStatement(QStringLiteral("grant select on T to X")));
    }
};

// Supplies the main function, and with it the interface language that the captions expected above
// depend on.
KESTREL_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
