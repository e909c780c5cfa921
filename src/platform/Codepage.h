#pragma once
#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

namespace tavrel::platform {

// The ANSI code page the desk's files use: Windows-1251. The byte tables are taken once from
// Qt's ICU converter; encoding and decoding then run from the tables, fast enough for a table
// file of a hundred thousand rows.
namespace ansi {

// The character written for one the code page lacks, as Windows writes it.
inline constexpr char kReplacement = '?';

struct Unmappable {
    qsizetype count = 0;    // characters written as the replacement
    qsizetype firstAt = -1; // index of the first one in the input (UTF-8 byte offset or QChar index)
    char32_t first = 0;     // the first such character
};

QString decode(QByteArrayView bytes);
QByteArray encode(QStringView text, Unmappable* report = nullptr);

// Byte-level forms used by the working table's compact UTF-8 storage.
void appendDecodedUtf8(std::string& out, const char* bytes, size_t n);
// Appends the code page bytes of `utf8` to `out`; returns how many characters were replaced.
qsizetype appendEncodedFromUtf8(QByteArray& out, std::string_view utf8, char32_t* firstBad = nullptr,
                                qsizetype* firstBadOffset = nullptr);
// The same into a buffer of at least utf8.size() bytes; `written` receives the byte count.
qsizetype encodeFromUtf8(char* out, std::string_view utf8, size_t& written, char32_t* firstBad = nullptr,
                         qsizetype* firstBadOffset = nullptr);
// The code page bytes of `utf8` into a buffer of at least utf8.size() bytes, only when they
// decode back to exactly `utf8`: false for a character the code page lacks or malformed UTF-8.
bool encodeExactlyFromUtf8(char* out, std::string_view utf8, size_t& written);
// Whether every byte is below 0x80: such bytes read the same in the code page and in UTF-8.
bool isAscii(std::string_view bytes);

} // namespace ansi

} // namespace tavrel::platform
