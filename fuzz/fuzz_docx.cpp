// Any file (or the XML of a document part) opens as a Word document or fails with an error: every table's
// cells and the text.
#include "OfficeFuzzPackage.h"
#include "office/OfficeError.h"
#include "office/embedded/DocxDocument.h"
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>

using namespace tavrel::office;
using namespace tavrel::office::embedded;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.docx"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
        f.write(input.startsWith("PK") ? input : officefuzz::documentFromPart(input));
    }
    Limits limits;
    limits.maxFileBytes = 1 << 20;
    limits.maxPartBytes = 8 << 20;
    limits.maxTotalBytes = 16 << 20;
    try {
        DocxDocument doc(path, nullptr, limits);
        (void)doc.plainText();
        const int tables = std::min(doc.tableCount(), 64);
        for (int j = 1; j <= tables; ++j) {
            const QString first = doc.cellText(j, 1, 1);
            if (!first.endsWith(QChar(7)) || doc.cellText(j, 1, 1) != first)
                __builtin_trap(); // every cell text ends with the end-of-cell mark, and reads the same twice
            for (int r = 1; r <= 3; ++r)
                for (int c = 1; c <= 3; ++c)
                    try {
                        (void)doc.cellText(j, r, c);
                    } catch (const Error&) {
                    }
        }
    } catch (const Error&) {
    }
    return 0;
}
