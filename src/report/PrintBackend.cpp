#include "report/PrintBackend.h"
#include "report/QtPrintBackend.h"

namespace {
std::shared_ptr<PrintBackend>& processSlot() {
    static std::shared_ptr<PrintBackend> backend;
    return backend;
}
} // namespace

void PrintBackend::setProcessBackend(std::shared_ptr<PrintBackend> backend) {
    processSlot() = std::move(backend);
}

std::shared_ptr<PrintBackend> PrintBackend::processBackend() {
    if (!processSlot())
        processSlot() = std::make_shared<QtPrintBackend>();
    return processSlot();
}

bool isDefaultPrinterName(const QString& name) {
    const QString n = name.trimmed();
    return n.isEmpty() || n.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0 ||
           n.compare(QStringLiteral("По умолчанию"), Qt::CaseInsensitive) == 0;
}
