#pragma once
#include <QString>

namespace tavrel::import {

// The KIZ code (the DataMatrix payload): the full KIZ text without its characters 1, 4, 19 and
// 22, counted from 1 in the full text; a position beyond the end removes nothing. For the usual
// "(01)<14 digits>(21)<serial>" these are the brackets around the two application identifiers.
QString kizCodeFrom(const QString& fullKizText);

// The short KIZ: 13 characters of the KIZ code from its 4th on (fewer for a shorter code).
QString shortKizFrom(const QString& kizCode);

} // namespace tavrel::import
