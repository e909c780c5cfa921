#pragma once
#include <QString>

namespace tavrel::office::embedded {

// A non-negative number as Excel keeps it: at most 15 significant decimal digits. `digits` has
// no leading or trailing zeros; the value is 0.digits × 10^point (so `point` integer digits).
struct Decimal {
    QString digits;
    int point = 0;

    static Decimal of(double magnitude);
    bool isZero() const { return digits.isEmpty(); }
    // Rounded half away from zero to `decimals` digits after the decimal point.
    Decimal roundedToDecimals(int decimals) const;
    // Rounded half away from zero to `significant` digits.
    Decimal roundedToSignificant(int significant) const;
    QString integerDigits() const;           // "" for a number below 1
    QString fractionDigits(int count) const; // exactly `count` digits, zero-padded
    QString fractionDigitsTrimmed() const;   // every fraction digit, none trailing zero
};

} // namespace tavrel::office::embedded
