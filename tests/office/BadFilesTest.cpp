// Files that are no workbook or document end in an error that names the file and says why,
// never in a crash or a hang.
#include "OfficeFixtures.h"
#include "office/OfficeError.h"
#include "office/embedded/DocxDocument.h"
#include "office/embedded/XlsxWorkbook.h"
#include <gtest/gtest.h>

using namespace tavrel::office;
using namespace tavrel::office::embedded;

namespace {

struct BadFile {
    const char* file;
    const char* reason; // a piece of the message
};

QString errorOf(const std::function<void()>& open) {
    try {
        open();
    } catch (const Error& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

TEST(BadFiles, WorkbooksThatCannotBeReadSayWhyAndNameTheFile) {
    Limits small;
    small.maxPartBytes = 4 << 20; // bomb.xlsx inflates its workbook part to 8 MB
    const BadFile cases[] = {
        {"missing.xlsx", "не найден"},
        {"not-a-zip.xlsx", "не является книгой Excel"},
        {"empty.xlsx", "не является книгой Excel"},
        {"truncated.xlsx", "не является книгой Excel"},
        {"encrypted.xlsx", "зашифрован"},
        {"stickers.docx", "не является книгой Excel"},
        {"corrupt-xml.xlsx", "не читается как XML"},
        {"bomb.xlsx", "слишком велик"},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = officefixtures::file(QString::fromUtf8(c.file));
        const QString message = errorOf([&] {
            XlsxWorkbook book(path, small);
            book.sheet(1).text(1, 1); // corrupt-xml.xlsx breaks only in its sheet part
        });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.file))) << message.toStdString();
    }
}

TEST(BadFiles, DocumentsThatCannotBeReadSayWhyAndNameTheFile) {
    const BadFile cases[] = {
        {"missing.docx", "не найден"},
        {"not-a-zip.xlsx", "не является документом Word"},
        {"encrypted.xlsx", "зашифрован"},
        {"formats.xlsx", "не является документом Word"},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = officefixtures::file(QString::fromUtf8(c.file));
        const QString message = errorOf([&] { DocxDocument doc(path, nullptr); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.file))) << message.toStdString();
    }
}

TEST(BadFiles, TheDefaultCapsStillOpenOrdinaryFiles) {
    EXPECT_NO_THROW(XlsxWorkbook(officefixtures::file(QStringLiteral("bomb.xlsx"))).sheetCount());
}

} // namespace
