/*
 * Exercises the small "please wait" window and the scoped object that shows it for the length of a
 * block. Both work through the global pointer foMessage: a Global message puts its window there, a
 * Local one keeps its own window and leaves the pointer alone. The tests run without an event loop
 * of their own, so showing, painting and deletion must all happen inside the calls themselves. A
 * cleanup after each test closes whatever foMessage still holds and checks for leaked windows.
 */
#include "KestrelTestMain.h"
#include "PaintCounter.h"
#include "ui/BusyMessage.h"
#include "ui/Panel.h"
#include "ui/TfoMessage.h"

#include <QPointer>
#include <QScreen>
#include <QTest>
#include <stdexcept>

using namespace kestrel::ui;
using kestrel::test::PaintCounter;

class TestBusyMessage : public QObject {
    Q_OBJECT

    static int messageWindows() {
        int n = 0;
        // The cast gives null for other widgets, so each comparison adds 0 or 1. Hidden windows
        // are top-level widgets too and are counted as well.
        for (QWidget* top : QApplication::topLevelWidgets())
            n += qobject_cast<TfoMessage*>(top) != nullptr;
        return n;
    }

private slots:
    void cleanup() {
        // A test may end with foMessage still set. Only that window is closed here, so a Local one
        // that outlived its block makes the count below fail.
        CloseMessage();
        QCOMPARE(messageWindows(), 0);
    }

    void window() {
        TfoMessage m;
        QVERIFY(m.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(m.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(m.size(), QSize(316, 38));
        QCOMPARE(m.Panel1->geometry(), QRect(0, 0, 316, 38));
        QCOMPARE(m.Panel1->color(), QColor(0x97, 0xB1, 0x92));
        QCOMPARE(m.Panel1->innerBevel(), Panel::Bevel::Lowered);
        QCOMPARE(m.Panel1->bevelWidth(), 2);
        QCOMPARE(m.Msg->pos(), QPoint(12, 12));
        QCOMPARE(m.Msg->text(), QStringLiteral("Инициализация..."));
        QCOMPARE(m.Msg->size(), m.Msg->sizeHint());
        QVERIFY(!m.isVisible());
        m.showNow();
        QVERIFY(m.isVisible());
        // Centred on the 800 x 800 offscreen screen.
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 800, 800));
        // Half of the space left over on each axis: (800 - 316) / 2 = 242 and (800 - 38) / 2 =
        // 381.
        QCOMPARE(m.pos(), QPoint(242, 381));
    }

    void closeMessageWithNone() {
        QCOMPARE(foMessage, nullptr);
        CloseMessage();
        QCOMPARE(foMessage, nullptr);
    }

    void closeMessageTwice() {
        foMessage = new TfoMessage;
        foMessage->showNow();
        // QPointer turns null when its object is destroyed, so the check right after the call
        // proves immediate deletion; a deferred one would still be pending.
        QPointer<TfoMessage> window = foMessage;
        CloseMessage();
        QVERIFY(window.isNull());
        QCOMPARE(foMessage, nullptr);
        CloseMessage();
        QCOMPARE(foMessage, nullptr);
        QCOMPARE(messageWindows(), 0);
    }

    void globalMessagePaintsAtOnce() {
        // Must exist before the window does, or its first paint would go uncounted.
        PaintCounter counter;
        QPointer<TfoMessage> window;
        {
            BusyMessage busy(BusyMessage::Global);
            window = foMessage;
            QVERIFY(window);
            QCOMPARE(busy.window(), window.data());
            QVERIFY(window->isVisible());
            // No event loop has run: the window painted itself synchronously.
            QVERIFY(counter.paints("foMessage") > 0);
            QCOMPARE(counter.paintedTexts("Msg").value(0), QStringLiteral("Инициализация..."));

            // The baseline shows that setText repaints the label exactly once, before it returns.
            const int before = counter.paints("Msg");
            busy.setText(QStringLiteral("Соединение с рабочей базой..."));
            QCOMPARE(counter.paints("Msg"), before + 1);
            QCOMPARE(counter.paintedTexts("Msg").last(),
                     QStringLiteral("Соединение с рабочей базой..."));
            QCOMPARE(window->Msg->size(), window->Msg->sizeHint());
        }
        QVERIFY(window.isNull());
        QCOMPARE(foMessage, nullptr);
    }

    void globalMessageEndedEarly() {
        BusyMessage busy(BusyMessage::Global,
                         QStringLiteral("Соединение с базой пользователей..."));
        QCOMPARE(foMessage->Msg->text(), QStringLiteral("Соединение с базой пользователей..."));
        CloseMessage();
        QCOMPARE(busy.window(), nullptr);
        // The window is already gone, so this call has nothing to write to and must simply return.
        busy.setText(QStringLiteral("ignored"));
        // A later window in foMessage is not the busy object's to close.
        foMessage = new TfoMessage;
    }

    void globalMessageReplacesTheOldOne() {
        foMessage = new TfoMessage;
        QPointer<TfoMessage> old = foMessage;
        BusyMessage busy(BusyMessage::Global);
        QVERIFY(old.isNull());
        QCOMPARE(messageWindows(), 1);
    }

    void localMessageLeavesForMessageAlone() {
        foMessage = new TfoMessage;
        TfoMessage* global = foMessage;
        QPointer<TfoMessage> local;
        PaintCounter counter;
        try {
            BusyMessage busy(BusyMessage::Local, QStringLiteral("Чтение прав доступа..."));
            local = busy.window();
            QVERIFY(local && local != global);
            QVERIFY(local->isVisible());
            QCOMPARE(counter.paintedTexts("Msg").last(), QStringLiteral("Чтение прав доступа..."));
            // Leaves the block by an exception, so only stack unwinding can remove the local
            // window.
            throw std::runtime_error("reading failed");
        } catch (const std::runtime_error&) {
        }
        QVERIFY(local.isNull());
        QCOMPARE(foMessage, global);
        QCOMPARE(messageWindows(), 1);
    }
};

KESTREL_TEST_MAIN(TestBusyMessage)
#include "tst_busymessage.moc"
