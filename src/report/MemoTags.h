#pragma once
#include <QList>
#include <QString>
#include <QTextLayout>
#include <vector>

namespace tavrel::report {

// One paragraph of a text object: its characters and the formats of its runs.
struct MemoParagraph {
    QString text;
    QList<QTextLayout::FormatRange> formats;
};

// Splits a text object's text (lines joined by '\n') into paragraphs. With `htmlTags`, the
// simple tags text objects allow are taken out and become formats: <b>, <i>, <u>, <s>, <sub>,
// <sup> and <font color="…"> with their closing tags; a format runs on across line breaks
// until its tag closes. Anything else in angle brackets stays text.
std::vector<MemoParagraph> memoParagraphs(const QString& text, bool htmlTags);

} // namespace tavrel::report
