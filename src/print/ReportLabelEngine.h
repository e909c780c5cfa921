#pragma once
#include "print/LabelEngine.h"
#include "report/Report.h"
#include <QString>
#include <memory>
#include <optional>

namespace tavrel::report {
class PrintBackend;
class ReportUi;
} // namespace tavrel::report

namespace tavrel::print {

// The label engine over the desk's templates: kiz_sticker.fr3, doc_sticker.fr3 and
// super_sticker.fr3 in the program directory, filled through the value callback with the label
// variables and the DataMatrix picture kiz.bmp.
class ReportLabelEngine : public LabelEngine {
  public:
    ReportLabelEngine(QString myDir, std::shared_ptr<report::PrintBackend> backend, report::ReportUi& ui);

    LabelOutcome run(LabelKind kind, EngineAction action, const LabelVariables& values,
                     report::PrintListener& listener) override;

    // The value callback: a label variable by its exact name; "Picture1" is reloaded from
    // kiz.bmp at every call.
    std::optional<QString> valueFor(const QString& name);

    static QString templateFileName(LabelKind kind);
    report::Report& report() { return rep1_; }

  private:
    void loadTemplate(LabelKind kind, EngineAction action);

    QString myDir_;
    report::Report rep1_;
    report::ReportUi& ui_;
    LabelVariables values_;
};

} // namespace tavrel::print
