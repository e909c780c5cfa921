#include "settings/ProfileString.h"
#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/Codepage.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cerrno>
#include <cstring>
#include <vector>

namespace tavrel::settings {

namespace {

QString g_settingsFile;

// The file's own encoding is kept when it is rewritten: a Unicode file stays Unicode. A file
// without a byte order mark is UTF-8 when it is wholly valid UTF-8 and holds a character beyond
// ASCII (what a Linux editor writes; text in the ANSI code page is practically never valid UTF-8),
// and otherwise in the ANSI code page.
enum class FileEncoding { Ansi, Utf16LE, Utf8, Utf8WithoutBom };

bool isUtf8BeyondAscii(QByteArrayView raw) {
    // Stops at the first byte that cannot be UTF-8: a file in the code page is told at once.
    bool beyondAscii = false;
    const auto* p = reinterpret_cast<const uchar*>(raw.data());
    const auto* const end = p + raw.size();
    while (p < end) {
        // ASCII runs, a word at a time: most of a settings file.
        quint64 word;
        if (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080ULL) == 0)) {
            p += 8;
            continue;
        }
        const uchar c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        beyondAscii = true;
        int more = 0;
        char32_t cp = 0, least = 0;
        if (c >= 0xC2 && c <= 0xDF)
            more = 1, cp = c & 0x1F, least = 0x80;
        else if (c >= 0xE0 && c <= 0xEF)
            more = 2, cp = c & 0x0F, least = 0x800;
        else if (c >= 0xF0 && c <= 0xF4)
            more = 3, cp = c & 0x07, least = 0x10000;
        else
            return false;
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += more + 1;
    }
    return beyondAscii;
}

QString decodeFile(const QByteArray& raw, FileEncoding* encoding = nullptr) {
    FileEncoding e = FileEncoding::Ansi;
    QString text;
    if (raw.startsWith("\xFF\xFE")) {
        e = FileEncoding::Utf16LE;
        text = QStringDecoder(QStringDecoder::Utf16LE).decode(raw.sliced(2));
    } else if (raw.startsWith("\xEF\xBB\xBF")) {
        e = FileEncoding::Utf8;
        text = QString::fromUtf8(raw.sliced(3));
    } else if (isUtf8BeyondAscii(raw)) {
        e = FileEncoding::Utf8WithoutBom;
        text = QString::fromUtf8(raw);
    } else {
        text = platform::ansi::decode(raw);
    }
    if (encoding)
        *encoding = e;
    return text;
}

QByteArray encodeFile(const QString& text, FileEncoding encoding) {
    switch (encoding) {
    case FileEncoding::Utf16LE:
        return QByteArray("\xFF\xFE") + QStringEncoder(QStringEncoder::Utf16LE).encode(text);
    case FileEncoding::Utf8:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case FileEncoding::Utf8WithoutBom:
        return text.toUtf8();
    case FileEncoding::Ansi:
        break;
    }
    return platform::ansi::encode(text);
}

// "[name]" lines: the name, or a null text for other lines.
QString sectionOf(QStringView line) {
    const QStringView t = line.trimmed();
    if (!t.startsWith(u'['))
        return {};
    const qsizetype close = t.indexOf(u']');
    if (close < 1)
        return {};
    return t.sliced(1, close - 1).trimmed().toString();
}

bool isKeyLine(QStringView line, const QString& key) {
    const qsizetype eq = line.indexOf(u'=');
    return eq >= 0 && line.first(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0;
}

// The value of a key line: trimmed, one enclosing pair of matching quotes removed, cut to length.
QString valueOf(QStringView line) {
    QStringView v = line.sliced(line.indexOf(u'=') + 1).trimmed();
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    return v.left(kProfileValueMax).toString();
}

} // namespace

QString readProfileString(const QString& file, const QString& section, const QString& key,
                          const QString& defaultValue) {
    QFile f(file);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return QString();
    const QString text = decodeFile(f.readAll());
    bool inSection = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString name = sectionOf(line);
        if (!name.isNull()) {
            if (inSection)
                break;
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection || !isKeyLine(line, key))
            continue;
        return valueOf(line);
    }
    return defaultValue;
}

ProfileSnapshot ProfileSnapshot::read(const QString& file) {
    ProfileSnapshot s;
    QFile f(file);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return s;
    s.exists_ = true;
    const QString text = decodeFile(f.readAll());
    std::map<QString, QString>* current = nullptr; // null outside a section or in a repeated one
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString name = sectionOf(line);
        if (!name.isNull()) {
            const QString folded = name.toCaseFolded();
            current = s.sections_.count(folded) ? nullptr : &s.sections_[folded];
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!current || eq < 0)
            continue;
        const QString key = line.first(eq).trimmed().toString().toCaseFolded();
        if (!current->count(key))
            current->emplace(key, valueOf(line));
    }
    return s;
}

