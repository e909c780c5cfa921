#pragma once
// What the import benchmarks share: a desk written by samples/make_sample_desk.py and the import
// chain over its own embedded office, table and log, with no window.
#include "BenchSupport.h"
#include "import/ImportChain.h"
#include "import/ImportView.h"
#include "log/OperationLog.h"
#include "office/embedded/Clipboard.h"
#include "office/embedded/EmbeddedAutomation.h"
#include "settings/DeskOptions.h"
#include "table/WorkingTable.h"
#include <QProcess>
#include <cstdio>
#include <cstdlib>

namespace bench {

struct QuietImportView : tavrel::import::ImportView {
    void showKizFiles(const QStringList&) override {}
    void showProgress(int, int) override {}
    void showLoadedRows(const QString&) override {}
    void bringToFront() override {}
    void processPendingMessages() override {}
};

struct NoClipboard : tavrel::office::embedded::Clipboard {
    void setText(const QString&) override {}
};

// A failure would make the figure meaningless: an error box stops the benchmark loudly.
class FailingDialogs : public NoDialogs {
  public:
    void error(const QString& text) override {
        std::fprintf(stderr, "import failed: %s\n", qPrintable(text));
        std::exit(1);
    }
};

// Writes a sample desk into `dir` (the generator's options, e.g. {"--workbooks", "4"}).
inline void writeSampleDesk(const QString& dir, const QStringList& options, int timeoutMs) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral(TAVREL_SOURCE_DIR "/samples/make_sample_desk.py"), dir} + options);
    if (!p.waitForFinished(timeoutMs) || p.exitCode() != 0) {
        std::fprintf(stderr, "make_sample_desk.py failed\n");
        std::exit(1);
    }
}

inline tavrel::settings::DeskOptions sampleDeskOptions(const QString& dir) {
    tavrel::settings::DeskOptions options;
    options.kizFolder = dir + QStringLiteral("/КИЗ");
    options.kizReportFile = dir + QStringLiteral("/Отчет по КИЗ.xlsx");
    options.stickerTextFile = dir + QStringLiteral("/Тексты стикеров.docx");
    return options;
}

// The import chain with everything it works on.
template <class Dialogs = FailingDialogs> struct ImportRig {
    NoClipboard clipboard;
    tavrel::office::embedded::EmbeddedServices services = [this] {
        tavrel::office::embedded::EmbeddedServices s;
        s.clipboard = &clipboard;
        return s;
    }();
    tavrel::office::embedded::EmbeddedAutomation automation{services};
    tavrel::table::WorkingTable table;
    tavrel::log::OperationLog log{{}};
    Dialogs dialogs;
    QuietImportView view;
    tavrel::import::ImportChain chain{{&automation, &table, &log, &dialogs, &view}};
};

} // namespace bench
