#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kestrel {

// What --extract, --diff and --apply ask: the rights of a database as SQL, the difference of a
// reference (a database, or a rights file) and target databases, or the reference's rights
// made the targets'.
struct RightsRequest {
    enum class Action { None, Extract, Diff, Apply };
    Action action = Action::None;
    QStringList databases; // one for Extract; the reference, then one or more targets otherwise
    QString grantee;       // --grantee: only that grantee's rights; empty for all
    bool dryRun = false;   // --dry-run with --apply: only the plan, as --diff
    QString outputFolder;  // --output: each target's plan into a file of its own there
};

// What the command line asks of the program before any window is made.
struct CommandLineRequest {
    bool run = true;      // false: the program ends at once with exitCode and opens no window
    int exitCode = 0;     // 0 for --help and --version, 2 for a command line that is not understood
    QString output;       // for standard output: the help or the version
    QString error;        // for standard error: what is wrong, and a hint to --help
    RightsRequest rights; // with an action: run is false, and the program does that instead
    QString language;     // --language: one of interfaceLanguages(); empty: from the locale
};

// Reads the program's arguments (the first one names the program). Kestrel's options are
// -h/--help, -v/--version (the file version, "Kestrel 1.1.0.11"), --extract DATABASE,
// --diff REFERENCE TARGET... and --apply REFERENCE TARGET... (REFERENCE a database or a rights
// file; with --grantee NAME for one grantee, --output DIR, and --dry-run for --apply), and
// --language
// CODE (the interface's language, one of interfaceLanguages(); another code is not
// understood); Qt's own options (-platform, -style, -display, -reverse ...) are accepted with
// their values and left for the application object; a single dash works like two ("-platform
// xcb", "--style=Fusion"). --help wins over --version. An unknown option, a missing value, an
// argument that is no option or a bare "--" gives exit code 2 and, in error, "<program>:
// <what>" and "Try '<program> --help' ..."; so do --extract without exactly one database,
// --diff or --apply without a reference and a target, two of them at once, --grantee and
// --output without --extract, --diff or --apply (--output not with --extract), --grantee with
// an empty name (which would stand for every grantee), and --dry-run without --apply. Needs no
// application object and no display.
CommandLineRequest readCommandLine(const QStringList& arguments);

// Runs what a RightsRequest asks and gives the exit status; the program's name for messages.
using RightsRunner = std::function<int(const RightsRequest&, const QString& program)>;

// The start-up's first step. With no arguments it does nothing and gives nothing, so the
// program starts as it always has. Otherwise it reads them (readCommandLine) and, when the
// program is not to run, prints output and error to standard output and standard error and
// gives the exit code; a rights request is handed to runRights, whose status it gives. When the
// program is to run, sets `language` to what --language chose (left as it is without the
// option). Makes no application object and needs no display.
std::optional<int> handleCommandLine(int argc, char** argv, const RightsRunner& runRights,
                                     QString& language);

// While it lives, a fatal message of Qt (a platform plugin that cannot be found or a display
// that cannot be opened, while the application object is made) ends the program with
// "<program>: <message>" on standard error and exit status 1 instead of an abort; other
// messages go on as before. Made around the application object's construction.
class StartupFailureGuard {
public:
    explicit StartupFailureGuard(const char* program);
    ~StartupFailureGuard();
    StartupFailureGuard(const StartupFailureGuard&) = delete;
    StartupFailureGuard& operator=(const StartupFailureGuard&) = delete;
};

} // namespace kestrel
