#pragma once

#include "ui/TfoConnect.h"
#include "ui/TfoMain.h"
#include "ui/WorkDialog.h"

#include <QAbstractButton>
#include <QTest>

namespace kestrel::test {

// Clicks `button` (Set or Clear) and waits, with the event loop turning, until the action it
// started has ended, its rows read again and its failure shown; true once it has (also when
// the click started none).
inline bool clickAndFinish(ui::TfoMain& window, QAbstractButton* button, int timeout = 60000) {
    QTest::mouseClick(button, Qt::LeftButton);
    return QTest::qWaitFor([&] { return !window.bulkRunning(); }, timeout);
}

// Waits, with the event loop turning, until the window has nothing left to do (busy(): its
// operation out has ended, the keys typed meanwhile are handled); true once it has.
inline bool finishWork(ui::TfoMain& window, int timeout = 60000) {
    return QTest::qWaitFor([&] { return !window.busy(); }, timeout);
}

// Presses the connect dialog's OK (buOKClick) and waits, with the event loop turning, until the
// connection attempt it started has ended and the window has nothing left to do (the boxes it
// showed answered by a BoxCatcher); true once it has.
inline bool connectAndFinish(ui::TfoConnect& dialog, ui::TfoMain& window, int timeout = 60000) {
    dialog.buOKClick(dialog.buOK);
    return QTest::qWaitFor([&] { return !dialog.connecting() && !window.busy(); }, timeout);
}

// The same for a dialog's operation (WorkDialog::working).
inline bool finishWork(const ui::WorkDialog& dialog, int timeout = 60000) {
    return QTest::qWaitFor([&] { return !dialog.working(); }, timeout);
}

} // namespace kestrel::test
