#pragma once
#include "office/embedded/ui/InstanceWindowBase.h"
#include <memory>

class QPlainTextEdit;

namespace tavrel::office::embedded {
class DocxDocument;
}

namespace tavrel::office::embedded::ui {

// A visible document: its text, read-only.
class DocumentWindow : public InstanceWindowBase {
    Q_OBJECT
  public:
    explicit DocumentWindow(std::shared_ptr<DocxDocument> document, QWidget* parent = nullptr);
    ~DocumentWindow() override;
    QPlainTextEdit* textView() const { return text_; }

  private:
    std::shared_ptr<DocxDocument> document_;
    QPlainTextEdit* text_;
};

} // namespace tavrel::office::embedded::ui
