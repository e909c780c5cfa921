#include "report/MemoTags.h"
#include <QColor>
#include <QRegularExpression>
#include <QTextCharFormat>

namespace tavrel::report {

namespace {

// The state the open tags make.
struct TagState {
    int bold = 0, italic = 0, underline = 0, strike = 0, sub = 0, sup = 0;
    std::vector<QColor> colors;

    bool plain() const { return !bold && !italic && !underline && !strike && !sub && !sup && colors.empty(); }
    QTextCharFormat format() const {
        QTextCharFormat f;
        if (bold)
            f.setFontWeight(QFont::Bold);
        if (italic)
            f.setFontItalic(true);
        if (underline)
            f.setFontUnderline(true);
        if (strike)
            f.setFontStrikeOut(true);
        if (sub)
            f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        else if (sup)
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        if (!colors.empty())
            f.setForeground(colors.back());
        return f;
    }
};

// Colours as tags write them: "#RRGGBB", a name ("red"), or the designer's "clRed".
QColor tagColor(QString value) {
    value = value.trimmed();
    if (value.startsWith(QLatin1String("cl"), Qt::CaseSensitive) && value.size() > 2 && value[2].isUpper())
        value = value.mid(2).toLower();
    return QColor::fromString(value);
}

// Applies the tag at `at` when it is one of ours; returns its length, or 0.
qsizetype applyTag(const QString& line, qsizetype at, TagState& s) {
    static const QRegularExpression tag(
        QStringLiteral(
            "<(/?)(b|i|u|s|strike|sub|sup|font)(\\s+color\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+))?\\s*>"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m =
        tag.match(line, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    if (!m.hasMatch())
        return 0;
    const bool close = !m.captured(1).isEmpty();
    const QString name = m.captured(2).toLower();
    auto count = [close](int& n) { n = close ? qMax(0, n - 1) : n + 1; };
    if (name == QLatin1String("b"))
        count(s.bold);
    else if (name == QLatin1String("i"))
        count(s.italic);
    else if (name == QLatin1String("u"))
        count(s.underline);
    else if (name == QLatin1String("s") || name == QLatin1String("strike"))
        count(s.strike);
    else if (name == QLatin1String("sub"))
        count(s.sub);
    else if (name == QLatin1String("sup"))
        count(s.sup);
    else if (close) {
        if (!s.colors.empty())
            s.colors.pop_back();
    } else {
        QString value = m.captured(4);
        if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))))
            value = value.mid(1, value.size() - 2);
        const QColor c = tagColor(value);
        s.colors.push_back(c.isValid() ? c : (s.colors.empty() ? QColor() : s.colors.back()));
        if (!s.colors.back().isValid())
            s.colors.back() = QColor(Qt::black);
    }
    return m.capturedLength(0);
}

} // namespace

std::vector<MemoParagraph> memoParagraphs(const QString& text, bool htmlTags) {
    std::vector<MemoParagraph> out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (!htmlTags) {
        for (const QString& line : lines)
            out.push_back({line, {}});
        return out;
    }
    TagState state;
    for (const QString& line : lines) {
        MemoParagraph p;
        qsizetype runStart = 0;
        auto closeRun = [&] {
            if (p.text.size() > runStart && !state.plain())
                p.formats.append({int(runStart), int(p.text.size() - runStart), state.format()});
            runStart = p.text.size();
        };
        for (qsizetype i = 0; i < line.size();) {
            if (line[i] == QLatin1Char('<')) {
                TagState next = state;
                if (const qsizetype n = applyTag(line, i, next)) {
                    closeRun();
                    state = next;
                    i += n;
                    continue;
                }
            }
            p.text += line[i++];
        }
        closeRun();
        out.push_back(std::move(p));
    }
    return out;
}

} // namespace tavrel::report
