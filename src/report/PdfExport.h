#pragma once
#include "report/PreparedReport.h"
#include <QString>

namespace tavrel::report {

// Writes prepared pages into a PDF file, each page in its own paper size. Throws AppError when
// the file cannot be written.
void writePdf(const PreparedReport& pages, const QString& path, const QString& title = QString());
// Writes each page as a PNG image of the given resolution: the first page to `path`, further
// pages beside it with "_2", "_3"… before the extension. Throws AppError on failure.
void writePng(const PreparedReport& pages, const QString& path, double dpi);

} // namespace tavrel::report