QString ProfileSnapshot::value(const QString& section, const QString& key,
                               const QString& defaultValue) const {
    if (!exists_)
        return QString();
    const auto s = sections_.find(section.toCaseFolded());
    if (s == sections_.end())
        return defaultValue;
    const auto v = s->second.find(key.toCaseFolded());
    return v == s->second.end() ? defaultValue : v->second;
}

void writeProfileString(const QString& file, const QString& section, const QString& key,
                        const QString& value) {
    // The message names the file, then the system's reason.
    const auto refused = [&](const QString& reason) {
        return platform::AppError(
            QStringLiteral("Unable to write to %1. %2").arg(QDir::toNativeSeparators(file), reason));
    };
    QString text;
    FileEncoding encoding = FileEncoding::Ansi;
    {
        QFile f(file);
        if (f.exists()) {
            if (!f.open(QIODevice::ReadOnly)) {
                const int error = errno; // Qt opens with open(2) and keeps its errno
                throw refused(platform::systemErrorText(QFileInfo(file).isDir() ? EISDIR : error));
            }
            text = decodeFile(f.readAll(), &encoding);
        }
    }
    if (encoding == FileEncoding::Ansi) {
        // The file is in the ANSI code page: a character it lacks would come back as "?", and a
        // path would then lead nowhere. Say so instead of writing a wrong value.
        platform::ansi::Unmappable lost;
        platform::ansi::encode(key + value, &lost);
        if (lost.count > 0)
            throw platform::AppError(
                QStringLiteral("Значение «%1» ключа %2 нельзя записать в файл настроек %3: символа «%4» "
                               "нет в кодировке Windows-1251")
                    .arg(value, key, QDir::toNativeSeparators(file), QString::fromUcs4(&lost.first, 1)));
    }
    const QString keyLine = key + u'=' + value;

    // Lines with their positions: [begin, end) is the text, next is where the following line starts.
    struct Line {
        qsizetype begin, end, next;
    };
    std::vector<Line> lines;
    for (qsizetype pos = 0; pos < text.size();) {
        const qsizetype nl = text.indexOf(u'\n', pos);
        const qsizetype next = nl < 0 ? text.size() : nl + 1;
        qsizetype end = nl < 0 ? text.size() : nl;
        if (end > pos && text[end - 1] == u'\r')
            --end;
        lines.push_back({pos, end, next});
        pos = next;
    }

    qsizetype sectionAt = -1, lastContent = -1, keyAt = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        const QStringView line = QStringView(text).sliced(lines[i].begin, lines[i].end - lines[i].begin);
        const QString name = sectionOf(line);
        if (!name.isNull()) {
            if (sectionAt >= 0)
                break;
            if (name.compare(section, Qt::CaseInsensitive) == 0)
                sectionAt = lastContent = qsizetype(i);
            continue;
        }
        if (sectionAt < 0)
            continue;
        if (!line.trimmed().isEmpty())
            lastContent = qsizetype(i);
        if (isKeyLine(line, key)) {
            keyAt = qsizetype(i);
            break;
        }
    }

    QString out;
    if (keyAt >= 0) {
        const Line& l = lines[size_t(keyAt)];
        out = text.left(l.begin) + keyLine + text.mid(l.end);
    } else if (sectionAt >= 0) {
        const Line& l = lines[size_t(lastContent)];
        // A last line without its line feed (a lone CR included) gets one before the new key.
        const bool ended = l.next > l.begin && text[l.next - 1] == u'\n';
        const QString lineEnd = ended ? QString() : QStringLiteral("\r\n");
        out = text.left(l.next) + lineEnd + keyLine + QStringLiteral("\r\n") + text.mid(l.next);
    } else {
        out = text;
        if (!out.isEmpty() && !out.endsWith(u'\n'))
            out += QStringLiteral("\r\n");
        out += u'[' + section + QStringLiteral("]\r\n") + keyLine + QStringLiteral("\r\n");
    }

    const QByteArray bytes = encodeFile(out, encoding);
    try {
        platform::writeFileAtomically(file, bytes);
    } catch (const platform::FileWriteError& e) {
        throw refused(e.reason());
    }
}

QString settingsFileNameFor(const QString& executableFileName) {
    const qsizetype at = executableFileName.indexOf(QStringLiteral("exe"));
    if (at < 0)
        return executableFileName + QStringLiteral(".ini");
    return executableFileName.left(qMax<qsizetype>(0, at - 1)) + QStringLiteral(".ini");
}

void setSettingsFilePath(const QString& path) {
    g_settingsFile = path;
}
QString settingsFilePath() {
    return g_settingsFile;
}

} // namespace tavrel::settings

QString readstrini(const QString& section, const QString& key, const QString& defaultValue) {
    using namespace tavrel::settings;
    return readProfileString(g_settingsFile, section, key, defaultValue);
}

tavrel::settings::ProfileSnapshot readallini() {
    using namespace tavrel::settings;
    return ProfileSnapshot::read(g_settingsFile);
}

void writestrini(const QString& section, const QString& value, const QString& key) {
    using namespace tavrel::settings;
    writeProfileString(g_settingsFile, section, key, value);
}
