#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class QPushButton;

namespace kestrel::ui {

// What is shown when the server stopped the working database after an internal consistency
// check (Error::Kind::ServerStopped): laText says so in plain words (session::serverStoppedText),
// meLost lists the statements it lost, buSave ("Сохранить как сценарий...") writes them as a
// script (session::lostWorkScript) to the path `choosePath` gives (a file dialog unless given;
// empty: nothing written), buClose closes it. It offers no way to send them again. Not modal;
// deletes itself when closed.
class TfoServerStopped : public QDialog {
    Q_OBJECT

public:
    TfoServerStopped(const QString& text, const QStringList& lost,
                     std::function<QString()> choosePath, QWidget* parent);

private:
    void buSaveClick();

    QStringList lost_;
    std::function<QString()> choosePath_;
    QPushButton* buSave = nullptr;
};

} // namespace kestrel::ui
