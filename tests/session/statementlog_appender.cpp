// Appends lines to a statement log file through StatementLogFile, for the test of several
// copies appending at once: statementlog_appender PATH TAG COUNT writes COUNT events whose login
// field is TAG and whose outcome field is "done <n>", n = 1 ... COUNT; exit status 1 when a line
// could not be written.
#include "session/StatementLogFile.h"

#include <QString>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    kestrel::session::StatementLogFile file(QString::fromLocal8Bit(argv[1]));
    const QString tag = QString::fromLocal8Bit(argv[2]);
    const int count = QString::fromLatin1(argv[3]).toInt();
    // About 400 bytes a line, with a tab and a line break inside the statement.
    const QString name = QStringLiteral("\"Заказы\tс\nпереносом\" ").repeated(12);
    for (int n = 1; n <= count; ++n) {
        if (!file.append({QStringLiteral("2026-01-01T00:00:00.000+00:00"), QStringLiteral("db"),
                          tag, QStringLiteral("grant select on %1 to %2").arg(name, tag),
                          QStringLiteral("done %1").arg(n)})) {
            std::fprintf(stderr, "%s\n", qPrintable(file.error()));
            return 1;
        }
    }
    return 0;
}
