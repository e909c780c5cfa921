#pragma once
#include "platform/AppError.h"
#include <QByteArrayView>
#include <QString>

namespace tavrel::platform {

// A write that did not reach the disk whole. The message names the file and the system's reason;
// reason() is the reason alone, for callers that word their own message around it.
class FileWriteError : public AppError {
  public:
    FileWriteError(const QString& path, QString reason);
    const QString& reason() const noexcept { return reason_; }

  private:
    QString reason_;
};

// The system's reason for an errno value, in Russian ("Недостаточно места на диске" for ENOSPC).
QString systemErrorText(int errorNumber);

// Replaces `path` with `bytes` so that the file is either the old one or the whole new one:
// a temporary file beside it, every write checked, flushed to the disk, then renamed into place.
// On any failure the old file stays as it was, the temporary file is removed and FileWriteError
// is thrown. A new file gets the usual permissions; a replaced file keeps its own; a symbolic
// link is followed, so the file it names is replaced.
//
// QSaveFile is not enough: in Qt 6.4 commit() reports success when buffered data could not be
// written (a file cut at the size limit, success reported).
void writeFileAtomically(const QString& path, QByteArrayView bytes);

} // namespace tavrel::platform
