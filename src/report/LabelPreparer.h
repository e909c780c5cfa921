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
// With `gs1DataMatrix`, DataMatrix barcode objects whose data is a bare marking code (not
// already GS1 by "&1;" or "(AI)") are encoded as GS1: FNC1 first, group separators as FNC1.
// The texts of one label together may hold at most kMaxLabelTextChars characters: laying out
// more would stall printing (a cell of a megabyte in the table); the error names `source`, the
// template, the object and the limit.
constexpr qsizetype kMaxLabelTextChars = 20000;
PreparedReport prepareReport(ReportTemplate& report,
                             const std::function<std::optional<QString>(const QString&)>& hostValue,
                             bool gs1DataMatrix = false, const QString& source = QString());

} // namespace tavrel::report
