#pragma once
#include <QStringList>

class QTextEdit;

namespace tavrel::print {

// Shows `text` in a word-wrapping text box and returns the lines the box shows (its font and
// the width its text can use, the frame left out).
QStringList showAndSplit(QTextEdit& box, const QString& text);

} // namespace tavrel::print
