#pragma once
// The import without a window: the embedded Office backend on real files, a working table, a
// log that keeps its messages, scripted dialogs and a view that records what the window shows.
#include "FakeDialogs.h"
#include "ReportTestSupport.h" // readable failure messages for Qt texts
#include "SampleDesk.h"
#include "TestDir.h"
#include "import/ImportChain.h"
#include "import/ImportView.h"
#include "log/OperationLog.h"
#include "office/Automation.h"
#include "office/embedded/Clipboard.h"
#include "office/embedded/EmbeddedAutomation.h"
#include "platform/ErrorBox.h"
#include "table/WorkingTable.h"
#include <functional>
#include <vector>

namespace importtest {

using Next = tavrel::import::ImportChain::Next;

struct RecordingView : tavrel::import::ImportView {
    QStringList files;
    int position = 0, maximum = 100;
    std::vector<std::pair<int, int>> progressShown; // every (position, maximum) shown
    QString loadedRows;
    int broughtToFront = 0;
    int pendingHandled = 0;
    std::function<void()> onPending; // what "the operator" does while the scan lets the window run

    void showKizFiles(const QStringList& paths) override { files = paths; }
    void showProgress(int p, int m) override {
        position = p;
        maximum = m;
        progressShown.emplace_back(p, m);
    }
    void showLoadedRows(const QString& text) override { loadedRows = text; }
    void bringToFront() override { ++broughtToFront; }
    void processPendingMessages() override {
        ++pendingHandled;
        if (onPending)
            onPending();
    }
};

struct RecordingClipboard : tavrel::office::embedded::Clipboard {
    QString text;
    int copies = 0;
    void setText(const QString& t) override {
        text = t;
        ++copies;
    }
};

// The embedded backend, counting the instances it makes.
struct CountingAutomation : tavrel::office::Automation {
    explicit CountingAutomation(const tavrel::office::embedded::EmbeddedServices& s) : inner(s) {}
    std::unique_ptr<tavrel::office::ExcelApplication> createExcel() override {
        ++excels;
        return inner.createExcel();
    }
    std::unique_ptr<tavrel::office::WordApplication> createWord() override {
        ++words;
        return inner.createWord();
    }
    tavrel::office::embedded::EmbeddedAutomation inner;
    int excels = 0, words = 0;
};

inline tavrel::office::embedded::EmbeddedServices servicesWith(RecordingClipboard* clipboard) {
    tavrel::office::embedded::EmbeddedServices s;
    s.clipboard = clipboard;
    return s;
}

const QString kStamp = QStringLiteral(" 01.03.26 09:30:00");

struct Harness {
    RecordingClipboard clipboard;
    CountingAutomation automation{servicesWith(&clipboard)};
    tavrel::table::WorkingTable table;
    QStringList log; // messages, without their time stamps
    tavrel::log::OperationLog operationLog{
        [this](const QString& line) { log << (line.endsWith(kStamp) ? line.chopped(kStamp.size()) : line); },
        [] { return QDateTime(QDate(2026, 3, 1), QTime(9, 30, 0)); }};
    FakeDialogs dialogs;
    RecordingView view;
    tavrel::import::ImportChain chain{{&automation, &table, &operationLog, &dialogs, &view}};
    tavrel::settings::DeskOptions options;
    TestDir dir;

    // Runs a command as the window does: an error ends it in the standard error box.
    bool guarded(const std::function<void()>& step) { return tavrel::platform::runGuarded(dialogs, step); }

    // "Загрузить данные из файлов " and the steps its timers start, without their pauses, as
    // the window's timer handlers run them. Returns the timers started, in order.
    std::vector<Next> runChain() {
        std::vector<Next> timers;
        Next next = Next::Nothing;
        if (!guarded([&] { next = chain.startKizBatch(options); }))
            return timers;
        while (next != Next::Nothing) {
            timers.push_back(next);
            const Next now = next;
            next = Next::Nothing;
            guarded([&] {
                if (now == Next::FindKis)
                    next = chain.findKis(options);
                else if (now == Next::Nom)
                    next = chain.findNomExcel(options);
                else
                    next = chain.loadTextStickers(loadTexts);
            });
        }
        return timers;
    }
    bool loadTexts = true; // the check box "загружать тексты стикеров"

    // A folder of this test holding copies of fixture files (name in the folder, fixture file).
    QString folder(const QString& name, const std::vector<std::pair<QString, QString>>& files) {
        const QString f = dir.path(name);
        QDir().mkpath(f);
        for (const auto& [target, source] : files)
            QFile::copy(source, f + QLatin1Char('/') + target);
        return f;
    }
    static QString fixture(const QString& name) {
        return sampledesk::importFixtures() + QLatin1Char('/') + name;
    }

    QStringList row(int r) const {
        QStringList cells;
        for (int c = 0; c < tavrel::table::kColumnCount; ++c)
            cells << table.cell(c, r);
        return cells;
    }
};

} // namespace importtest
