#include "office/embedded/ui/QtWindowFactory.h"
#include "office/embedded/ui/DocumentWindow.h"
#include "office/embedded/ui/WorkbookWindow.h"

namespace tavrel::office::embedded::ui {
namespace {

class WindowHandle : public InstanceWindow {
  public:
    explicit WindowHandle(InstanceWindowBase* window) : window_(window) {}
    void closeWithoutQuestion() override {
        if (window_)
            window_->closeWithoutQuestion();
    }

  private:
    QPointer<InstanceWindowBase> window_;
};

} // namespace

std::unique_ptr<InstanceWindow> QtWindowFactory::track(InstanceWindowBase* window) {
    windows_.removeAll(nullptr);
    windows_ << window;
    window->show();
    return std::make_unique<WindowHandle>(window);
}

std::unique_ptr<InstanceWindow> QtWindowFactory::showWorkbook(const std::shared_ptr<XlsxWorkbook>& workbook) {
    return track(new WorkbookWindow(workbook, prompts_)); // deletes itself on close
}

std::unique_ptr<InstanceWindow> QtWindowFactory::showDocument(const std::shared_ptr<DocxDocument>& document) {
    return track(new DocumentWindow(document)); // deletes itself on close
}

bool QtWindowFactory::closeAll() {
    for (const QPointer<InstanceWindowBase>& w : QList<QPointer<InstanceWindowBase>>(windows_))
        if (w && w->isVisible() && !w->close())
            return false; // Отмена stops here: the windows after it are not asked
    windows_.removeAll(nullptr);
    return true;
}

void QtWindowFactory::destroyAll() {
    for (const QPointer<InstanceWindowBase>& w : QList<QPointer<InstanceWindowBase>>(windows_))
        delete w.data(); // null-safe; a window waiting for its deferred deletion goes now
    windows_.clear();
}

QList<InstanceWindowBase*> QtWindowFactory::openWindows() const {
    QList<InstanceWindowBase*> out;
    for (const QPointer<InstanceWindowBase>& w : windows_)
        if (w && w->isVisible()) // a closed window waits for its deferred deletion
            out << w.data();
    return out;
}

} // namespace tavrel::office::embedded::ui
