#include "print/LabelSteps.h"
#include "print/LabelVariables.h"
#include "table/WorkingTable.h"
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace tavrel::print {

std::optional<QString> LabelVariables::value(const QString& name) const {
    const std::pair<const char*, const QString*> names[] = {
        {"MyNameStick", &MyNameStick}, {"MyArtStick", &MyArtStick}, {"MyArtKiz", &MyArtKiz},
        {"MyTextStick", &MyTextStick}, {"MyTextKiz", &MyTextKiz},   {"MyMiniKiz", &MyMiniKiz},
        {"MyFullKiz", &MyFullKiz}};
    for (const auto& [n, v] : names)
        if (name == QLatin1String(n))
            return *v;
    return std::nullopt;
}

namespace {

// Line breaks as the text box takes them: CR LF, CR, LF, and Word's manual line break (VT).
QString normaliseBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QChar(0x0B), u'\n');
    text.replace(QChar(QChar::LineSeparator), u'\n');
    text.replace(QChar(QChar::ParagraphSeparator), u'\n');
    return text;
}

QStringList linesOf(QTextDocument& doc) {
    QStringList lines;
    doc.documentLayout(); // lays the document out
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0) {
            lines << text;
            continue;
        }
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            QString part = text.mid(line.textStart(), line.textLength());
            // A wrapped line keeps the blank it broke at; the box shows the line without it.
            if (i + 1 < layout->lineCount())
                while (part.endsWith(u' '))
                    part.chop(1);
            lines << part;
        }
    }
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

QStringList wrappedLines(const QString& text, const QFont& font, qreal textWidth, qreal documentMargin) {
    QTextDocument doc;
    doc.setDefaultFont(font);
    doc.setDocumentMargin(documentMargin);
    doc.setTextWidth(textWidth);
    doc.setPlainText(normaliseBreaks(text));
    return linesOf(doc);
}

void stickerStep(LabelVariables& vars, const QStringList& lines, int k) {
    vars.MyTextStick.clear();
    vars.MyArtStick.clear();
    vars.MyNameStick.clear();
    const auto line = [&](int i) { return i >= 1 && i <= lines.size() ? lines[i - 1] : QString(); };
    vars.MyNameStick = line(1);
    vars.MyArtStick = line(2);
    const int n = int(lines.size());
    if (n >= k + 1)
        for (int i = k; i <= n - 1; ++i)
            vars.MyTextStick += line(i) + QStringLiteral("\r\n");
}

void kizStep(LabelVariables& vars, const QStringList& kizTextLines, const table::WorkingTable& table,
             int row) {
    vars.MyTextKiz.clear();
    vars.MyArtKiz.clear();
    vars.MyMiniKiz.clear();
    vars.MyFullKiz.clear();
    vars.MyMiniKiz = table.cell(table::ShortKiz, row);
    vars.MyFullKiz = table.cell(table::FullKizText, row);
    vars.MyArtKiz = table.cell(table::Article, row);
    for (const QString& l : kizTextLines)
        vars.MyTextKiz += l + QStringLiteral("\r\n");
}

} // namespace tavrel::print
