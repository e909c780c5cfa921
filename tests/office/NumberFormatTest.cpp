// Number formats beyond the fixture workbook: General's 11-character rule at its edges, rounding
// carries, sections and literals.
#include "office/embedded/NumberFormat.h"
#include "office/embedded/TypedInput.h"
#include <gtest/gtest.h>

using namespace tavrel::office::embedded;

namespace {

struct FormatCase {
    const char* code;
    double value;
    const char* shown;
};

TEST(NumberFormat, TextsPerFormat) {
    const FormatCase cases[] = {
        {"General", 0, "0"},
        {"General", 1, "1"},
        {"General", -4601234567890, "-4,60123E+12"},
        {"General", 99999999999, "99999999999"},
        {"General", 1e15, "1E+15"},
        {"General", 1.5e100, "1,5E+100"},
        {"General", 9.99999e12, "9,99999E+12"},
        {"General", 9.999996e12, "1E+13"},
        {"General", 9.9999999e12, "1E+13"},
        {"General", 0.123456789012, "0,123456789"},
        {"General", 1234567890.12, "1234567890"},
        {"General", 0.0001234567, "0,000123457"},
        {"General", 0.0000123456789, "1,23457E-05"},
        {"0", 0.5, "1"},
        {"0", -0.5, "-1"},
        {"0.0", 9.96, "10,0"},
        {"#", 0, ""},
        {"#.##", 1.5, "1,5"},
        {"0.0#", 1.5, "1,5"},
        {"0.0#", 1.567, "1,57"},
        {"#,##0", 0, "0"},
        {"#,##0", 1000000000, "1\u00A0000\u00A0000\u00A0000"},
        {"#,##0,", 1234567, "1\u00A0235"},
        {"0.00E+00", 0.000123, "1,23E-04"},
        {"0.00E+00", 9.999, "1,00E+01"},
        {"\"№\"0", 12, "№12"},
        {"[$₽-419]#,##0", 1234, "₽1\u00A0234"},
        {"0_);(0)", -5, "(5)"},
        {"0;;", 0, ""},
        {"General;General", -3, "3"},
        {"yyyy-mm-dd hh:mm:ss", 45000.25, "2023-03-15 06:00:00"},
        {"dd.mm.yy", 1, "01.01.00"},
        {"dd.mm.yyyy", 60, "29.02.1900"},
        {"dd.mm.yyyy", 61, "01.03.1900"},
        {"dd.mm.yyyy", -1, "-1"},
        {"mmmm", 45000, "Март"},
        {"dddd", 45000, "среда"},
        {"h:mm AM/PM", 0.75, "6:00 PM"},
        {"mm:ss", 1.0 / 1440 * 2.5, "02:30"},
        // '/' is the date separator: Russian settings show a point; a quoted or escaped one stays.
        {"dd/mm/yyyy", 46082, "01.03.2026"},
        {"[$-419]dd/mm/yyyy", 46082, "01.03.2026"},
        {"[$-419]DD/MM/YY", 46082, "01.03.26"},
        {"dd\\/mm", 46082, "01/03"},
        {"dd\"/\"mm", 46082, "01/03"},
        // Fractions of a second after a decimal comma, rounded to the digits shown.
        {"hh:mm:ss.00", 0.5 + 0.1 / 86400, "12:00:00,10"},
        {"[hh]:mm:ss.00", 0.5 + 0.1 / 86400, "12:00:00,10"},
        {"mm:ss.0", 0.5 + 1.25 / 86400, "00:01,3"},
        {"hh:mm:ss.000", 0.5 + 0.0125 / 86400, "12:00:00,013"},
        {"dd.mm.yyyy hh:mm:ss.00", 46082 + (86400 - 0.004) / 86400, "02.03.2026 00:00:00,00"},
        {"hh:mm:ss", 0.5 + 0.4 / 86400, "12:00:00"},
        // Russian Excel names months in the nominative, and in the genitive only under [$-FC19].
        {"d mmmm yyyy", 46082, "1 Март 2026"},
        {"mmmm yyyy", 46082, "Март 2026"},
        {"[$-FC19]d mmmm yyyy", 46082, "1 марта 2026"},
        {"[$-FC19]dd mmmm yyyy \"г.\"", 46387, "31 декабря 2026 г."},
        {"d mmm yyyy", 46082, "1 мар 2026"},
        // The system's long date and time (Excel's "Длинный формат даты", "Время"): Windows' Russian
        // formats, whatever codes follow.
        {"[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy", 46082, "1 марта 2026 г."},
        {"[$-F400]h:mm:ss\\ AM/PM", 46082.75, "18:00:00"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.value));
        const NumberFormat f(QString::fromUtf8(c.code));
        EXPECT_EQ(f.formatNumber(c.value, false).toStdString(), std::string(c.shown));
    }
}

TEST(NumberFormat, TextSection) {
    EXPECT_EQ(NumberFormat(QStringLiteral("0;-0;0;\"[\"@\"]\"")).formatText(QStringLiteral("x")),
              QStringLiteral("[x]"));
    EXPECT_EQ(NumberFormat(QStringLiteral("0.00")).formatText(QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_TRUE(NumberFormat(QStringLiteral("@")).isText());
    EXPECT_FALSE(NumberFormat(QStringLiteral("0")).isText());
}

TEST(NumberFormat, ValueTexts) {
    EXPECT_EQ(numberValueText(4601234567890), QStringLiteral("4601234567890"));
    EXPECT_EQ(numberValueText(-0.25), QStringLiteral("-0,25"));
    EXPECT_EQ(numberValueText(1e15), QStringLiteral("1E15"));
    EXPECT_EQ(numberValueText(0.000001), QStringLiteral("1E-6"));
    EXPECT_EQ(numberValueText(0), QStringLiteral("0"));
}

struct TypedCase {
    const char* text;
    std::optional<double> number;
};

TEST(TypedInput, WholeNumbersAndDecimalCommasBecomeNumbers) {
    const TypedCase cases[] = {
        {"5", 5},
        {"-12", -12},
        {"007", 7},
        {"2,5", 2.5},
        {" 3 ", 3},
        {"999999999999999", 999999999999999.0},
        {"1234567890123456", std::nullopt},
        {"2.5", std::nullopt},
        {"1,2,3", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"5 шт", std::nullopt},
        {",5", std::nullopt},
        {"5,", std::nullopt},
        {"١٢", std::nullopt},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(typedNumber(QString::fromUtf8(c.text)), c.number);
    }
}

} // namespace
