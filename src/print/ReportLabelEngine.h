#pragma once
#include "print/LabelEngine.h"
#include "report/Report.h"
#include <QDateTime>
#include <QImage>
#include <QString>
#include <array>
#include <memory>
#include <optional>

namespace tavrel::report {
class PrintBackend;
class ReportUi;
} // namespace tavrel::report

namespace tavrel::print {

// The label engine over the desk's templates: kiz_sticker.fr3, doc_sticker.fr3 and
// super_sticker.fr3 in the program directory, filled through the value callback with the label
// variables and the DataMatrix picture "Picture1". Each template is read once and kept until its
// file changes (size or time); the picture is the one the picture step made (and wrote to
// kiz.bmp), not read back from the file; before the first picture step kiz.bmp is read.
class ReportLabelEngine : public LabelEngine {
  public:
    ReportLabelEngine(QString myDir, std::shared_ptr<report::PrintBackend> backend, report::ReportUi& ui);

    LabelOutcome run(LabelKind kind, EngineAction action, const LabelVariables& values,
                     report::PrintListener& listener) override;
    void setPicture(const QImage& picture) override { picture_ = picture; }
    // Marking codes in the templates' DataMatrix objects as GS1 DataMatrix.
    void setGs1DataMatrix(bool gs1) {
        for (Template& t : templates_)
            t.report->setGs1DataMatrix(gs1);
    }

    // The value callback: a label variable by its exact name; "Picture1" is reloaded from
    // kiz.bmp at every call.
    std::optional<QString> valueFor(const QString& name);

    static QString templateFileName(LabelKind kind);
    // The report of the last command (rep1).
    report::Report& report() { return *rep1_; }

  private:
    struct Template {
        std::unique_ptr<report::Report> report;
        bool read = false; // the file was read into the report
        qint64 size = -1;
        QDateTime modified;
    };
    void loadTemplate(LabelKind kind, EngineAction action);

    QString myDir_;
    std::array<Template, kLabelKinds> templates_;
    report::Report* rep1_ = nullptr;
    report::ReportUi& ui_;
    LabelVariables values_;
    QImage picture_; // the last picture step's picture; null before the first
};

} // namespace tavrel::print
