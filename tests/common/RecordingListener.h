#pragma once
#include "report/PrintListener.h"
#include <QStringList>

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
    int count(const QString& e) const { return int(events.count(e)); }
};
