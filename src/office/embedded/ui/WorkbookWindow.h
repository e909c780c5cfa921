#pragma once
#include "office/embedded/ui/InstanceWindowBase.h"
#include <memory>

class QTabWidget;

namespace tavrel::office::embedded {
class XlsxWorkbook;
}

namespace tavrel::office::embedded::ui {

class WindowPrompts;

// A visible workbook: a tab per sheet with a grid of displayed texts that follows every write,
// Save (Ctrl+S) and Save as. Closing it with unsaved changes asks whether to save them.
class WorkbookWindow : public InstanceWindowBase {
    Q_OBJECT
  public:
    WorkbookWindow(std::shared_ptr<XlsxWorkbook> book, WindowPrompts& prompts, QWidget* parent = nullptr);
    ~WorkbookWindow() override;
    XlsxWorkbook& workbook() const { return *book_; }
    QTabWidget* tabs() const { return tabs_; }
    bool save();
    bool saveAs();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void updateTitle();
    std::shared_ptr<XlsxWorkbook> book_;
    WindowPrompts& prompts_;
    QTabWidget* tabs_;
};

} // namespace tavrel::office::embedded::ui
