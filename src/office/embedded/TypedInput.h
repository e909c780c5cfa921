#pragma once
#include <QString>
#include <optional>

namespace tavrel::office::embedded {

// What a text assigned to a cell becomes, as if the operator typed it with Russian regional
// settings: a whole number (or one with a decimal comma) of at most 15 significant digits is a
// number; anything else stays text. Longer digit strings stay text rather than lose digits.
std::optional<double> typedNumber(const QString& text);

} // namespace tavrel::office::embedded
