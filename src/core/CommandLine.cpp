/*
 * Turns the raw argument list into one decision: go on to the window, print a text and end, or
 * hand a rights request to a runner. handleCommandLine converts the arguments and acts on the
 * CommandLineRequest that readCommandLine returns; readCommandLine itself prints nothing and ends
 * nothing, so its result can be examined on its own. An empty optional tells main to carry on, a
 * value is the exit status. StartupFailureGuard serves the next step, the making of the
 * application object, and shares two file-level variables with its message handler.
 */
#include "core/CommandLine.h"
#include "core/Language.h"
#include "core/Version.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

namespace kestrel {

namespace {

// One row of the table below, from which readCommandLine builds a parser option.
struct QtOption {
    QStringList names;
    const char* valueName; // null: a switch
    const char* description;
};

// The options that Qt's application objects take from the command line.
const QList<QtOption>& qtOptions() {
    // Built at the first call and kept for the life of the process, so the returned reference
    // stays valid.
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

// Exit code 2, no standard output, and a rights action left at None, which makes handleCommandLine
// print the error instead of calling the runner. Both texts go into one arg() call, so a "%1"
// typed by the user inside `what` is not replaced in turn.
CommandLineRequest failure(const QString& program, const QString& what) {
    return {false,
            2,
            QString(),
            QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(program, what),
            {},
            QString()};
}

} // namespace

// The checks run in a fixed order and the first that fails decides the message: syntax, then help
// and version, then the language, then how the options combine, then the number of databases.
CommandLineRequest readCommandLine(const QStringList& arguments) {
    const QString program =
        arguments.isEmpty() ? QStringLiteral("kestrel") : QFileInfo(arguments.first()).fileName();
    QCommandLineParser parser;
    // Without this mode "-platform" would be read as a bundle of one-letter options (p, l, a ...)
    // and refused.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Kestrel edits the SQL privileges that the users of a Firebird server\n"
                       "hold on the tables, views and procedures of one database.\n\n"
                       "  kestrel --extract DATABASE > rights.sql\n"
                       "  kestrel --diff DATABASE_A DATABASE_B\n"
                       "  kestrel --diff rights.sql DATABASE...\n"
                       "  kestrel --apply rights.sql DATABASE...\n\n"
                       "--extract, --diff and --apply need no display; they log in as ISC_USER\n"
                       "with ISC_PASSWORD, or with the password kept in kestrel.ini. A reference\n"
                       "whose name ends in .sql is a rights file (the statements --extract\n"
                       "writes, read, not run); any other is a database."));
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
        QStringLiteral("Compares the rights of a reference (a database or a rights file) with "
                       "those of each target database and writes the statements that make the "
                       "target's rights the reference's; exit status 0 when they are equal "
                       "(nothing written), 1 when they differ, 2 on an error."));
    const QCommandLineOption apply(
        QStringLiteral("apply"),
        QStringLiteral("Makes the rights of each target database the reference's, each in one "
                       "transaction (all or nothing), printing the statements as they go; exit "
                       "status 0 when done or nothing to do, 2 on an error (that database "
                       "unchanged)."));
    const QCommandLineOption dryRun(
        QStringLiteral("dry-run"),
        QStringLiteral("With --apply: only writes the plan, as --diff does, and changes nothing."));
    const QCommandLineOption output(
        QStringLiteral("output"),
        QStringLiteral("With --diff or --apply: writes each target's plan into a file of its own "
                       "in that folder (made when missing), and one line per target on standard "
                       "output."),
        QStringLiteral("dir"));
    const QCommandLineOption grantee(
        QStringLiteral("grantee"),
        QStringLiteral("With --extract, --diff or --apply: only the rights of that grantee (its "
                       "exact stored name)."),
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
    parser.addOption(apply);
    parser.addOption(dryRun);
    parser.addOption(output);
    parser.addOption(grantee);
    parser.addOption(language);
    // Registered so that the parser accepts them and takes their values: without it "xcb" in
    // "-platform xcb" would be counted as a database. A null valueName becomes an empty value
    // name, which makes the option a switch.
    for (const QtOption& o : qtOptions())
        parser.addOption(QCommandLineOption(o.names, QString::fromLatin1(o.description),
                                            QString::fromLatin1(o.valueName)));

    // parse() reports an error by its result, where process() would print and end the program
    // itself.
    if (!parser.parse(arguments))
        return failure(program, parser.errorText());
    // The parser takes "--" as the end of the options; Kestrel takes no arguments after it.
    if (arguments.mid(1).contains(QStringLiteral("--")))
        return failure(program, QStringLiteral("Unexpected argument '--'."));
    // Asked before the combination checks, so "--help --dry-run" shows the help with status 0; an
    // unknown option has already failed above.
    if (parser.isSet(help)) {
        // The first line names the program as Qt sees it; it is named here as it was called.
        QString text = parser.helpText();
        // Everything before the first line break is dropped and the break itself kept, so the new
        // usage line joins the rest of the text unchanged.
        text = QStringLiteral("Usage: %1 [options]").arg(program) + text.mid(text.indexOf(u'\n'));
        return {false, 0, text, QString(), {}, QString()};
    }
    if (parser.isSet(version))
        return {false,     0,  QStringLiteral("Kestrel %1\n").arg(QLatin1String(FileVersion)),
                QString(), {}, QString()};
    // Empty when the option is absent, which is why the check below asks isSet() first: an absent
    // option must not be looked up as a code.
    const QString chosenLanguage = parser.value(language);
    if (parser.isSet(language) && !interfaceLanguages().contains(chosenLanguage))
        return failure(program,
                       QStringLiteral("Unknown language '%1' (known: %2).")
                           .arg(chosenLanguage, interfaceLanguages().join(QStringLiteral(", "))));
    const QStringList databases = parser.positionalArguments();
    // Each switch counts as 0 or 1: "--extract --diff" gives 2 and is refused, no action at all
    // gives 0 and leads on to the window.
    const int actions =
        int(parser.isSet(extract)) + int(parser.isSet(diff)) + int(parser.isSet(apply));
    if (actions > 1)
        return failure(program,
                       parser.isSet(apply)
                           ? QStringLiteral("--extract, --diff and --apply cannot go together.")
                           : QStringLiteral("--extract and --diff cannot go together."));
    // This check and the next stand before the branch on the action, so they also catch the
    // options when no action was given.
    if (parser.isSet(dryRun) && !parser.isSet(apply))
        return failure(program, QStringLiteral("--dry-run goes with --apply."));
    if (parser.isSet(output) && !parser.isSet(diff) && !parser.isSet(apply))
        return failure(program, QStringLiteral("--output goes with --diff or --apply."));
    // Exactly one action is left here, so whatever is neither extract nor diff below must be
    // apply.
    if (actions == 1) {
        const bool extracting = parser.isSet(extract);
        // "--diff A" has one name and fails; "--diff A B C" passes, with A as the reference and B
        // and C as targets.
        if (extracting ? databases.size() != 1 : databases.size() < 2)
            return failure(program, extracting
                                        ? QStringLiteral("--extract takes one database.")
                                        : QStringLiteral("%1 takes a reference (a database or a "
                                                         "rights file) and one or more databases.")
                                              .arg(parser.isSet(diff) ? QStringLiteral("--diff")
                                                                      : QStringLiteral("--apply")));
        // An empty folder must be refused here, because outputFolder is also empty when --output
        // is absent and the two could not be told apart later.
        if (parser.isSet(output) && parser.value(output).isEmpty())
            return failure(program, QStringLiteral("--output needs a folder."));
        // An empty name (say, an unset shell variable) would stand for every grantee.
        if (parser.isSet(grantee) && parser.value(grantee).isEmpty())
            return failure(program,
                           QStringLiteral("--grantee takes a grantee's name, not an empty text."));
        // The exit code 0 is not used for a rights request: handleCommandLine returns the runner's
        // status.
        CommandLineRequest request{false, 0, QString(), QString(), {}, QString()};
        request.rights.action = extracting           ? RightsRequest::Action::Extract
                                : parser.isSet(diff) ? RightsRequest::Action::Diff
                                                     : RightsRequest::Action::Apply;
        // The order typed by the user is kept, since the first name is told from the others by its
        // place alone.
        request.rights.databases = databases;
        request.rights.grantee = parser.value(grantee);
        request.rights.dryRun = parser.isSet(dryRun);
        request.rights.outputFolder = parser.value(output);
        return request;
    }
    // Reached with no action set, so --grantee has nothing to limit.
    if (parser.isSet(grantee))
        return failure(program,
                       QStringLiteral("--grantee goes with --extract, --diff or --apply."));
    if (!databases.isEmpty())
        return failure(
            program,
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    // The defaults mean "run". Qt's options are not copied into the request: main passes the same
    // argc and argv to the application object.
    CommandLineRequest request;
    request.language = chosenLanguage;
    return request;
}

namespace {

// A Qt message handler is a plain function without user data, so the guard leaves here what
// startupMessage needs. One guard may live at a time: a nested one would store startupMessage as
// its own predecessor, and an ordinary message would then call it without end.
QtMessageHandler previousHandler = nullptr;
QByteArray startingProgram;

// Passes non-fatal messages to the earlier handler, or drops them when there is none. A fatal one
// must not return, because Qt aborts the process once the handler comes back.
void startupMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (previousHandler)
            previousHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", startingProgram.constData(),
                 message.toLocal8Bit().constData());
    // _Exit flushes no streams, so this has to come first.
    std::fflush(stderr);
    // Skips destructors and exit handlers, which would otherwise run while the application object
    // is only half made.
    std::_Exit(1);
}

} // namespace

