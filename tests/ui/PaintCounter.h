#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kestrel::test {

// Counts the paint events that reach each widget of a given object name, anywhere in the
// application, and the text a label showed when it was painted.
class PaintCounter : public QObject {
public:
    PaintCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintCounter() override { QCoreApplication::instance()->removeEventFilter(this); }

    int paints(const QString& objectName) const { return paints_.value(objectName); }
    QStringList paintedTexts(const QString& objectName) const { return texts_.value(objectName); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !watched->objectName().isEmpty()) {
            ++paints_[watched->objectName()];
            const QVariant text = watched->property("text");
            if (text.isValid())
                texts_[watched->objectName()] << text.toString();
        }
        return false;
    }

private:
    QHash<QString, int> paints_;
    QHash<QString, QStringList> texts_;
};

} // namespace kestrel::test
