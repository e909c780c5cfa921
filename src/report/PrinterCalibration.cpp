#include "report/PrinterCalibration.h"
#include "platform/AppError.h"
#include "settings/ProfileString.h"
#include <QRegularExpression>
#include <cmath>

namespace tavrel::report {

namespace {

constexpr double kMaxOffsetMm = 100;
constexpr int kMinDarkness = 1;
constexpr int kMaxDarkness = 30;

[[noreturn]] void badValue(const QString& section, const QString& key, const QString& value,
                           const QString& expected) {
    throw platform::AppError(QStringLiteral("Неверное значение %1=%2 в разделе [%3] файла настроек: %4")
                                 .arg(key, value, section, expected));
}

} // namespace

QString printerCalibrationSection(const QString& printerName) {
    return QStringLiteral("Printer:") + printerName;
}

std::optional<double> parseOffsetMm(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    if (!number.match(t).hasMatch())
        return std::nullopt;
    QString c = t;
    c.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = c.toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::abs(v) > kMaxOffsetMm)
        return std::nullopt;
    return v;
}

PrinterCalibration readPrinterCalibration(const QString& settingsFile, const QString& printerName) {
    PrinterCalibration cal;
    if (settingsFile.isEmpty() || printerName.isEmpty())
        return cal;
    const QString section = printerCalibrationSection(printerName);
    auto offset = [&](const QString& key) {
        const QString value = settings::readProfileString(settingsFile, section, key, QString());
        const auto mm = parseOffsetMm(value);
        if (!mm)
            badValue(section, key, value,
                     QStringLiteral("ожидается смещение в миллиметрах от -100 до 100, например 0,5"));
        return *mm;
    };
    cal.offsetXmm = offset(QStringLiteral("OffsetX"));
    cal.offsetYmm = offset(QStringLiteral("OffsetY"));
    const QString darkness =
        settings::readProfileString(settingsFile, section, QStringLiteral("Darkness"), QString());
    if (!darkness.trimmed().isEmpty()) {
        bool ok = false;
        const int d = darkness.trimmed().toInt(&ok);
        if (!ok || d < kMinDarkness || d > kMaxDarkness)
            badValue(section, QStringLiteral("Darkness"), darkness,
                     QStringLiteral("ожидается целое число от %1 до %2").arg(kMinDarkness).arg(kMaxDarkness));
        cal.darkness = d;
    }
    return cal;
}

PrinterCalibration readPrinterCalibration(const QString& printerName) {
    return readPrinterCalibration(settings::settingsFilePath(), printerName);
}

} // namespace tavrel::report
