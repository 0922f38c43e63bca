/*
 * Builds the question shown after a failed commit, with a list of the lost statements that is cut
 * at a fixed length.
 */
#include "session/LostWork.h"
#include <QCoreApplication>

namespace kestrel::session {

QString lostWorkQuestion(const QString& failure, const QStringList& lost) {
    const QString lineBreak = QStringLiteral("\r\n");
    QString text =
        failure + lineBreak + lineBreak +
        QCoreApplication::translate("LostWork", "Транзакция отменена, не сохранены операторы (%1):")
            .arg(lost.size()) +
        lineBreak;
    // With 20 statements lost, 15 are listed and the line after them counts the other 5; with
    // exactly 15 that line is not written.
    for (int i = 0; i < lost.size() && i < LostWorkListed; ++i)
        text += QStringLiteral("    ") + lost[i] + lineBreak;
    if (lost.size() > LostWorkListed)
        text += QCoreApplication::translate("LostWork", "    ... и ещё %1")
                    .arg(lost.size() - LostWorkListed) +
                lineBreak;
    return text + lineBreak +
           QCoreApplication::translate("LostWork", "Отправить их снова в новой транзакции?");
}

} // namespace kestrel::session
