#pragma once
#include <QString>
#include <QStringList>

namespace tavrel::import {

// The KIZ workbooks of a folder as the list holds them: every entry whose name matches
// "*.xlsx" (letter case ignored, hidden and system entries and folders included), each as the
// folder text exactly as typed, a separator and the name, sorted by name. A folder that does not
// exist, or holds no such entry, gives an empty list.
QStringList listKizWorkbooks(const QString& folder);

} // namespace tavrel::import
