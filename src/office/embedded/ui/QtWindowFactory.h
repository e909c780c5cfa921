#pragma once
#include "office/embedded/WindowFactory.h"
#include <QList>
#include <QPointer>

namespace tavrel::office::embedded::ui {

class InstanceWindowBase;
class WindowPrompts;

// Makes the top-level windows of visible instances and closes them all when the program ends.
class QtWindowFactory : public WindowFactory {
  public:
    explicit QtWindowFactory(WindowPrompts& prompts) : prompts_(prompts) {}
    std::unique_ptr<InstanceWindow> showWorkbook(const std::shared_ptr<XlsxWorkbook>& workbook) override;
    std::unique_ptr<InstanceWindow> showDocument(const std::shared_ptr<DocxDocument>& document) override;
    // Closes every window still open, each asking about its unsaved changes. False when one
    // stays open: the operator answered Отмена, or its save failed.
    bool closeAll();
    // Deletes every window at once, without a question (their owner is going away).
    void destroyAll();
    QList<InstanceWindowBase*> openWindows() const;

  private:
    std::unique_ptr<InstanceWindow> track(InstanceWindowBase* window);
    WindowPrompts& prompts_;
    QList<QPointer<InstanceWindowBase>> windows_;
};

} // namespace tavrel::office::embedded::ui
