/*
 * Queues a callback for the application's event loop from whatever thread calls it; the receiver
 * is tested on the application's thread, just before the callback would run.
 */
#include "session/Operation.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace kestrel::session {

void deliverTo(QPointer<QObject> receiver, std::function<void()> deliver) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    QMetaObject::invokeMethod(
        application,
        [receiver = std::move(receiver), deliver = std::move(deliver)] {
            if (receiver)
                deliver();
        },
        Qt::QueuedConnection);
}

} // namespace kestrel::session
