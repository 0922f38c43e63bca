#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace kestrel::ui {

// The About window "О программе": the product name, the version, the date of the program
// file, the web address and the contact address, and an OK button. Opened modally, one new
// window per opening:
//
//     TfoAbout about(nullptr);
//     about.exec();
//
// Geometry: outer size 397 x 231 at design (client area 389 x 204 inside the designed frame
// of 4 px at the sides and the bottom and 23 px at the top), resizable, with title bar,
// system menu, minimise, maximise and close boxes. OK and Enter accept; the close box
// rejects; Esc does nothing (there is no cancel button). Every control carries its name as
// objectName.
class TfoAbout : public QDialog {
    Q_OBJECT
public:
    static constexpr int DesignOuterWidth = 397;
    static constexpr int DesignOuterHeight = 231;
    static constexpr int FrameWidth = 8;   // designed frame: left + right
    static constexpr int FrameHeight = 27; // designed frame: title bar + top + bottom

    // Creates the window hidden, named "foAbout", every control at its design place, and
    // runs FormCreate. Positioned centred over `parent`'s window when one is given, else
    // over `mainWindow` when one is given, else over the application's active
    // window, else on the primary screen; a coordinate that would be negative becomes 0.
    // Never throws.
    explicit TfoAbout(QWidget* parent = nullptr, const QWidget* mainWindow = nullptr);

    // Sets laDate to the date caption of the program's own file (its local last-write date
    // in the system locale's short format); when the file is not found, laDate keeps
    // "(10.02.2000)".
    void FormCreate(QObject*);
    // Hands laHTTP's text to the desktop to open; the outcome is ignored.
    void laHTTPClick(QObject*);
    // Hands "mailto:" + laMail's text to the desktop to open; the outcome is ignored.
    void laMailClick(QObject*);

    QLabel* Label1;
    QLabel* laVersion;
    QLabel* laDate;
    QLabel* laHTTP;
    QLabel* laMail;
    QPushButton* BitBtn1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* addLabel(const char* name, const QString& text, const QFont& font);
    void placeDate();
    void centre(const QWidget* mainWindow);

    QObject* pressed_ = nullptr; // the link label the left button went down on
};

} // namespace kestrel::ui
