#pragma once
#include <QString>

namespace tavrel::settings {

// Removes leading and trailing blanks and control characters (codes up to 32), as settings
// values and scanned codes are trimmed.
QString trimControls(const QString& text);

// A whole decimal number with an optional sign; throws AppError
// "'<text>' is not a valid integer value" otherwise.
int settingToInt(const QString& text);

} // namespace tavrel::settings
