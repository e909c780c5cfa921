#pragma once
#include <QString>
#include <memory>

namespace tavrel::office::embedded {

class XlsxWorkbook;
class DocxDocument;

// A window that shows an instance's workbook or document. Dropping the handle leaves the
// window open (as a released automation reference leaves Excel running).
class InstanceWindow {
  public:
    virtual ~InstanceWindow() = default;
    // Closes the window at once; the instance has already dealt with unsaved changes.
    virtual void closeWithoutQuestion() = 0;
};

// Makes the windows of visible instances. The embedded backend works without one (no windows),
// which is how the tests and the fuzz targets run it.
class WindowFactory {
  public:
    virtual ~WindowFactory() = default;
    virtual std::unique_ptr<InstanceWindow> showWorkbook(const std::shared_ptr<XlsxWorkbook>& workbook) = 0;
    virtual std::unique_ptr<InstanceWindow> showDocument(const std::shared_ptr<DocxDocument>& document) = 0;
};

// The operator's answer to the save question: Да, Нет, Отмена.
enum class SaveAnswer { Save, Discard, Cancel };

// Asks the operator whether to save a workbook with unsaved changes before it is closed.
class SaveQuestion {
  public:
    virtual ~SaveQuestion() = default;
    // Save: save it first; Discard: drop the changes; Cancel: keep it open as it is.
    virtual SaveAnswer askSave(const QString& workbookPath) = 0;
};

// The question's text.
QString saveQuestionText(const QString& workbookPath);

} // namespace tavrel::office::embedded
