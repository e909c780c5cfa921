#pragma once
#include "office/embedded/Limits.h"
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

struct zip;
struct zip_source;

namespace tavrel::office::embedded {

// A zip archive (the package of a .xlsx or .docx) read from memory. Parts are inflated on
// demand with the sizes counted as they come out, so a bomb stops at the caps. `path` is only
// used to name the file in messages; `kind` says what the file should have been ("книгой Excel").
class ZipArchive {
  public:
    ZipArchive(const QByteArray& bytes, QString path, QString kind, const Limits& limits);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // The archive's own spelling of a part name, found exactly or, as OPC allows, regardless of
    // letter case; empty when there is none.
    QString findPart(const QString& name) const;
    // The inflated bytes of a part; throws when it is missing, encrypted, broken or too large.
    QByteArray read(const QString& name);
    // The same bytes handed to `sink` as they are inflated, a chunk at a time, so that a reader
    // that keeps less than the part holds less; the caps are checked before each chunk.
    void readStream(const QString& name, const std::function<void(const char*, qsizetype)>& sink);

    // Writes `archive` to `file` with these entries' contents replaced (or added) and every other
    // entry copied unchanged. libzip writes its result beside `file` and renames it over `file`,
    // so `file` must lie in the folder of the workbook being saved: a full /tmp then cannot fail
    // a save whose own disk has room. A failed system call throws platform::FileWriteError naming
    // `path`; anything else libzip refuses throws the save error.
    struct Entry {
        QString name;
        QByteArray content;
    };
    static void writeReplaced(const QByteArray& archive, const std::vector<Entry>& entries,
                              const QString& file, const QString& path);

  private:
    QByteArray bytes_;
    QString path_;
    QString kind_;
    Limits limits_;
    std::int64_t inflated_ = 0;
    zip* archive_ = nullptr;
};

} // namespace tavrel::office::embedded
