#include "office/embedded/ui/DocumentWindow.h"
#include "office/embedded/DocxDocument.h"
#include <QFileInfo>
#include <QPlainTextEdit>

namespace tavrel::office::embedded::ui {

DocumentWindow::DocumentWindow(std::shared_ptr<DocxDocument> document, QWidget* parent)
    : InstanceWindowBase(parent), document_(std::move(document)), text_(new QPlainTextEdit(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    text_->setReadOnly(true);
    text_->setPlainText(document_->plainText());
    setCentralWidget(text_);
    setWindowTitle(QFileInfo(document_->path()).fileName() + QStringLiteral(" — Word"));
    resize(800, 600);
}

DocumentWindow::~DocumentWindow() = default;

} // namespace tavrel::office::embedded::ui
