#pragma once
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <vector>

namespace tavrel::report {

// Submits a print job's PDF to a CUPS queue and says whether the print system accepted it: the
// job id, or an AppError with the scheduler's reason (a queue that rejects jobs, an unknown
// queue, no scheduler). `options` are CUPS job options: name, value, name, value, …
int submitCupsJob(const QString& queue, const QString& pdfPath, const QString& title,
                  const QStringList& options);

// Follows jobs that CUPS accepted for a short while, on the window's thread: every half second
// it asks the scheduler for their state. When the printer aborts or cancels one (a backend that
// failed) it calls the job's `lost` with the printer's reason; when the printer stops (no paper,
// head open) while the job waits in its queue, it says so once with `waiting` set: the job comes
// out once the printer goes on again, so it must not be printed a second time, and the watch
// follows it on. A job that completed, or that is still on its way when the time is up, is let
// go quietly.
class CupsJobWatch : public QObject {
  public:
    explicit CupsJobWatch(std::chrono::milliseconds followFor = std::chrono::seconds(60));
    void follow(int jobId, const QString& queue, std::function<void(const QString& why, bool waiting)> lost);
    int following() const { return int(jobs_.size()); }

    // A job's state as the scheduler tells it.
    struct State {
        int state = 0;   // ipp_jstate_t; 0 when the scheduler could not be asked
        QString message; // the printer's or the job's state message
        bool printerStopped = false;
    };
    static State stateOf(int jobId, const QString& queue);

  private:
    struct Job {
        int id;
        QString queue;
        std::function<void(const QString&, bool)> lost;
        std::chrono::steady_clock::time_point until;
        bool toldWaiting = false;
    };
    void poll();

    std::chrono::milliseconds followFor_;
    QTimer timer_;
    std::vector<Job> jobs_;
};

} // namespace tavrel::report
