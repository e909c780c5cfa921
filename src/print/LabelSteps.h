#pragma once
#include <QFont>
#include <QStringList>

struct LabelVariables;
class QTextEdit;
class WorkingTable;

// The lines a word-wrapping text box of `textWidth` pixels shows for `text` in `font`: a new
// line after every CR, LF or CR LF (and Word's manual line break) and wherever word wrap breaks
// a line; a last empty line is not counted. Uses Qt's own text layout.
QStringList wrappedLines(const QString& text, const QFont& font, qreal textWidth);

// The same for a text box as it stands (its font and the width its text can use); the box
// keeps showing the text.
QStringList showAndSplit(QTextEdit& box, const QString& text);

// Sticker step from line k (3 for the product sticker, 4 for the combined label), over the
// lines of the row's sticker text.
void stickerStep(LabelVariables& vars, const QStringList& lines, int k);

// KIZ step over the lines of the row's KIZ text and the row's cells.
void kizStep(LabelVariables& vars, const QStringList& kizTextLines, const WorkingTable& table, int row);
