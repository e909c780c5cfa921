#include "office/embedded/ZipArchive.h"
#include "office/embedded/Messages.h"
#include "platform/AtomicFile.h"
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

namespace tavrel::office::embedded {
namespace {

struct ZipErrorText {
    zip_error_t error;
    ZipErrorText() { zip_error_init(&error); }
    ~ZipErrorText() { zip_error_fini(&error); }
    QString text() { return QString::fromLocal8Bit(zip_error_strerror(&error)); }
};

struct SourceFree {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceFree>;

struct FileClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

struct ArchiveDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveDiscard>;

// OLE compound files: how Office stores an encrypted (password-protected) .xlsx or .docx.
bool isCompoundFile(const QByteArray& bytes) {
    return bytes.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1"));
}

SourcePtr bufferSource(const QByteArray& bytes, ZipErrorText& err) {
    return SourcePtr(zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &err.error));
}

} // namespace

ZipArchive::ZipArchive(const QByteArray& bytes, QString path, QString kind, const Limits& limits)
    : bytes_(bytes), path_(std::move(path)), kind_(std::move(kind)), limits_(limits) {
    if (isCompoundFile(bytes_))
        throw messages::encrypted(path_);
    ZipErrorText err;
    SourcePtr src = bufferSource(bytes_, err);
    if (!src)
        throw messages::fileUnreadable(path_, err.text());
    archive_ = zip_open_from_source(src.get(), ZIP_RDONLY, &err.error);
    if (!archive_)
        throw messages::notZip(path_, kind_);
    src.release(); // the archive owns its source now
    if (zip_get_num_entries(archive_, 0) > limits_.maxEntries) {
        zip_discard(archive_);
        archive_ = nullptr;
        throw messages::fileTooLarge(path_);
    }
}

ZipArchive::~ZipArchive() {
    if (archive_)
        zip_discard(archive_);
}

QString ZipArchive::findPart(const QString& name) const {
    QString wanted = name.startsWith(QLatin1Char('/')) ? name.mid(1) : name;
    const QByteArray utf8 = wanted.toUtf8();
    if (zip_name_locate(archive_, utf8.constData(), ZIP_FL_ENC_GUESS) >= 0)
        return wanted;
    const zip_int64_t n = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* entry = zip_get_name(archive_, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (entry && QString::fromUtf8(entry).compare(wanted, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(entry);
    }
    return {};
}

QByteArray ZipArchive::read(const QString& name) {
    QByteArray out;
    readStream(name, [&](const char* data, qsizetype size) { out.append(data, size); });
    return out;
}

void ZipArchive::readStream(const QString& name, const std::function<void(const char*, qsizetype)>& sink) {
    const QString part = findPart(name);
    if (part.isEmpty())
        throw messages::partMissing(path_, kind_, name);
    const QByteArray utf8 = part.toUtf8();
    const zip_int64_t index = zip_name_locate(archive_, utf8.constData(), ZIP_FL_ENC_GUESS);
    zip_stat_t st;
    zip_stat_init(&st);
    if (index < 0 || zip_stat_index(archive_, zip_uint64_t(index), 0, &st) < 0)
        throw messages::partMissing(path_, kind_, name);
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        throw messages::encrypted(path_);
    // The compressed size bounds the ratio; the inflated size in the header is never trusted.
    const std::int64_t compressed =
        (st.valid & ZIP_STAT_COMP_SIZE) ? std::int64_t(std::min<zip_uint64_t>(st.comp_size, 1ULL << 40)) : 0;
    std::unique_ptr<zip_file_t, FileClose> file(zip_fopen_index(archive_, zip_uint64_t(index), 0));
    if (!file)
        throw messages::partUnreadable(path_, part, QString::fromLocal8Bit(zip_strerror(archive_)));
    std::int64_t partBytes = 0;
    char chunk[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), chunk, sizeof chunk);
        if (n < 0)
            throw messages::partUnreadable(path_, part,
                                           QString::fromLocal8Bit(zip_file_strerror(file.get())));
        if (n == 0)
            break;
        inflated_ += n;
        partBytes += n;
        if (partBytes > limits_.maxPartBytes)
            throw messages::partTooLarge(path_, part, limits_.maxPartBytes);
        if (inflated_ > limits_.maxTotalBytes)
            throw messages::partTooLarge(path_, part, limits_.maxTotalBytes);
        if (partBytes > limits_.inflateRatioAfterBytes && partBytes / limits_.maxInflateRatio > compressed)
            throw messages::partInflatesTooMuch(path_, part, limits_.maxInflateRatio);
        sink(chunk, qsizetype(n));
    }
}

// libzip edits the archive in a file, not in memory: writing back into a buffer source frees a
// buffer twice in libzip 1.7.3 (found by fuzzing).
void ZipArchive::writeReplaced(const QByteArray& archive, const std::vector<Entry>& entries,
                               const QString& file, const QString& path) {
    const QByteArray name = QFile::encodeName(file);
    {
        const int fd = ::open(name.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            platform::throwWriteError(path, errno);
        for (qsizetype done = 0; done < archive.size();) {
            const ssize_t n = ::write(fd, archive.constData() + done, size_t(archive.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                const int error = n < 0 ? errno : ENOSPC;
                ::close(fd);
                platform::throwWriteError(path, error);
            }
            done += n;
        }
        if (::close(fd) != 0)
            platform::throwWriteError(path, errno);
    }
    if (entries.empty())
        return;
    int code = 0;
    ArchivePtr z(zip_open(name.constData(), 0, &code));
    if (!z) {
        ZipErrorText err;
        zip_error_init_with_code(&err.error, code);
        throw messages::saveFailed(path, err.text());
    }
    // A system call libzip made failed: its reason, in Russian, as every other write reports it.
    const auto fail = [&](zip_t* archive) {
        zip_error_t* error = zip_get_error(archive);
        if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0)
            platform::throwWriteError(path, zip_error_code_system(error));
        throw messages::saveFailed(path, QString::fromLocal8Bit(zip_error_strerror(error)));
    };
    for (const Entry& entry : entries) {
        const QByteArray utf8 = entry.name.toUtf8();
        const zip_int64_t index = zip_name_locate(z.get(), utf8.constData(), ZIP_FL_ENC_GUESS);
        // libzip keeps the buffer until the archive is written, so give it a copy it frees itself.
        void* copy = std::malloc(size_t(std::max<qsizetype>(entry.content.size(), 1)));
        if (!copy)
            platform::throwWriteError(path, ENOMEM);
        std::memcpy(copy, entry.content.constData(), size_t(entry.content.size()));
        zip_source_t* data = zip_source_buffer(z.get(), copy, zip_uint64_t(entry.content.size()), 1);
        if (!data) {
            std::free(copy);
            fail(z.get());
        }
        const bool ok = index >= 0 ? zip_file_replace(z.get(), zip_uint64_t(index), data, 0) == 0
                                   : zip_file_add(z.get(), utf8.constData(), data, ZIP_FL_ENC_UTF_8) >= 0;
        if (!ok) {
            zip_source_free(data);
            fail(z.get());
        }
    }
    if (zip_close(z.get()) < 0)
        fail(z.get());
    z.release(); // zip_close freed it
}

} // namespace tavrel::office::embedded
