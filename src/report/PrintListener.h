#pragma once
#include <QString>
#include <functional>

namespace tavrel::report {

// Told around every job a report hands to its printer, from a print command or from the preview
// window: it may stop the job before it starts, and learns whether it came out.
class PrintListener {
  public:
    virtual ~PrintListener() = default;
    // Right before the job goes to the printer (before any print dialog). False: the job is not
    // printed, as if cancelled. An exception stops it as a failure.
    virtual bool beforePrint(int copies) = 0;
    // The printer took the job.
    virtual void printed() = 0;
    // Nothing came out: cancelled in the print dialog, or the printer failed.
    virtual void notPrinted() = 0;
    // What to do should the print system stop or abort the job later, after `printed()` (no
    // paper, head open): called from the event loop with the printer's reason and whether the
    // job still waits in the stopped printer's queue (see PrintJob::lost); it must not
    // refer to the listener, which is gone by then. None: nobody is told.
    virtual std::function<void(const QString& why, bool waiting)> whenLost() { return {}; }
};

} // namespace tavrel::report
