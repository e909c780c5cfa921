#pragma once
#include <QString>

// Removes leading and trailing blanks and control characters (codes up to 32).
QString trimSetting(const QString& text);

// A whole decimal number with an optional sign; throws AppError
// "'<text>' is not a valid integer value" otherwise.
int settingToInt(const QString& text);
