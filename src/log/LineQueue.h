#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace tavrel::log {

// Log lines on their way to the screen. Laying out a line in the log box and the status line
// cost more than the work a scan logs, so the lines of one turn of the event loop are shown
// together: `show` gets them joined by line breaks, and the last one for the status line.
// flush() shows what waits at once (before a message box, before the log is saved).
class LineQueue : public QObject {
  public:
    using Show = std::function<void(const QString& lines, const QString& last)>;
    explicit LineQueue(Show show, QObject* parent = nullptr);

    void add(const QString& line);
    void flush();

  private:
    Show show_;
    QStringList lines_;
};

} // namespace tavrel::log
