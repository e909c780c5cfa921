#include "office/embedded/WindowFactory.h"
#include <QDir>

namespace tavrel::office::embedded {

QString saveQuestionText(const QString& workbookPath) {
    return QStringLiteral("Сохранить изменения в %1?").arg(QDir::toNativeSeparators(workbookPath));
}

} // namespace tavrel::office::embedded
