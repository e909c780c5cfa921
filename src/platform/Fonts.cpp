#include "platform/Fonts.h"
#include <QDir>
#include <QFont>
#include <QFontDatabase>

namespace tavrel::platform {

void registerProgramFonts() {
    static bool done = false;
    if (done)
        return;
    done = true;
    const QDir wine(QStringLiteral("/usr/share/wine/fonts"));
    for (const QString& name : {QStringLiteral("tahoma.ttf"), QStringLiteral("tahomabd.ttf")}) {
        if (wine.exists(name))
            QFontDatabase::addApplicationFont(wine.filePath(name));
    }
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"));
}

} // namespace tavrel::platform
