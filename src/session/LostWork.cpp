/*
 * Builds the texts for work that a rollback or a stopped database took away: a question, a report
 * for standard error, an explanation and a script. Each function makes its text from its arguments
 * alone and sends nothing, so the caller decides what is shown or run. The question and the report
 * share one heading, which carries the count of lost statements.
 */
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
    // With 18 statements lost, indexes 0 to 14 are listed and the line after them counts the other
    // 3; with exactly 15 that line is left out.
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
    // Splitting at CR LF or LF gives each line its own prefix, and blank lines are dropped:
    // "a\r\n\r\nb" becomes two prefixed lines.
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

QString serverStoppedText(const QString& failure, const QString& bugCheck) {
    const QString lineBreak = QStringLiteral("\r\n");
    QString text = QCoreApplication::translate(
        "LostWork",
        "Сервер остановил эту базу данных после внутренней ошибки. Соединение Kestrel с ней "
        "закрыто, всё неподтверждённое отменено сервером. Другие программы, подключённые к "
        "этой базе, держат её закрытой: пока они не отключатся, никто не может к ней "
        "подключиться. Затем подключитесь заново; отправлять эти изменения снова нельзя.");
    // Compared by its beginning and with case; for another check, or an empty one, the general
    // text is followed directly by the server's message.
    if (bugCheck.startsWith(QLatin1String("bad ACL")))
        text += lineBreak + lineBreak +
                QCoreApplication::translate(
                    "LostWork",
                    "Это известная ошибка сервера (Firebird, issue #7722): у таблицы или "
                    "представления права пакета оказались рядом с правом на столбец. Вместо "
                    "права на столбец дайте право на всю таблицу или дайте право процедуре, "
                    "которую вызывает пакет.");
    return text + lineBreak + lineBreak + failure;
}

QString lostWorkScript(const QStringList& lost) {
    // The translated text must stay on one line, since "--" comments out only the line it begins.
    QString text =
        QStringLiteral("-- ") +
        QCoreApplication::translate("LostWork", "Не подтверждены: сервер остановил базу данных.") +
        u'\n';
    // The terminator is added here, so the statements must come without one.
    for (const QString& statement : lost)
        text += statement + QStringLiteral(";\n");
    return text + QStringLiteral("commit;\n");
}

} // namespace kestrel::session
