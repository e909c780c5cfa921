#include "print/ReportLabelEngine.h"
#include "platform/AppError.h"
#include "report/ReportUi.h"
#include <QDir>
#include <QFileInfo>

namespace tavrel::print {

ReportLabelEngine::ReportLabelEngine(QString myDir, std::shared_ptr<report::PrintBackend> backend,
                                     report::ReportUi& ui)
    : myDir_(std::move(myDir)), ui_(ui) {
    rep1_.setPrintBackend(std::move(backend));
    rep1_.setValueCallback([this](const QString& name) { return valueFor(name); });
}

QString ReportLabelEngine::templateFileName(LabelKind kind) {
    static const char* const files[kLabelKinds] = {"kiz_sticker.fr3", "doc_sticker.fr3", "super_sticker.fr3"};
    return QString::fromLatin1(files[int(kind)]);
}

std::optional<QString> ReportLabelEngine::valueFor(const QString& name) {
    std::optional<QString> value = values_.value(name);
    rep1_.loadPictureFromFile(QStringLiteral("Picture1"), myDir_ + QStringLiteral("kiz.bmp"));
    return value;
}

void ReportLabelEngine::loadTemplate(LabelKind kind, EngineAction action) {
    const QString path = myDir_ + templateFileName(kind);
    // Printing or showing without the template would only pretend: say which file is missing.
    // The designer opens an empty design and asks for the file name when it is saved.
    if (action != EngineAction::Design && !QFileInfo::exists(path))
        throw platform::AppError(
            QStringLiteral("Нет файла шаблона этикетки %1").arg(QDir::toNativeSeparators(path)));
    rep1_.loadFromFile(path);
}

LabelOutcome ReportLabelEngine::run(LabelKind kind, EngineAction action, const LabelVariables& values,
                                    report::PrintListener& listener) {
    values_ = values;
    loadTemplate(kind, action);
    switch (action) {
    case EngineAction::Preview:
        // A label printed from the preview window is a print like any other, told as it comes out.
        return rep1_.preview(ui_, &listener) > 0 ? LabelOutcome::Printed : LabelOutcome::Cancelled;
    case EngineAction::Design:
        ui_.design(rep1_.fileName(), [this](const QString& name) { return values_.value(name); });
        return LabelOutcome::Cancelled;
    case EngineAction::Print:
        break;
    }
    // Otherwise cancelled in the print dialog, stopped by the listener, or nothing to print.
    return rep1_.print(&listener) == report::PrintResult::Printed ? LabelOutcome::Printed
                                                                  : LabelOutcome::Cancelled;
}

} // namespace tavrel::print
