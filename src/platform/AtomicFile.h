#pragma once
#include "platform/AppError.h"
#include <QByteArrayView>
#include <QString>
#include <functional>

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

// Whether a written file is synced to the disk before it is renamed into place. A file the
// program makes again at will (kiz.bmp) only needs readers never to see half of it.
enum class Durability { Synced, Unsynced };

// Replaces `path` with `bytes` so that the file is either the old one or the whole new one:
// a temporary file beside it, every write checked, flushed to the disk, then renamed into place.
// On any failure the old file stays as it was, the temporary file is removed and FileWriteError
// is thrown. A new file gets the usual permissions; a replaced file keeps its own and its group
// (where the system lets the writer give it), and a file without any write permission is refused
// ("Нет доступа") even for root, as an office suite refuses to save over a read-only file; a
// chain of symbolic links is followed to its end, so the file it names is replaced (or made,
// when the last link names nothing yet).
//
// QSaveFile is not enough: in Qt 6.4 commit() reports success when buffered data could not be
// written (a file cut at the size limit, success reported).
void writeFileAtomically(const QString& path, QByteArrayView bytes,
                         Durability durability = Durability::Synced);

// The same for content that a library writes to a file of its own: `fill` gets the path of an
// empty temporary file in the target's folder and writes it, or replaces it by a rename (libzip
// does). It throws on failure; throwWriteError() words a failed system call. The result is then
// synced and renamed into place as above.
void writeFileAtomically(const QString& path, const std::function<void(const QString& temporaryPath)>& fill,
                         Durability durability = Durability::Synced);

// Writes a file that does not exist yet the same way, never replacing one: when `path` exists,
// or appears while it is written (another start of the program was quicker), nothing is written
// and the result is false.
bool writeNewFileAtomically(const QString& path, QByteArrayView bytes);

// Throws FileWriteError for `path` with the Russian reason of `errorNumber`.
[[noreturn]] void throwWriteError(const QString& path, int errorNumber);

// Temporary files of these writes are named "<start>.~tavrel-<pid>-<host>-XXXXXX", <start> being
// the first 40 bytes at most of the file's name: that file, empty, is the write's lock, held
// from its creation until the write is over; the data goes to the same name with ".new" (and
// libzip's scratch file gets a further suffix). A write killed midway leaves them behind; this
// removes those in `folder` whose lock it can take itself (a running write holds it, whatever
// its process id, machine or clock) and whose writer is gone besides: written by a process of
// this machine that no longer runs, or older than `staleAfterSeconds`. A write whose lock cannot
// be asked (no access, a share without locks) is left. Returns how many files were removed.
int removeStaleTemporaryFiles(const QString& folder, int staleAfterSeconds = 600);
// The start of the temporary file names a writer with this process id on this machine gives
// `target` (the rest is random).
QString temporaryFilePrefix(const QString& target, qint64 pid);

} // namespace tavrel::platform
