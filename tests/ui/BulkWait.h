#pragma once

#include "ui/TfoMain.h"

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

} // namespace kestrel::test
