// Any bytes given as a label template load or are refused with an error, never a crash; what
// loads saves and loads again, and prepares.
#include "platform/AppError.h"
#include "report/Report.h"
#include <cstdint>

using namespace tavrel::platform;
using namespace tavrel::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Report report;
    report.setValueCallback([](const QString& name) -> std::optional<QString> {
        if (name.startsWith(QLatin1String("My")))
            return QStringLiteral("значение\r\nстрока 2");
        return std::nullopt;
    });
    try {
        report.loadFromBytes(bytes, QStringLiteral("fuzz"));
    } catch (const AppError&) {
        return 0;
    }
    const QByteArray saved = report.model().save();
    Report again;
    try {
        again.loadFromBytes(saved, QStringLiteral("fuzz, saved"));
    } catch (const AppError&) {
        __builtin_trap(); // what we wrote ourselves must load
    }
    try {
        report.prepare();
    } catch (const AppError&) {
    }
    return 0;
}
