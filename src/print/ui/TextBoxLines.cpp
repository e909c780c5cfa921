#include "print/ui/TextBoxLines.h"
#include "print/LabelSteps.h"
#include <QTextDocument>
#include <QTextEdit>

namespace tavrel::print {

QStringList showAndSplit(QTextEdit& box, const QString& text) {
    box.setPlainText(text);
    // The width the box's text can use: the box less its frame; the document keeps its margin.
    return wrappedLines(text, box.font(), box.width() - 2 * box.frameWidth(),
                        box.document()->documentMargin());
}

} // namespace tavrel::print
