#pragma once
#include "report/PrintListener.h"
#include <QStringList>
#include <memory>

// Records what a report tells its listener around each job; `allow` decides beforePrint.
struct RecordingListener : tavrel::report::PrintListener {
    QStringList events;
    bool allow = true;
    bool beforePrint(int copies) override {
        events << QStringLiteral("before %1").arg(copies);
        return allow;
    }
    void printed() override { events << QStringLiteral("printed"); }
    void notPrinted() override { events << QStringLiteral("not printed"); }
    // Jobs the print system lost after taking them, with its reason (kept past the listener);
    // a job that waits in a stopped printer's queue is recorded with "ждёт: " before it.
    std::shared_ptr<QStringList> lost = std::make_shared<QStringList>();
    std::function<void(const QString&, bool)> whenLost() override {
        return [l = lost](const QString& why, bool waiting) {
            l->append(waiting ? QStringLiteral("ждёт: ") + why : why);
        };
    }
    int count(const QString& e) const { return int(events.count(e)); }
};
