#pragma once
#include <QByteArray>
#include <QString>

namespace tavrel::office::embedded {

// Replaces the file at `path` with `bytes` so that a reader sees either the old file or the whole
// new one: a temporary file in the same folder, every write checked, flushed and synced to disk,
// then renamed over the old one. On failure the old file is left as it was and office::Error
// says why, naming the file.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace tavrel::office::embedded
