#include "report/ui/PrinterResolutionCache.h"
#include <QRegularExpression>
#include <cups/cups.h>
#include <memory>

namespace tavrel::report {

namespace {

struct DestFree {
    void operator()(cups_dest_t* d) const { cupsFreeDests(1, d); }
};
struct DinfoFree {
    void operator()(cups_dinfo_t* d) const { cupsFreeDestInfo(d); }
};

PrinterRaster fromIpp(ipp_attribute_t* attr) {
    if (!attr || ippGetValueTag(attr) != IPP_TAG_RESOLUTION || ippGetCount(attr) < 1)
        return {};
    int y = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    const int x = ippGetResolution(attr, 0, &y, &units);
    const double toDpi = units == IPP_RES_PER_CM ? 2.54 : 1.0;
    if (x <= 0 || y <= 0)
        return {};
    return PrinterRaster{x * toDpi, y * toDpi};
}

} // namespace

std::optional<PrinterRaster> parseCupsResolution(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d+)(?:x(\\d+))?(dpi|dpcm)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const double toDpi = m.captured(3).compare(QLatin1String("dpcm"), Qt::CaseInsensitive) == 0 ? 2.54 : 1.0;
    const double x = m.captured(1).toDouble() * toDpi;
    const double y = (m.captured(2).isEmpty() ? m.captured(1) : m.captured(2)).toDouble() * toDpi;
    if (x <= 0 || y <= 0)
        return std::nullopt;
    return PrinterRaster{x, y};
}

PrinterRaster queryCupsPrinterRaster(const QString& printerName) {
    const QByteArray name = printerName.toUtf8();
    std::unique_ptr<cups_dest_t, DestFree> dest(
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr));
    if (!dest)
        return {};
    // The queue's own default, as the job will get it when it sends no resolution.
    for (const char* option : {"Resolution", "printer-resolution"}) {
        if (const char* value = cupsGetOption(option, dest->num_options, dest->options)) {
            if (const auto raster = parseCupsResolution(QString::fromUtf8(value)))
                return *raster;
        }
    }
    std::unique_ptr<cups_dinfo_t, DinfoFree> info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
    if (!info)
        return {};
    return fromIpp(cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest.get(), info.get(), "printer-resolution"));
}

PrinterRaster PrinterResolutionCache::rasterOf(const QString& printerName) {
    const auto it = known_.constFind(printerName);
    if (it != known_.constEnd())
        return *it;
    const PrinterRaster raster = lookup_ ? lookup_(printerName) : PrinterRaster{};
    if (raster.isKnown())
        known_.insert(printerName, raster);
    return raster;
}

PrinterRaster PrinterResolutionCache::rasterOfJob(const QString& printerName,
                                                  const QStringList& cupsOptions) {
    for (qsizetype i = 0; i + 1 < cupsOptions.size(); i += 2) {
        if (cupsOptions[i] == QLatin1String("Resolution") ||
            cupsOptions[i] == QLatin1String("printer-resolution")) {
            if (const auto chosen = parseCupsResolution(cupsOptions[i + 1]))
                return *chosen;
        }
    }
    return rasterOf(printerName);
}

} // namespace tavrel::report
