#include "app/Unit_main.h"
#include "platform/AppInfo.h"
#include "platform/Fonts.h"
#include "platform/ui/QtDialogs.h"
#include "settings/ProfileString.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QScreen>
#include <QTranslator>

using namespace tavrel;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(platform::appinfo::title());
    QApplication::setApplicationDisplayName(QString());
    QApplication::setQuitOnLastWindowClosed(true);

    // Qt's own buttons and dialogs speak Russian too.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);
    platform::registerProgramFonts();

    // The program directory is known before any setting is read.
    const QFileInfo exe(QApplication::applicationFilePath());
    const QString myDir = QDir::toNativeSeparators(exe.absolutePath() + QLatin1Char('/'));

    platform::QtDialogs dialogs;
    Tmainform::Setup setup;
    setup.myDir = myDir;
    setup.settingsFile = myDir + settings::settingsFileNameFor(exe.fileName());
    setup.dialogs = &dialogs;
    Tmainform window(setup);
    dialogs.setParent(&window);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window.move(area.center() - QPoint(Tmainform::kOuterWidth / 2, window.height() / 2));
    }
    window.show();
    return app.exec();
}
