#pragma once
#include <QFont>
#include <QStringList>

namespace tavrel::table {
class WorkingTable;
}

namespace tavrel::print {

struct LabelVariables;

// The lines a word-wrapping text box shows for `text` in `font`, when its text can use
// `textWidth` pixels and keeps `documentMargin` pixels on each side: a new line after every CR,
// LF or CR LF (and Word's manual line break) and wherever word wrap breaks a line; a last empty
// line is not counted. Uses Qt's own text layout.
QStringList wrappedLines(const QString& text, const QFont& font, qreal textWidth, qreal documentMargin = 4);

// Sticker step from line k (3 for the product sticker, 4 for the combined label), over the
// lines of the row's sticker text.
void stickerStep(LabelVariables& vars, const QStringList& lines, int k);

// KIZ step over the lines of the row's KIZ text and the row's cells.
void kizStep(LabelVariables& vars, const QStringList& kizTextLines, const table::WorkingTable& table,
             int row);

} // namespace tavrel::print
