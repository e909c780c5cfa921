#include "log/OperationLog.h"
#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/Codepage.h"
#include <QDir>

namespace tavrel::log {

OperationLog::OperationLog(Sink sink, Clock clock) : sink_(std::move(sink)), clock_(std::move(clock)) {}

namespace {
QString stampOf(const QDateTime& when) {
    return when.toString(QStringLiteral("dd.MM.yy hh:mm:ss"));
}
} // namespace

QString OperationLog::line(const QString& message, const QDateTime& when) {
    return message + u' ' + stampOf(when);
}

void OperationLog::write(const QString& message) {
    if (!sink_)
        return;
    if (clock_) {
        sink_(line(message, clock_()));
        return;
    }
    const qint64 msecs = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = msecs >= 0 ? msecs / 1000 : (msecs - 999) / 1000;
    if (stamp_.isNull() || second != stampSecond_) {
        stamp_ = stampOf(QDateTime::fromMSecsSinceEpoch(msecs));
        stampSecond_ = second;
    }
    sink_(message + u' ' + stamp_);
}

QByteArray OperationLog::fileBytes(const QString& logText) {
    if (logText.isEmpty())
        return {};
    QString text = logText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QByteArray out;
    for (const QString& l : text.split(u'\n'))
        out += platform::ansi::encode(l) + "\r\n";
    return out;
}

void OperationLog::save(const QString& text, const QString& path) {
    const QByteArray bytes = fileBytes(text);
    try {
        platform::writeFileAtomically(path, bytes);
    } catch (const platform::FileWriteError& e) {
        throw platform::AppError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), e.reason()));
    }
}

} // namespace tavrel::log
