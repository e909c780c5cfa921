#include "print/ReportLabelEngine.h"
#include "platform/AppError.h"
#include "report/ReportUi.h"
#include <QDir>
#include <QFileInfo>

namespace tavrel::print {

ReportLabelEngine::ReportLabelEngine(QString myDir, std::shared_ptr<report::PrintBackend> backend,
                                     report::ReportUi& ui)
    : myDir_(std::move(myDir)), ui_(ui) {
    for (Template& t : templates_) {
        t.report = std::make_unique<report::Report>();
        t.report->setPrintBackend(backend);
        t.report->setValueCallback([this](const QString& name) { return valueFor(name); });
    }
    rep1_ = templates_[0].report.get();
}

QString ReportLabelEngine::templateFileName(LabelKind kind) {
    static const char* const files[kLabelKinds] = {"kiz_sticker.fr3", "doc_sticker.fr3", "super_sticker.fr3"};
    return QString::fromLatin1(files[int(kind)]);
}

std::optional<QString> ReportLabelEngine::valueFor(const QString& name) {
    std::optional<QString> value = values_.value(name);
    if (picture_.isNull()) // no picture step yet in this run of the program: the file's picture
        rep1_->loadPictureFromFile(QStringLiteral("Picture1"), myDir_ + QStringLiteral("kiz.bmp"));
    return value;
}

void ReportLabelEngine::loadTemplate(LabelKind kind, EngineAction action) {
    const QString path = myDir_ + templateFileName(kind);
    // Printing or showing without the template would only pretend: say which file is missing.
    // The designer opens an empty design and asks for the file name when it is saved.
    const QFileInfo file(path);
    if (action != EngineAction::Design && !file.exists())
        throw platform::AppError(
            QStringLiteral("Нет файла шаблона этикетки %1").arg(QDir::toNativeSeparators(path)));
    Template& t = templates_[size_t(kind)];
    rep1_ = t.report.get();
    // The designer edits the file itself; everything else uses the template as last read.
    const bool same = t.read && action != EngineAction::Design && file.exists() && file.size() == t.size &&
                      file.lastModified() == t.modified;
    if (!same) {
        t.read = false;
        t.report->loadFromFile(path);
        t.read = file.exists();
        t.size = file.size();
        t.modified = file.lastModified();
    }
    if (!picture_.isNull())
        t.report->setPicture(QStringLiteral("Picture1"), picture_);
}

LabelOutcome ReportLabelEngine::run(LabelKind kind, EngineAction action, const LabelVariables& values,
                                    report::PrintListener& listener) {
    values_ = values;
    loadTemplate(kind, action);
    switch (action) {
    case EngineAction::Preview:
        // A label printed from the preview window is a print like any other, told as it comes out.
        return rep1_->preview(ui_, &listener) > 0 ? LabelOutcome::Printed : LabelOutcome::Cancelled;
    case EngineAction::Design:
        ui_.design(rep1_->fileName(), [this](const QString& name) { return values_.value(name); });
        templates_[size_t(kind)].read = false; // saved or not, read it afresh next time
        return LabelOutcome::Cancelled;
    case EngineAction::Print:
        break;
    }
    // Otherwise cancelled in the print dialog, stopped by the listener, or nothing to print.
    return rep1_->print(&listener) == report::PrintResult::Printed ? LabelOutcome::Printed
                                                                  : LabelOutcome::Cancelled;
}

} // namespace tavrel::print