StartupFailureGuard::StartupFailureGuard(const char* program) {
    // Set before the handler is installed, so that the first message already finds the name.
    // "/usr/bin/kestrel" becomes "kestrel".
    startingProgram =
        QFileInfo(QString::fromLocal8Bit(program ? program : "kestrel")).fileName().toLocal8Bit();
    previousHandler = qInstallMessageHandler(startupMessage);
}

StartupFailureGuard::~StartupFailureGuard() {
    // Puts back the handler found at construction, so messages after the guard's scope no longer
    // end the program this way.
    qInstallMessageHandler(previousHandler);
}

// `language` is written on the path that returns no value, and there only when a language was
// chosen.
std::optional<int> handleCommandLine(int argc, char** argv, const RightsRunner& runRights,
                                     QString& language) {
    if (argc <= 1)
        return std::nullopt;
    QStringList arguments;
    // Starts at 0, because readCommandLine expects the program's name as the first element.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLineRequest request = readCommandLine(arguments);
    if (request.run) {
        if (!request.language.isEmpty())
            language = request.language;
        return std::nullopt;
    }
    // Tested before the printing, as a rights request carries no output or error text. first() is
    // valid here: argc is at least 2.
    if (request.rights.action != RightsRequest::Action::None)
        return runRights(request.rights, QFileInfo(arguments.first()).fileName());
    // One of the two texts is empty, and writing it does nothing: help and version fill output, a
    // failure fills error.
    std::fputs(request.output.toLocal8Bit().constData(), stdout);
    std::fputs(request.error.toLocal8Bit().constData(), stderr);
    std::fflush(stdout);
    return request.exitCode;
}

} // namespace kestrel
