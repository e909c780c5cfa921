#pragma once
#include "report/PreparedReport.h"
#include "report/PrintBackend.h"
#include <QString>
#include <functional>
#include <optional>

namespace tavrel::report {

// The label engine's own windows: the preview and the designer. The engine stays free of
// widgets; the program hands it the real windows (QtReportUi), tests hand it their own.
class ReportUi {
  public:
    using PrintOnce = std::function<PrintResult()>;
    using ValueFor = std::function<std::optional<QString>(const QString& name)>;

    virtual ~ReportUi() = default;
    // Shows prepared pages until the operator closes them; `printOnce` prints them once (the
    // operator may print several times).
    virtual void preview(const PreparedReport& pages, const QString& title, const PrintOnce& printOnce) = 0;
    // Opens the designer over the template at `path` and returns when it is closed. `valueFor`
    // gives the label variables' values for the designer's preview.
    virtual void design(const QString& path, const ValueFor& valueFor) = 0;
};

} // namespace tavrel::report
