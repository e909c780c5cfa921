#pragma once
#include "report/PrintBackend.h"
#include <QSizeF>
#include <QStringList>
#include <vector>

namespace tavrel::report {

// A print backend for tests: each job is written as a PDF file into a folder
// (job-001.pdf, job-002.pdf, …) and remembered with its settings, so a test can check how many
// labels came out, to which printer, and what they hold. Optionally it knows a list of printer
// names and rejects others as the real backend does, and it can answer the print dialog with
// "cancel".
class PdfCaptureBackend : public PrintBackend {
  public:
    struct Job {
        QString file;
        QString printerName;
        int copies = 1;
        bool showDialog = true;
        QString title;
        int pageCount = 0;
        QSizeF pageSizeMm;
    };

    explicit PdfCaptureBackend(QString folder);
    PrintResult print(const PrintJob& job) override;

    // Names of the printers that exist; empty (the default) accepts every name.
    void setKnownPrinters(QStringList names) { knownPrinters_ = std::move(names); }
    // When set, a job that asks for the print dialog is cancelled there.
    void setCancelDialogs(bool cancel) { cancelDialogs_ = cancel; }

    int jobCount() const { return int(jobs_.size()); }
    const std::vector<Job>& jobs() const { return jobs_; }
    QString folder() const { return folder_; }

  private:
    QString folder_;
    QStringList knownPrinters_;
    bool cancelDialogs_ = false;
    std::vector<Job> jobs_;
};

} // namespace tavrel::report
