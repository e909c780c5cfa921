#include "platform/Codepage.h"
#include <QStringDecoder>
#include <array>
#include <cstring>
#include <memory>

namespace tavrel::platform {

namespace ansi {
namespace {

struct Tables {
    std::array<char16_t, 256> toUnicode{};
    std::array<std::array<char, 4>, 256> toUtf8{};                   // [0] = length, then the bytes
    std::unique_ptr<std::array<unsigned char, 0x10000>> fromUnicode; // 0 = unmapped (but U+0000)

    Tables() : fromUnicode(std::make_unique<std::array<unsigned char, 0x10000>>()) {
        fromUnicode->fill(0);
        QStringDecoder decoder("windows-1251");
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            const QString s = decoder.decode(QByteArrayView(&c, 1));
            char16_t u = s.isEmpty() ? char16_t(b) : s.at(0).unicode();
            if (u == 0xFFFD)
                u = char16_t(b); // no character in the code page: keep the byte as a C1 control
            toUnicode[b] = u;
            if (b != 0 && (*fromUnicode)[u] == 0)
                (*fromUnicode)[u] = static_cast<unsigned char>(b);
            const QByteArray utf8 = QString(QChar(u)).toUtf8();
            toUtf8[b][0] = char(utf8.size());
            for (int i = 0; i < utf8.size(); ++i)
                toUtf8[b][i + 1] = utf8[i];
        }
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

int mapCodePoint(const Tables& t, char32_t cp) {
    if (cp == 0)
        return 0;
    if (cp > 0xFFFF)
        return -1;
    const unsigned char b = (*t.fromUnicode)[cp];
    return b == 0 ? -1 : b;
}

} // namespace

QString decode(QByteArrayView bytes) {
    const Tables& t = tables();
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = QChar(t.toUnicode[static_cast<unsigned char>(bytes[i])]);
    return out;
}

QByteArray encode(QStringView text, Unmappable* report) {
    const Tables& t = tables();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text[i].unicode();
        const qsizetype at = i;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const int b = mapCodePoint(t, cp);
        if (b < 0) {
            out.append(kReplacement);
            if (report) {
                if (report->count++ == 0) {
                    report->first = cp;
                    report->firstAt = at;
                }
            }
        } else {
            out.append(char(b));
        }
    }
    return out;
}

void appendDecodedUtf8(std::string& out, const char* bytes, size_t n) {
    const Tables& t = tables();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out.push_back(char(b));
        } else {
            const auto& u = t.toUtf8[b];
            out.append(u.data() + 1, size_t(u[0]));
        }
    }
}

qsizetype encodeFromUtf8(char* out, std::string_view utf8, size_t& written, char32_t* firstBad,
                         qsizetype* firstBadOffset) {
    const Tables& t = tables();
    qsizetype replaced = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    char* d = out;
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            *d++ = char(c);
            ++i;
            continue;
        }
        char32_t cp;
        size_t len;
        if ((c & 0xE0) == 0xC0 && i + 1 < n) {
            cp = (char32_t(c & 0x1F) << 6) | (p[i + 1] & 0x3F);
            len = 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < n) {
            cp = (char32_t(c & 0x0F) << 12) | (char32_t(p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
            len = 3;
        } else if ((c & 0xF8) == 0xF0 && i + 3 < n) {
            cp = (char32_t(c & 0x07) << 18) | (char32_t(p[i + 1] & 0x3F) << 12) |
                 (char32_t(p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F);
            len = 4;
        } else {
            cp = 0xFFFD; // malformed: cannot come from our own storage
            len = 1;
        }
        const int b = mapCodePoint(t, cp);
        if (b < 0) {
            if (replaced++ == 0) {
                if (firstBad)
                    *firstBad = cp;
                if (firstBadOffset)
                    *firstBadOffset = qsizetype(i);
            }
            *d++ = kReplacement;
        } else {
            *d++ = char(b);
        }
        i += len;
    }
    written = size_t(d - out);
    return replaced;
}

bool encodeExactlyFromUtf8(char* out, std::string_view utf8, size_t& written) {
    if (encodeFromUtf8(out, utf8, written) != 0)
        return false;
    // The encoder reads lead bytes only; a malformed sequence could still map to a character.
    const Tables& t = tables();
    size_t at = 0;
    for (size_t i = 0; i < written; ++i) {
        const auto& u = t.toUtf8[static_cast<unsigned char>(out[i])];
        const size_t len = size_t(u[0]);
        if (at + len > utf8.size() || std::memcmp(u.data() + 1, utf8.data() + at, len) != 0)
            return false;
        at += len;
    }
    return at == utf8.size();
}

bool isAscii(std::string_view bytes) {
    unsigned char any = 0;
    for (const char c : bytes)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

qsizetype appendEncodedFromUtf8(QByteArray& out, std::string_view utf8, char32_t* firstBad,
                                qsizetype* firstBadOffset) {
    const qsizetype at = out.size();
    out.resize(at + qsizetype(utf8.size()));
    size_t written = 0;
    const qsizetype replaced = encodeFromUtf8(out.data() + at, utf8, written, firstBad, firstBadOffset);
    out.resize(at + qsizetype(written));
    return replaced;
}

} // namespace ansi

} // namespace tavrel::platform
