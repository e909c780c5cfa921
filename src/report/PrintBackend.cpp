#include "report/PrintBackend.h"

namespace tavrel::report {

bool isDefaultPrinterName(const QString& name) {
    const QString n = name.trimmed();
    return n.isEmpty() || n.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0 ||
           n.compare(QStringLiteral("По умолчанию"), Qt::CaseInsensitive) == 0;
}

} // namespace tavrel::report
