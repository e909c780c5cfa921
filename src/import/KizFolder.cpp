#include "import/KizFolder.h"
#include <QDir>

namespace tavrel::import {

QStringList listKizWorkbooks(const QString& folder) {
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return {};
    const QStringList names = dir.entryList(
        {QStringLiteral("*.xlsx")}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::Name | QDir::IgnoreCase);
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : names)
        paths << folder + QDir::separator() + name; // a folder text ending in a separator doubles it
    return paths;
}

} // namespace tavrel::import
