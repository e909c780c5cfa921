#pragma once
#include "office/Excel.h"
#include "office/embedded/EmbeddedServices.h"
#include <memory>
#include <vector>

namespace tavrel::office::embedded {

class InstanceWindow;
class XlsxWorkbook;

// An Excel instance of the embedded backend: workbooks read and written in-process; a visible
// instance shows each workbook in a window of its own.
class EmbeddedExcel : public office::ExcelApplication {
  public:
    explicit EmbeddedExcel(const EmbeddedServices& services);
    ~EmbeddedExcel() override;

    void setVisible(bool visible) override;
    bool visible() const override { return visible_; }
    Workbook& openWorkbook(const QString& path, bool readOnly = false) override;
    int workbookCount() const override;
    Workbook& workbook(int index) override;
    Worksheet& sheet(int position) override;
    bool quit() override;
    bool hasQuit() const override { return quit_; }

  private:
    struct Open {
        std::shared_ptr<XlsxWorkbook> book;
        std::unique_ptr<InstanceWindow> window;
    };
    void showWindow(Open& open);
    void dropClosedInWindow();

    EmbeddedServices services_;
    bool visible_ = false;
    bool quit_ = false;
    std::vector<Open> open_;
    std::vector<Open> closed_; // quit workbooks stay allocated: callers may still hold their sheets
    int active_ = -1;
};

} // namespace tavrel::office::embedded
