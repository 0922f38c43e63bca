/*
 * Builds the about dialog from labels and a button placed at fixed pixel positions, without a
 * layout, so they stay put when the dialog is resized. The constructor sets everything up in
 * order: the version before the date, which is placed to its right, then the links and the button,
 * then the position on the screen, and last the real date of the program file. The two links are
 * plain labels, and an event filter turns a press and release on them into a click that opens the
 * address.
 */
#include "ui/TfoAbout.h"

#include "core/FileDate.h"
#include "core/ProductInfo.h"
#include "core/Version.h"
#include "ui/FontColor.h"
#include "ui/Glyph.h"
#include "ui/MainFont.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>

namespace kestrel::ui {

namespace {

// resize() takes the size without the window frame, hence the subtraction; centre() works with the
// outer size instead.
constexpr int ClientWidth = TfoAbout::DesignOuterWidth - TfoAbout::FrameWidth;
constexpr int ClientHeight = TfoAbout::DesignOuterHeight - TfoAbout::FrameHeight;
constexpr int DesignDateLeft = 196;
constexpr int DateGap = 4; // at least this much room between laVersion and laDate

QFont titleFont() {
    QFont font(QStringLiteral("Arial"));
    // Arial's metric-compatible stand-ins first, so the name fits its design box.
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arimo"), QStringLiteral("Nimbus Sans"),
                      QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(),
                      QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    // In pixels, not points, so that the name fits its pixel box whatever the screen's resolution.
    font.setPixelSize(48);
    font.setBold(true);
    return font;
}

QFont linkFont() {
    QFont font = designFont(13);
    font.setUnderline(true);
    return font;
}

// The left of a window `width` wide centred over `owner` (its left and width), or on a screen;
// a negative result becomes 0.
int centredLeft(int ownerLeft, int ownerWidth, int width) {
    // Serves for the top as well, with heights. A window 400 wide over an owner at 100 and 800
    // wide goes to 300; over an owner at 0 and 300 wide the result would be -50, so it becomes 0.
    const int left = ownerLeft + (ownerWidth - width) / 2;
    return left < 0 ? 0 : left;
}

} // namespace

TfoAbout::TfoAbout(QWidget* parent, const QWidget* mainWindow)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("foAbout"));
    setWindowTitle(tr("О программе"));
    setFont(designFont());
    setAttribute(Qt::WA_QuitOnClose, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    setPalette(pal);
    resize(ClientWidth, ClientHeight);

    Label1 = addLabel("Label1", QStringLiteral("Kestrel"), titleFont());
    // The design box, widened about its centre line where the font needs more room. The
    // height stays: a stand-in font's taller line spacing is empty above and below the name.
    const int titleWidth = qMax(176, Label1->sizeHint().width());
    // The design box spans 107 to 283, centred on 195. A name 200 wide gives 107 - 12 = 95 and
    // spans 95 to 295, still centred on 195.
    Label1->setGeometry(107 + (176 - titleWidth) / 2, 8, titleWidth, 56);
    Label1->setAlignment(Qt::AlignCenter);
    setFontColor(Label1, Qt::blue);

    const QString version = QString::fromLatin1(FileVersion).section(QLatin1Char('.'), 0, 1);
    laVersion = addLabel("laVersion", tr("Версия ") + version, font());
    laVersion->move(134, 72);

    // This text stays when FormCreate() gets no date for the program file.
    laDate = addLabel("laDate", QStringLiteral("(10.02.2000)"), font());
    placeDate();

    laHTTP = addLabel("laHTTP", QString::fromLatin1(WebAddress), linkFont());
    laMail = addLabel("laMail", QString::fromLatin1(MailAddress), linkFont());
    const std::pair<QLabel*, int> links[] = {{laHTTP, 96}, {laMail, 124}};
    for (const auto& [link, top] : links) {
        setFontColor(link, Qt::blue);
        link->setCursor(Qt::PointingHandCursor);
        // The height is at least 16 for an easier target. The size is settled before the move,
        // which centres by the label's width.
        link->resize(link->width(), qMax(16, link->height()));
        link->move((ClientWidth - link->width()) / 2, top);
        link->installEventFilter(this);
    }

    BitBtn1 = new QPushButton(
        glyphIcon(QStringLiteral(":/kestrel/ok.xpm"), QStringLiteral(":/kestrel/ok-disabled.xpm")),
        QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(157, 172, 75, 25);
    // Enter presses the default button and so closes the dialog.
    BitBtn1->setDefault(true);
    BitBtn1->setFocus();
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    centre(mainWindow);
    FormCreate(this);
}

QLabel* TfoAbout::addLabel(const char* name, const QString& text, const QFont& font) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->adjustSize();
    return label;
}

void TfoAbout::placeDate() {
    laDate->adjustSize();
    // The design position holds while the version is short. If laVersion is 70 wide it ends at 134
    // + 70 = 204, and the date moves from 196 to 208.
    laDate->move(qMax(DesignDateLeft, laVersion->x() + laVersion->width() + DateGap), 72);
}

void TfoAbout::centre(const QWidget* mainWindow) {
    // The first one found counts: the parent's window, the given main window, the active window,
    // the primary screen. With none of them the rectangle stays empty, both results are negative
    // and the dialog goes to 0, 0.
    QRect owner;
    if (parentWidget())
        owner = parentWidget()->window()->frameGeometry();
    else if (mainWindow)
        owner = mainWindow->frameGeometry();
    else if (QWidget* active = QApplication::activeWindow(); active && active != this)
        owner = active->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        owner = screen->geometry();
    // Uses the design's outer size, as the real frame is not known before the dialog is shown.
    move(centredLeft(owner.x(), owner.width(), DesignOuterWidth),
         centredLeft(owner.y(), owner.height(), DesignOuterHeight));
}

void TfoAbout::FormCreate(QObject*) {
    if (const auto caption =
            fileDateCaption(QCoreApplication::applicationFilePath(), QLocale::system())) {
        laDate->setText(*caption);
        // The new text may differ in width, so the label is measured and placed again.
        placeDate();
    }
}

void TfoAbout::laHTTPClick(QObject*) {
    // The label's text is itself the address opened, so changing what is shown changes where the
    // click leads.
    QDesktopServices::openUrl(QUrl(laHTTP->text()));
}

void TfoAbout::laMailClick(QObject*) {
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + laMail->text()));
}

bool TfoAbout::eventFilter(QObject* watched, QEvent* event) {
    if (watched != laHTTP && watched != laMail)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        // Remembers where the left button went down, as a click needs its press and release on the
        // same link.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            pressed_ = watched;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && pressed_ == watched) {
            // Cleared before the position is tested, so dragging off the link and releasing there
            // cancels the click.
            pressed_ = nullptr;
            auto* label = static_cast<QLabel*>(watched);
            if (label->rect().contains(mouse->position().toPoint())) {
                if (label == laHTTP)
                    laHTTPClick(label);
                else
                    laMailClick(label);
            }
        }
    }
    // The event is passed on even after a click was handled, so the label still gets its own mouse
    // handling.
    return QDialog::eventFilter(watched, event);
}

void TfoAbout::keyPressEvent(QKeyEvent* event) {
    // No cancel button: Esc closes nothing.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    // Other keys keep QDialog's handling, such as Enter for the default button.
    QDialog::keyPressEvent(event);
}

} // namespace kestrel::ui
