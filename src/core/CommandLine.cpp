#include "core/CommandLine.h"
#include "core/Language.h"
#include "core/Version.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

namespace kestrel {

namespace {

struct QtOption {
    QStringList names;
    const char* valueName; // null: a switch
    const char* description;
};

// The options that Qt's application objects take from the command line.
const QList<QtOption>& qtOptions() {
    static const QList<QtOption> options = {
        {{QStringLiteral("platform")},
         "name[:options]",
         "Qt: the platform plugin (xcb, wayland, offscreen ...)."},
        {{QStringLiteral("platformpluginpath")}, "path", "Qt: the folder of the platform plugins."},
        {{QStringLiteral("platformtheme")}, "theme", "Qt: the platform theme."},
        {{QStringLiteral("plugin")}, "plugin", "Qt: an additional plugin; may be repeated."},
        {{QStringLiteral("style")}, "style", "Qt: the widget style (Fusion, Windows ...)."},
        {{QStringLiteral("stylesheet")}, "file", "Qt: a style sheet for the widgets."},
        {{QStringLiteral("qwindowgeometry"), QStringLiteral("geometry")},
         "geometry",
         "Qt: the main window's geometry, as in 630x400+50+50."},
        {{QStringLiteral("qwindowicon"), QStringLiteral("icon")}, "icon", "Qt: the windows' icon."},
        {{QStringLiteral("qwindowtitle"), QStringLiteral("title")},
         "title",
         "Qt: the first window's title."},
        {{QStringLiteral("display")}, "display", "Qt on X11: the X display to use."},
        {{QStringLiteral("name")}, "name", "Qt on X11: the instance name of the windows."},
        {{QStringLiteral("session")},
         "session",
         "Qt: restores an earlier session (for the session manager)."},
        {{QStringLiteral("reverse")}, nullptr, "Qt: right-to-left layout (a debugging aid)."},
        {{QStringLiteral("widgetcount")},
         nullptr,
         "Qt: counts the widgets left at the end (a debugging aid)."},
    };
    return options;
}

CommandLineRequest failure(const QString& program, const QString& what) {
    return {false,
            2,
            QString(),
            QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(program, what),
            {},
            QString()};
}

} // namespace

CommandLineRequest readCommandLine(const QStringList& arguments) {
    const QString program =
        arguments.isEmpty() ? QStringLiteral("kestrel") : QFileInfo(arguments.first()).fileName();
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Kestrel edits the SQL privileges that the users of a Firebird server\n"
                       "hold on the tables, views and procedures of one database.\n\n"
                       "  kestrel --extract DATABASE > rights.sql\n"
                       "  kestrel --diff DATABASE_A DATABASE_B\n\n"
                       "--extract and --diff need no display; they log in as ISC_USER with\n"
                       "ISC_PASSWORD, or with the password kept in kestrel.ini."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and ends."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the program's version and ends."));
    const QCommandLineOption extract(
        QStringLiteral("extract"),
        QStringLiteral("Writes the rights held in DATABASE (roles, memberships, object and DDL "
                       "privileges) as an SQL script on standard output, and ends."));
    const QCommandLineOption diff(
        QStringLiteral("diff"),
        QStringLiteral("Compares the rights of DATABASE_A and DATABASE_B and writes the "
                       "statements that make B's rights A's; exit status 0 when they are equal "
                       "(nothing written), 1 when they differ, 2 on an error."));
    const QCommandLineOption grantee(
        QStringLiteral("grantee"),
        QStringLiteral("With --extract or --diff: only the rights of that grantee (its exact "
                       "stored name)."),
        QStringLiteral("name"));
    const QCommandLineOption language(
        QStringLiteral("language"),
        QStringLiteral("The interface's language: %1 (without the option: English for an "
                       "English locale, Russian otherwise, from LC_ALL, LC_MESSAGES or LANG).")
            .arg(interfaceLanguages().join(QStringLiteral(", "))),
        QStringLiteral("code"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(extract);
    parser.addOption(diff);
    parser.addOption(grantee);
    parser.addOption(language);
    for (const QtOption& o : qtOptions())
        parser.addOption(QCommandLineOption(o.names, QString::fromLatin1(o.description),
                                            QString::fromLatin1(o.valueName)));

    if (!parser.parse(arguments))
        return failure(program, parser.errorText());
    // The parser takes "--" as the end of the options; Kestrel takes no arguments after it.
    if (arguments.mid(1).contains(QStringLiteral("--")))
        return failure(program, QStringLiteral("Unexpected argument '--'."));
    if (parser.isSet(help)) {
        // The first line names the program as Qt sees it; it is named here as it was called.
        QString text = parser.helpText();
        text = QStringLiteral("Usage: %1 [options]").arg(program) + text.mid(text.indexOf(u'\n'));
        return {false, 0, text, QString(), {}, QString()};
    }
    if (parser.isSet(version))
        return {false,     0,  QStringLiteral("Kestrel %1\n").arg(QLatin1String(FileVersion)),
                QString(), {}, QString()};
    const QString chosenLanguage = parser.value(language);
    if (parser.isSet(language) && !interfaceLanguages().contains(chosenLanguage))
        return failure(program,
                       QStringLiteral("Unknown language '%1' (known: %2).")
                           .arg(chosenLanguage, interfaceLanguages().join(QStringLiteral(", "))));
    const QStringList databases = parser.positionalArguments();
    if (parser.isSet(extract) && parser.isSet(diff))
        return failure(program, QStringLiteral("--extract and --diff cannot go together."));
    if (parser.isSet(extract) || parser.isSet(diff)) {
        const bool extracting = parser.isSet(extract);
        if (databases.size() != (extracting ? 1 : 2))
            return failure(program, extracting ? QStringLiteral("--extract takes one database.")
                                               : QStringLiteral("--diff takes two databases."));
        // An empty name (say, an unset shell variable) would stand for every grantee.
        if (parser.isSet(grantee) && parser.value(grantee).isEmpty())
            return failure(program,
                           QStringLiteral("--grantee takes a grantee's name, not an empty text."));
        CommandLineRequest request{false, 0, QString(), QString(), {}, QString()};
        request.rights.action =
            extracting ? RightsRequest::Action::Extract : RightsRequest::Action::Diff;
        request.rights.databases = databases;
        request.rights.grantee = parser.value(grantee);
        return request;
    }
    if (parser.isSet(grantee))
        return failure(program, QStringLiteral("--grantee goes with --extract or --diff."));
    if (!databases.isEmpty())
        return failure(
            program,
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    CommandLineRequest request;
    request.language = chosenLanguage;
    return request;
}

namespace {

QtMessageHandler previousHandler = nullptr;
QByteArray startingProgram;

void startupMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (previousHandler)
            previousHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", startingProgram.constData(),
                 message.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

StartupFailureGuard::StartupFailureGuard(const char* program) {
    startingProgram =
        QFileInfo(QString::fromLocal8Bit(program ? program : "kestrel")).fileName().toLocal8Bit();
    previousHandler = qInstallMessageHandler(startupMessage);
}

StartupFailureGuard::~StartupFailureGuard() {
    qInstallMessageHandler(previousHandler);
}

std::optional<int> handleCommandLine(int argc, char** argv, const RightsRunner& runRights,
                                     QString& language) {
    if (argc <= 1)
        return std::nullopt;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLineRequest request = readCommandLine(arguments);
    if (request.run) {
        if (!request.language.isEmpty())
            language = request.language;
        return std::nullopt;
    }
    if (request.rights.action != RightsRequest::Action::None)
        return runRights(request.rights, QFileInfo(arguments.first()).fileName());
    std::fputs(request.output.toLocal8Bit().constData(), stdout);
    std::fputs(request.error.toLocal8Bit().constData(), stderr);
    std::fflush(stdout);
    return request.exitCode;
}

} // namespace kestrel
