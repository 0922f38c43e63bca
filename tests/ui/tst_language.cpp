// The interface in English: the program's application object made for English (as
// `--language en` or an English locale makes it), every window's texts read back from the real
// widgets, and Qt's own texts (buttons of the message boxes) in the interface's language.
// The Russian interface is what every other window test sees (KESTREL_TEST_MAIN makes it).
#include "BoxCatcher.h"
#include "editor/BoxDetail.h"
#include "editor/ObjectKind.h"
#include "session/Session.h"
#include "ui/ColumnChooser.h"
#include "ui/InterfaceLanguage.h"
#include "ui/KestrelApplication.h"
#include "ui/MessageDlg.h"
#include "ui/TfoAbout.h"
#include "ui/TfoConnect.h"
#include "ui/TfoCopyRights.h"
#include "ui/TfoMain.h"
#include "ui/TfoObjectGrantees.h"
#include "ui/rows/RowScrollBox.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>

using namespace kestrel;
using kestrel::test::BoxCatcher;

namespace {

// Every text a window shows or tells the accessibility layer: titles, captions, hints,
// placeholders, accessible names, list headers and entries, of the window and every child.
QStringList textsOf(QWidget* window) {
    QStringList texts;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        texts << w->windowTitle() << w->toolTip() << w->accessibleName()
              << w->accessibleDescription() << w->statusTip() << w->whatsThis();
        if (auto* label = qobject_cast<QLabel*>(w))
            texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts << button->text();
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            texts << edit->placeholderText();
        if (auto* group = qobject_cast<QGroupBox*>(w))
            texts << group->title();
        if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model())
            for (int c = 0; c < view->model()->columnCount(); ++c)
                texts << view->model()->headerData(c, Qt::Horizontal).toString();
        for (QAction* action : w->actions())
            texts << action->text() << action->toolTip();
    }
    texts.removeAll(QString());
    return texts;
}

QStringList russianIn(const QStringList& texts) {
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    QStringList found;
    for (const QString& text : texts)
        if (text.contains(cyrillic))
            found << text;
    return found;
}

} // namespace

class TestLanguage : public QObject {
    Q_OBJECT

private slots:
    void englishIsInUse() {
        auto* app = qobject_cast<ui::KestrelApplication*>(QCoreApplication::instance());
        QCOMPARE(app->language().code(), QStringLiteral("en"));
        QVERIFY(!app->language().qtTranslated()); // Qt speaks English by itself
    }

    // No window shows a Russian text, and the texts are the English ones.
    void windowsInEnglish() {
        session::Session session;
        ui::TfoMain main(session);
        ui::TfoConnect connect(main);
        ui::TfoAbout about(nullptr, &main);
        ui::ColumnChooser chooser(QStringLiteral("Update: ORDERS"),
                                  {QStringLiteral("ID"), QStringLiteral("QTY")}, {}, nullptr);
        ui::TfoCopyRights copy(nullptr, QStringLiteral("JOHN"), {QStringLiteral("MARY")},
                               [](QObject*, const QString&, ui::TfoCopyRights::Planned done) {
                                   session::Outcome<QStringList> planned;
                                   planned.value = QStringList{QStringLiteral("grant")};
                                   done(planned);
                               });
        session.rows().add(editor::ObjectKind::TableOrView, QStringLiteral("ORDERS"), 272);
        session::ObjectGranteesEditor grantees(session, 0);
        ui::TfoObjectGrantees objectGrantees(&main, grantees);
        for (QWidget* window : std::initializer_list<QWidget*>{&main, &connect, &about, &chooser,
                                                               &copy, &objectGrantees}) {
            const QStringList texts = textsOf(window);
            QVERIFY2(texts.size() > 2, qPrintable(window->objectName()));
            QVERIFY2(russianIn(texts).isEmpty(),
                     qPrintable(window->objectName() + QStringLiteral(": ") +
                                russianIn(texts).join(QStringLiteral(" | "))));
        }
        QCOMPARE(main.SBox->accessibleName(), QStringLiteral("Database objects"));
        QCOMPARE(objectGrantees.SBox->accessibleName(), QStringLiteral("Grantees"));
        QVERIFY(textsOf(&about).contains(QStringLiteral("About")));
        QVERIFY(textsOf(&copy).contains(QStringLiteral("Send")));
    }

    // What the rows say of a box, and the message boxes' titles and buttons.
    void hintsAndMessages() {
        editor::BoxDetail detail;
        detail.grantors = QStringList{QStringLiteral("SYSDBA")};
        detail.grantOption = true;
        QCOMPARE(editor::boxDetailHint(editor::ObjectKind::Sequence, editor::Box::X, &detail, true),
                 QStringLiteral("Usage (sequence)\nGranted by: SYSDBA\nwith grant option"));
        detail = {};
        detail.sources = {
            editor::RightSource{QStringLiteral("CLERK"), {}, false, QStringLiteral("CLERK")}};
        QCOMPARE(
            editor::boxDetailHint(editor::ObjectKind::TableOrView, editor::Box::S, &detail, false),
            QStringLiteral("Select\nThrough the role CLERK (in effect when connected with "
                           "this role)"));
        QCOMPARE(editor::kindDescription(editor::ObjectKind::TableOrView),
                 QStringLiteral("table or view"));

        BoxCatcher catcher;
        ui::warningBox(QStringLiteral("text"));
        ui::errorBox(QStringLiteral("text"));
        QCOMPARE(catcher.boxes().size(), 2);
        QCOMPARE(catcher.boxes()[0].title, QStringLiteral("Warning"));
        QCOMPARE(catcher.boxes()[1].title, QStringLiteral("Error"));
    }

    // Qt's own texts follow the interface: Russian while the Russian translation of Qt is
    // installed (as the Russian interface installs it), English without; a language with no
    // translation of Kestrel's falls back to Russian.
    void qtsOwnTexts() {
        QMessageBox english(QMessageBox::Question, QString(), QString(),
                            QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(english.button(QMessageBox::Yes)->text(), QStringLiteral("&Yes"));
        {
            ui::InterfaceLanguage russian(*QCoreApplication::instance(), QStringLiteral("ru"));
            QCOMPARE(russian.code(), QStringLiteral("ru"));
            QVERIFY2(russian.qtTranslated(),
                     qPrintable(QStringLiteral("no qtbase_ru.qm in ") +
                                ui::InterfaceLanguage::qtTranslationsFolder()));
            QMessageBox box(QMessageBox::Question, QString(), QString(),
                            QMessageBox::Yes | QMessageBox::No);
            QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Да"));
            QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("&Нет"));
        }
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));
        const ui::InterfaceLanguage none(*QCoreApplication::instance(), QStringLiteral("de"));
        QCOMPARE(none.code(), QStringLiteral("ru"));
    }
};

int main(int argc, char** argv) {
    ui::KestrelApplication app(argc, argv, QStringLiteral("en"));
    TestLanguage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_language.moc"
