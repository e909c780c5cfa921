#pragma once
#include "report/PreparedReport.h"
#include "report/ReportModel.h"
#include <functional>
#include <optional>

namespace tavrel::report {

// Lays out a template's pages and bands and evaluates every expression of its text objects.
// Names are looked up in this order: `hostValue` (the program's value callback; an assigned
// text wins even when empty), the template's variables list (case-insensitive), then the
// engine's own names Date, Time, Page, Page#, TotalPages, TotalPages#, Line and Line#.
// An expression that cannot be evaluated throws AppError naming the object and the expression.
// Pictures are taken from the template after all expressions are evaluated, so a picture that
// the callback replaces while the label is prepared is the one printed.
PreparedReport prepareReport(ReportTemplate& report,
                             const std::function<std::optional<QString>(const QString&)>& hostValue);

} // namespace tavrel::report
