#include "settings/ProfileString.h"
#include "platform/AppError.h"
#include "platform/Codepage.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <vector>

namespace {

QString g_settingsFile;

struct Line {
    qsizetype begin; // first byte of the line
    qsizetype end;   // end of the text, before CR/LF
    qsizetype next;  // first byte of the next line
};

std::vector<Line> splitLines(const QByteArray& bytes) {
    std::vector<Line> lines;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype nl = bytes.indexOf('\n', pos);
        const qsizetype next = nl < 0 ? bytes.size() : nl + 1;
        qsizetype end = nl < 0 ? bytes.size() : nl;
        if (end > pos && bytes[end - 1] == '\r')
            --end;
        lines.push_back({pos, end, next});
        pos = next;
    }
    return lines;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

QByteArray trimmedBlanks(QByteArrayView v) {
    qsizetype b = 0, e = v.size();
    while (b < e && isBlank(v[b]))
        ++b;
    while (e > b && isBlank(v[e - 1]))
        --e;
    return v.sliced(b, e - b).toByteArray();
}

// The section name of a "[name]" line, or a null array for other lines.
QByteArray sectionOf(QByteArrayView line) {
    const QByteArray t = trimmedBlanks(line);
    if (t.size() < 2 || t.front() != '[')
        return {};
    const qsizetype close = t.indexOf(']');
    if (close < 0)
        return {};
    return trimmedBlanks(QByteArrayView(t).sliced(1, close - 1));
}

// The key of a "key=value" line, or a null array.
QByteArray keyOf(QByteArrayView line, qsizetype* eq) {
    const qsizetype e = line.indexOf('=');
    if (e < 0)
        return {};
    if (eq)
        *eq = e;
    QByteArray k = trimmedBlanks(line.first(e));
    return k.isNull() ? QByteArray("") : k;
}

bool sameName(const QByteArray& a, const QString& b) {
    return ansi::decode(a).compare(b, Qt::CaseInsensitive) == 0;
}

QString decodeFile(const QByteArray& raw) {
    if (raw.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(raw.sliced(2));
    if (raw.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(raw.sliced(3));
    return ansi::decode(raw);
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
        const QStringView t = line.trimmed();
        if (t.startsWith(u'[')) {
            const qsizetype close = t.indexOf(u']');
            if (close > 0) {
                if (inSection)
                    break;
                inSection = t.sliced(1, close - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
                continue;
            }
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0 || line.first(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        QStringView v = line.sliced(eq + 1).trimmed();
        if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
            v = v.sliced(1, v.size() - 2);
        return v.left(kProfileValueMax).toString();
    }
    return defaultValue;
}

void writeProfileString(const QString& file, const QString& section, const QString& key,
                        const QString& value) {
    QByteArray bytes;
    {
        QFile f(file);
        if (f.exists()) {
            if (!f.open(QIODevice::ReadOnly))
                throw AppError(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(file)));
            bytes = f.readAll();
        }
    }
    const QByteArray keyLine = ansi::encode(key) + '=' + ansi::encode(value);
    const std::vector<Line> lines = splitLines(bytes);

    qsizetype sectionLine = -1;
    qsizetype lastContent = -1; // last non-blank line of the section
    qsizetype keyLineAt = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        const QByteArrayView text(bytes.constData() + lines[i].begin, lines[i].end - lines[i].begin);
        const QByteArray sec = sectionOf(text);
        if (!sec.isNull()) {
            if (sectionLine >= 0)
                break;
            if (sameName(sec, section)) {
                sectionLine = qsizetype(i);
                lastContent = qsizetype(i);
            }
            continue;
        }
        if (sectionLine < 0)
            continue;
        if (!trimmedBlanks(text).isEmpty())
            lastContent = qsizetype(i);
        const QByteArray k = keyOf(text, nullptr);
        if (!k.isNull() && sameName(k, key)) {
            keyLineAt = qsizetype(i);
            break;
        }
    }

    QByteArray out;
    if (keyLineAt >= 0) {
        const Line& l = lines[size_t(keyLineAt)];
        out = bytes.left(l.begin) + keyLine + bytes.mid(l.end);
    } else if (sectionLine >= 0) {
        const Line& l = lines[size_t(lastContent)];
        QByteArray head = bytes.left(l.next);
        if (l.next == l.end) // the section's last line has no line end yet
            head += "\r\n";
        out = head + keyLine + "\r\n" + bytes.mid(l.next);
    } else {
        out = bytes;
        if (!out.isEmpty() && !out.endsWith('\n'))
            out += "\r\n";
        out += '[' + ansi::encode(section) + "]\r\n" + keyLine + "\r\n";
    }

    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit())
        throw AppError(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(file)));
}

QString settingsFileNameFor(const QString& executableFileName) {
    const qsizetype at = executableFileName.indexOf(QStringLiteral("exe"));
    if (at < 0)
        return executableFileName + QStringLiteral(".ini");
    return executableFileName.left(qMax<qsizetype>(0, at - 1)) + QStringLiteral(".ini");
}

void setSettingsFilePath(const QString& path) { g_settingsFile = path; }
QString settingsFilePath() { return g_settingsFile; }

QString readstrini(const QString& section, const QString& key, const QString& defaultValue) {
    return readProfileString(g_settingsFile, section, key, defaultValue);
}

void writestrini(const QString& section, const QString& value, const QString& key) {
    writeProfileString(g_settingsFile, section, key, value);
}
