#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tavrel::platform {

// The desk folder: where a desk keeps its own files (settings, table file, print journal,
// kiz.bmp, label templates). A build folder or a folder the program was copied into is the
// desk folder itself, as it always was. An installed program (its executable in a system
// folder such as /usr/bin, its default files in <prefix>/share/tavrel) keeps each desk's files
// in a folder of the user's instead, seeded with the default templates on first use.

// What the command line asks for.
struct CommandLine {
    QString desk;           // --desk DIR; empty when not given
    bool checkDesk = false; // --check-desk: prepare the desk folder, say which it is, and leave
};

// Reads the arguments after the program name (the window system's own options already taken
// out): --desk DIR (or --desk=DIR), --check-desk; --help and --version are answered earlier
// and pass here. Anything else is refused with an AppError naming it.
CommandLine parseCommandLine(const QStringList& arguments);

// The text to print for --help or --version, when the arguments hold one of them; they are
// answered before the window system starts, so they work without a display.
std::optional<QString> immediateAnswer(const QStringList& arguments, const QString& version);

struct DeskInputs {
    QString executableDir;    // the running executable's folder
    QString installedDataDir; // <prefix>/share/tavrel as seen from the executable; may not exist
    QString deskOption;       // --desk DIR, empty when not given
    QString xdgDataHome;      // $XDG_DATA_HOME, empty when unset
    QString home;             // the user's home folder
    // Whether the program may create and replace files in a folder; the real test by default.
    std::function<bool(const QString&)> writable;
};

struct DeskFolder {
    QString path; // with a trailing separator, as my_dir is
    bool isExecutableDir = false;
    QStringList copiedFiles; // default files copied into the folder by this start, by name
};

// Whether the process may create files in `folder` (a read-only mount counts as not writable).
bool isWritableFolder(const QString& folder);

// Picks the desk folder, creating it when needed, and copies into it every default file of the
// installed data folder that it does not hold yet. Files already there are never replaced.
// Rules, first that applies:
//   1. --desk DIR: that folder (the operator asked for it).
//   2. the executable's folder, when it is writable and not an installed program's folder
//      (one with the installed data folder beside it: root may write to /usr/bin, but a desk's
//      files do not belong among the system's programs);
//   3. $XDG_DATA_HOME/tavrel, when XDG_DATA_HOME is an absolute path;
//   4. ~/.local/share/tavrel.
// A folder that cannot be created or written, or a default file that cannot be copied, throws
// AppError with the folder and the system's reason.
DeskFolder prepareDeskFolder(const DeskInputs& inputs);

// The log line that names the desk folder.
QString deskFolderLogLine(const DeskFolder& desk);
// The log line that names the files copied into it; empty when none were.
QString copiedFilesLogLine(const DeskFolder& desk);

} // namespace tavrel::platform
