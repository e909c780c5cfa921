#pragma once
#include <QString>
#include <vector>

namespace tavrel::office::embedded {

// A cell number format (the formatCode of styles.xml, or a built-in id) turned into the text
// Excel displays, under Russian regional settings: decimal comma, non-breaking space between
// thousands, day.month.year dates. Column width is not modelled, so "####" never appears.
class NumberFormat {
  public:
    NumberFormat() = default; // General
    explicit NumberFormat(const QString& code);
    // The format code of a built-in id as Excel shows it with Russian regional settings;
    // General for an id without one.
    static QString builtInCode(int id);

    QString formatNumber(double value, bool date1904) const;
    QString formatText(const QString& text) const;
    bool isDateTime() const { return dateTime_; }
    bool isText() const { return text_; }
    // True when the value is shown by the General format (the whole section is General).
    bool isGeneralFor(double value) const;

    struct Token {
        enum Kind {
            Literal,
            Digit,
            Point,
            Comma,
            Percent,
            Exponent,
            DatePart,
            AmPm,
            TextAt,
            General,
            Slash
        } kind;
        QString text; // the literal, the placeholder ('0', '#', '?'), the date part ("yyyy", "mm"...)
    };
    struct Section {
        std::vector<Token> tokens;
        bool hasDate = false;
        bool hasDigits = false;
        bool isGeneral = false;
        bool genitiveMonths = false; // [$-FC19]: "1 марта" instead of "1 Март"
        // [$-F800] and [$-F400]: the system's long date and time, whatever the codes after them say.
        bool systemLongDate = false;
        bool systemTime = false;
    };

  private:
    QString formatSection(const Section& section, double magnitude, bool date1904) const;
    std::vector<Section> sections_;
    bool dateTime_ = false;
    bool text_ = false;
};

// Excel's General format: at most 11 characters for the digits, the decimal comma and the
// exponent; longer numbers are rounded or shown as d,ddddE+xx.
QString formatGeneral(double value);

// A number's value converted to text as the calling program does (15 significant digits,
// decimal comma, no grouping): 4601234567890 gives "4601234567890", 2.5 gives "2,5".
QString numberValueText(double value);

// A date serial number as day.month.year (and hours:minutes:seconds when it has a time part),
// the way a date value converts to text.
QString dateValueText(double serial, bool date1904);

} // namespace tavrel::office::embedded
