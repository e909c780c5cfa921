#include "log/LineQueue.h"
#include <utility>

namespace tavrel::log {

LineQueue::LineQueue(Show show, QObject* parent) : QObject(parent), show_(std::move(show)) {}

void LineQueue::add(const QString& line) {
    if (lines_.isEmpty())
        QMetaObject::invokeMethod(this, &LineQueue::flush, Qt::QueuedConnection);
    lines_ << line;
}

void LineQueue::flush() {
    if (lines_.isEmpty())
        return;
    const QStringList lines = std::exchange(lines_, {});
    show_(lines.join(u'\n'), lines.last());
}

} // namespace tavrel::log
