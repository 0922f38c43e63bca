#include "session/LostWork.h"
#include <QCoreApplication>
#include <QRegularExpression>

namespace kestrel::session {

namespace {

QString lostHeading(const QStringList& lost) {
    return QCoreApplication::translate("LostWork",
                                       "Транзакция отменена, не сохранены операторы (%1):")
        .arg(lost.size());
}

} // namespace

QString lostWorkQuestion(const QString& failure, const QStringList& lost) {
    const QString lineBreak = QStringLiteral("\r\n");
    QString text = failure + lineBreak + lineBreak + lostHeading(lost) + lineBreak;
    for (int i = 0; i < lost.size() && i < LostWorkListed; ++i)
        text += QStringLiteral("    ") + lost[i] + lineBreak;
    if (lost.size() > LostWorkListed)
        text += QCoreApplication::translate("LostWork", "    ... и ещё %1")
                    .arg(lost.size() - LostWorkListed) +
                lineBreak;
    return text + lineBreak +
           QCoreApplication::translate("LostWork", "Отправить их снова в новой транзакции?");
}

QString lostWorkReport(const QString& prefix, const QString& failure, const QStringList& lost) {
    QString text;
    for (const QString& line :
         failure.split(QRegularExpression(QStringLiteral("\\r?\\n")), Qt::SkipEmptyParts))
        text += prefix + line + u'\n';
    if (lost.isEmpty())
        return text;
    text += prefix + lostHeading(lost) + u'\n';
    for (const QString& statement : lost)
        text += QStringLiteral("    ") + statement + QStringLiteral(";\n");
    return text;
}

} // namespace kestrel::session
