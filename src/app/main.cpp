#include "app/Unit_main.h"
#include "platform/AppError.h"
#include "platform/AppInfo.h"
#include "platform/ConsoleDialogs.h"
#include "platform/AtomicFile.h"
#include "platform/DeskFolder.h"
#include "platform/ErrorBox.h"
#include "platform/Fonts.h"
#include "platform/ui/QtDialogs.h"
#include "settings/ProfileString.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTranslator>
#include <csignal>
#include <cstdio>

using namespace tavrel;

int main(int argc, char* argv[]) {
    // A file-size limit must fail the write that meets it (and be reported), not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QStringList rawArguments;
    for (int i = 1; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    if (const auto answer = platform::immediateAnswer(rawArguments, QStringLiteral(TAVREL_VERSION))) {
        std::fputs(answer->toLocal8Bit().constData(), stdout);
        return 0;
    }
    // The check shows nothing, so it needs no display (Qt's own options are not taken out yet).
    const bool checkOnly = rawArguments.contains(QStringLiteral("--check-desk"));
    if (checkOnly && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(platform::appinfo::title());
    QApplication::setApplicationDisplayName(QString());
    QApplication::setQuitOnLastWindowClosed(true);
    // The menu entry's name and icon, when installed (the desktop matches windows to entries by it).
    QGuiApplication::setDesktopFileName(QStringLiteral("tavrel"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tavrel")));

    // Qt's own buttons and dialogs speak Russian too.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);
    platform::registerProgramFonts();

    // The program directory (the desk folder) is known before any setting is read.
    const QFileInfo exe(QApplication::applicationFilePath());
    platform::QtDialogs dialogs;
    platform::CommandLine command;
    platform::DeskFolder desk;
    try {
        command = platform::parseCommandLine(QApplication::arguments().mid(1));
        platform::DeskInputs in;
        in.executableDir = exe.absolutePath();
        in.installedDataDir = exe.absolutePath() + QStringLiteral("/" TAVREL_DATA_FROM_BIN);
        in.deskOption = command.desk;
        in.xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
        in.home = qEnvironmentVariable("HOME");
        desk = platform::prepareDeskFolder(in);
        // Temporary files of writes killed midway (their writer is gone) are removed, and so are
        // print jobs' files of a program killed while it handed them to the print system.
        platform::removeStaleTemporaryFiles(desk.path);
        platform::removeStaleTemporaryFiles(QDir::tempPath());
    } catch (const platform::AppError& e) {
        std::fprintf(stderr, "tavrel: %s\n", e.what());
        if (!checkOnly)
            dialogs.error(platform::errorBoxText(e.message()));
        return 1;
    }

    // The check shows no window and waits for nobody: what would be a box goes to standard error,
    // and any error fails the check.
    platform::ConsoleDialogs console;
    Tmainform::Setup setup;
    setup.myDir = desk.path;
    setup.settingsFile = desk.path + settings::settingsFileNameFor(exe.fileName());
    setup.dialogs = command.checkDesk ? static_cast<platform::Dialogs*>(&console) : &dialogs;
    Tmainform window(setup);
    dialogs.setParent(&window);
    // A build or copied folder starts exactly as it always did; elsewhere the log says where.
    if (!desk.isExecutableDir) {
        window.Write_log(platform::deskFolderLogLine(desk));
        if (!desk.copiedFiles.isEmpty())
            window.Write_log(platform::copiedFilesLogLine(desk));
    }
    if (command.checkDesk) {
        // What the window took: its program folder, its settings file and its log so far.
        window.flushLog();
        QStringList lines{QStringLiteral("Папка рабочего места: ") + window.my_dir(),
                          QStringLiteral("Файл настроек: ") + settings::settingsFilePath()};
        for (const QString& line : window.Mmo_log->toPlainText().split(u'\n', Qt::SkipEmptyParts))
            lines << QStringLiteral("Протокол: ") + line;
        std::fputs(qPrintable(lines.join(u'\n') + u'\n'), stdout);
        return console.errors() > 0 ? 1 : 0;
    }

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window.move(area.center() - QPoint(Tmainform::kOuterWidth / 2, window.height() / 2));
    }
    window.show();
    return app.exec();
}
