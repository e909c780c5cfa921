#pragma once
#include <QDateTime>
#include <QString>
#include <functional>

namespace tavrel::log {

// The operator's record of events. Each line goes to a sink: the window binds it to the log box
// and the status line, tests to a list.
class OperationLog {
  public:
    using Clock = std::function<QDateTime()>;
    using Sink = std::function<void(const QString& line)>;

    explicit OperationLog(Sink sink, Clock clock = {});

    // Hands "message stamp" to the sink.
    void write(const QString& message);

    // Writes a log's whole text (as the operator sees it, edits included) in the ANSI code page
    // with CR LF after every line. Throws AppError "Cannot create file "<path>". <reason>".
    static void save(const QString& text, const QString& path);

    static QString line(const QString& message, const QDateTime& when);
    // Bytes of a saved log for its text.
    static QByteArray fileBytes(const QString& text);

  private:
    Sink sink_;
    Clock clock_; // empty: the system clock
    // With the system clock the stamp is formatted once a second: the local time of an instant
    // costs microseconds, the instant itself nanoseconds.
    qint64 stampSecond_ = 0;
    QString stamp_;
};

} // namespace tavrel::log
