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
    enum Stage { Load, Prepare, DroppedOnLoad };
    struct Case {
        const char* name;
        QByteArray file;
        Stage refused; // DroppedOnLoad: the broken property list is left out, the rest loads
        const char* says;
    };
    const Case cases[] = {
        {"nested elements",
         kProlog + QByteArray("<TfrxReport>") + QByteArray("<a>").repeated(deep) +
             QByteArray("</a>").repeated(deep) + "</TfrxReport>",
         Load, "вложен"},
        {"nested property lists",
         kProlog + "<TfrxReport PropData=\"095661726961626C6573" + QByteArray("01").repeated(deep) + "\"/>",
         DroppedOnLoad, ""},
        {"nested brackets",
         page(memo("[" + QByteArray("(").repeated(deep) + "1" + QByteArray(")").repeated(deep) + "]")),
         Prepare, "скобки вложены слишком глубоко"},
    };
    for (const Case& c : cases) {
        Report report;
        QString error;
        Stage reached = Load;
        try {
            report.loadFromBytes(c.file, QStringLiteral("test"));
            reached = Prepare;
            report.prepare();
            reached = DroppedOnLoad;
        } catch (const AppError& e) {
            error = e.message();
        }
        EXPECT_EQ(reached, c.refused) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << c.name << ": " << error.toStdString();
        if (c.refused == DroppedOnLoad) {
            EXPECT_TRUE(report.model().variables().empty()) << c.name;
        }
    }
    // Nesting a template really uses stays within the limits.
    Report fine;
    fine.loadFromBytes(
        page(memo("[" + QByteArray("(").repeated(60) + "1" + QByteArray(")").repeated(60) + "]")),
        QStringLiteral("test"));
    EXPECT_EQ(fine.prepare().pages.at(0).objects.at(0).text, QStringLiteral("1"));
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
