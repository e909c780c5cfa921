#include "office/embedded/EmbeddedAutomation.h"
#include "office/embedded/EmbeddedExcel.h"
#include "office/embedded/EmbeddedWord.h"
#include "office/embedded/WindowFactory.h"
#include <QDir>

namespace tavrel::office::embedded {

std::unique_ptr<ExcelApplication> EmbeddedAutomation::createExcel() {
    return std::make_unique<EmbeddedExcel>(services_);
}

std::unique_ptr<WordApplication> EmbeddedAutomation::createWord() {
    return std::make_unique<EmbeddedWord>(services_);
}

QString saveQuestionText(const QString& workbookPath) {
    return QStringLiteral("Сохранить изменения в файле \"%1\"?").arg(QDir::toNativeSeparators(workbookPath));
}

} // namespace tavrel::office::embedded
