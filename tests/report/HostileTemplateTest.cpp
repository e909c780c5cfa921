// Broken or hostile template files are refused with a message, never a crash.
#include "platform/AppError.h"
#include "report/Report.h"
#include <gtest/gtest.h>

using namespace tavrel::platform;
using namespace tavrel::report;

namespace {

const QByteArray kProlog = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>";

QByteArray page(const QByteArray& inside) {
    return kProlog + "<TfrxReport><TfrxReportPage Name=\"Page1\">" + inside +
           "</TfrxReportPage></TfrxReport>";
}

QByteArray memo(const QByteArray& text) {
    return "<TfrxMemoView Name=\"M\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"20\" Text=\"" + text +
           "\"/>";
}

} // namespace

TEST(HostileTemplates, DeepNestingIsRefusedAtEveryLevel) {
    const int deep = 100000;
    struct Case {
        const char* name;
        QByteArray file;
        bool refusedOnLoad; // otherwise preparing it fails, or (property lists) the broken list is dropped
    };
    const Case cases[] = {
        {"nested elements",
         kProlog + QByteArray("<TfrxReport>") + QByteArray("<a>").repeated(deep) +
             QByteArray("</a>").repeated(deep) + "</TfrxReport>",
         true},
        {"nested property lists",
         kProlog + "<TfrxReport PropData=\"095661726961626C6573" + QByteArray("01").repeated(deep) + "\"/>",
         false},
        {"nested brackets",
         page(memo("[" + QByteArray("(").repeated(deep) + "1" + QByteArray(")").repeated(deep) + "]")),
         false},
    };
    for (const Case& c : cases) {
        Report report;
        try {
            report.loadFromBytes(c.file, QStringLiteral("test"));
            EXPECT_FALSE(c.refusedOnLoad) << c.name << " loaded";
            report.prepare();
            EXPECT_TRUE(report.model().variables().empty()) << c.name << " prepared";
        } catch (const AppError& e) {
            EXPECT_FALSE(e.message().isEmpty()) << c.name;
        }
    }
}

TEST(HostileTemplates, AHugeRowCountIsAnErrorNotAnEndlessLabel) {
    Report report;
    report.loadFromBytes(page("<TfrxMasterData Name=\"MD\" Height=\"10\" RowCount=\"2000000000\">" +
                              memo("x") + "</TfrxMasterData>"),
                         QStringLiteral("test"));
    EXPECT_THROW(report.prepare(), AppError);
}

TEST(HostileTemplates, ASingleQuotedValueWithADoubleQuoteSavesAsXml) {
    Report report;
    report.loadFromBytes(
        page("<TfrxMemoView Name='a\"b' Left=\"0\" Top=\"0\" Width=\"10\" Height=\"5\" Text=\"x\"/>"),
        QStringLiteral("test"));
    const QByteArray saved = report.model().save();
    Report again;
    EXPECT_NO_THROW(again.loadFromBytes(saved, QStringLiteral("saved")));
    EXPECT_TRUE(saved.contains("Name=\"a&quot;b\"")) << saved.constData();
}
