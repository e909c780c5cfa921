#pragma once
#include "report/PrintBackend.h"
#include "report/PrintListener.h"
#include "report/ReportModel.h"
#include "report/ReportUi.h"
#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tavrel::platform {
class Dialogs;
}

namespace tavrel::report {

// The label engine as the window uses it: a report object that holds one label template at a
// time, fills it with the values the program supplies and prints, previews or exports it.
//
// Its seams: printing goes through the PrintBackend set on it (the system's printers in the
// program, a PDF capture in tests); the preview and the designer are windows of a ReportUi.
class Report {
  public:
    using PrintResult = report::PrintResult;
    // Returns the value of a name, or none when the program does not assign it. An assigned
    // empty text counts: the template's own value of that name is then not used.
    using ValueCallback = std::function<std::optional<QString>(const QString& name)>;
    // A template file larger than this is refused before it is read.
    static constexpr qint64 kMaxTemplateBytes = qint64(32) << 20;

    // Holds the built-in combined-label design until a template is loaded.
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Empties the report: no pages, nothing to print or show.
    void clear();
    // Empties the report, then loads the template at `path`. A missing file leaves the report
    // empty without an error; a file that cannot be read or is not a template throws AppError.
    void loadFromFile(const QString& path);
    // Loads a template from memory (what names the source in error messages).
    void loadFromBytes(const QByteArray& bytes, const QString& what);
    // Writes the template to `path` through a temporary file; everything the engine does not
    // understand is written back byte for byte. Throws AppError on failure.
    void saveToFile(const QString& path) const;
    // The path last loaded (also when the file was missing).
    QString fileName() const { return fileName_; }
    bool isEmpty() const { return template_->isEmpty(); }
    const ReportTemplate& model() const { return *template_; }

    // Called for every name evaluated while the report is prepared.
    void setValueCallback(ValueCallback callback) { callback_ = std::move(callback); }

    // Loads an image file into the first object named `objectName` (case-insensitive) if it is a
    // picture; nothing happens when there is none. Throws AppError when the file is missing or
    // not an image. Loading the same file contents again costs no decoding.
    void loadPictureFromFile(const QString& objectName, const QString& path);
    // Puts an image into that picture object (stored as PNG when the template is saved).
    void setPicture(const QString& objectName, const QImage& image);

    // Lays out the pages and evaluates every expression. Throws AppError on an expression the
    // engine cannot evaluate (naming the object and the expression) or a failing callback.
    PreparedReport prepare();

    // Prepares and prints with the template's printer, copies and print dialog setting; the
    // listener, when given, is told around the job. Throws AppError on any failure (also when no
    // print backend is set); nothing is printed then.
    PrintResult print(PrintListener* listener = nullptr);
    // Prepares and shows the pages in the preview window; returns when it closes. An empty
    // report shows nothing. The listener is told around every print from there; returns how
    // many times the label was printed.
    int preview(ReportUi& ui, PrintListener* listener = nullptr);
    // Prepares and exports as PDF; throws AppError on failure or an empty report.
    void renderToPdf(const QString& path);
    // Prepares and renders one page (0-based) at `dpi`; a null image when there is no such page.
    QImage renderPage(int page, double dpi);

    void setPrintBackend(std::shared_ptr<PrintBackend> backend) { backend_ = std::move(backend); }
    // DataMatrix objects holding a bare marking code print it as GS1 DataMatrix.
    void setGs1DataMatrix(bool gs1) { gs1DataMatrix_ = gs1; }
    // Where print() and preview() say, once each time, which objects of the template the
    // engine cannot draw (they are left off the label). Without dialogs nobody is told.
    void setDialogs(platform::Dialogs* dialogs) { dialogs_ = dialogs; }

  private:
    QString jobTitle() const;
    PrintJob jobFor(const PreparedReport& pages) const;
    PrintBackend& backend() const;
    PrintResult printJob(const PrintJob& job, PrintListener* listener) const;
    void warnUndrawable(const PreparedReport& pages) const;

    std::unique_ptr<ReportTemplate> template_;
    QString fileName_;
    ValueCallback callback_;
    std::shared_ptr<PrintBackend> backend_;
    bool gs1DataMatrix_ = false;
    platform::Dialogs* dialogs_ = nullptr;
};

// The built-in combined-label design: a 58 × 40 mm label with the sticker's article and text,
// the DataMatrix "Picture1", a placeholder picture, the short KIZ and the full KIZ.
QByteArray builtInLabelDesign();

} // namespace tavrel::report
