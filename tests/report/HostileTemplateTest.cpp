// Broken or hostile template files are refused with a message, never a crash.
#include "MemoryCap.h"
#include "TestDir.h"
#include "platform/AppError.h"
#include "report/LabelPreparer.h"
#include "report/Report.h"
#include <QImage>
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
        {"nested elements", // as deep as the element limit lets a file be
         kProlog + QByteArray("<TfrxReport>") + QByteArray("<a>").repeated(9000) +
             QByteArray("</a>").repeated(9000) + "</TfrxReport>",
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

// Each runs in a child that may map 128 MiB more than the test: loading, preparing and drawing
// one label, or the error that refused it.
QString labelUnderCap(const std::function<void(Report&)>& load, const Report::ValueCallback& values = {}) {
    return inChildWithMemoryCap(qint64(128) << 20, [&] {
        try {
            Report report;
            load(report);
            if (values)
                report.setValueCallback(values);
            const QImage page = report.renderPage(0, 96);
            return QStringLiteral("drawn %1").arg(page.isNull() ? 0 : 1);
        } catch (const AppError& e) {
            return e.message();
        }
    });
}

TEST(HostileTemplates, ManyObjectsOrAHugeFileAreRefusedBeforeTheyAreParsed) {
    TestDir dir;
    const QString many = dir.path(QStringLiteral("many.fr3"));
    ASSERT_TRUE(TestDir::write(many, page(QByteArray("<TfrxMemoView Name=\"M\"/>").repeated(1000000))));
    const QString huge = dir.path(QStringLiteral("huge.fr3"));
    ASSERT_TRUE(TestDir::write(huge, page(memo(QByteArray(40 << 20, 'x')))));
    const QString fine = dir.path(QStringLiteral("fine.fr3"));
    ASSERT_TRUE(TestDir::write(fine, page(memo("x").repeated(9990))));
    struct Case {
        QString path;
        QString says;
    };
    const Case cases[] = {
        {many, QStringLiteral("больше 10000 элементов XML")},
        {huge, QStringLiteral("файл больше 32 МиБ")},
        {fine, QStringLiteral("drawn 1")},
    };
    for (const Case& c : cases) {
        const QString result = labelUnderCap([&](Report& r) { r.loadFromFile(c.path); });
        EXPECT_TRUE(result.contains(c.says)) << result.toStdString();
        if (c.says != QLatin1String("drawn 1")) {
            EXPECT_TRUE(result.contains(c.path)) << result.toStdString();
        }
    }
}

TEST(HostileTemplates, TextBeyondTheLabelLimitIsRefusedNamingTheTemplateAndTheObject) {
    TestDir dir;
    const QString path = dir.path(QStringLiteral("kiz.fr3"));
    ASSERT_TRUE(TestDir::write(
        path, page("<TfrxMemoView Name=\"KizText\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"20\" "
                   "Text=\"[MyKizText]\"/>" +
                   memo("Состав: хлопок"))));
    const auto withText = [](qsizetype chars) {
        return [chars](const QString& name) -> std::optional<QString> {
            if (name == QLatin1String("MyKizText"))
                return QString(chars, QLatin1Char('w'));
            return std::nullopt;
        };
    };
    const QString megabyte = labelUnderCap([&](Report& r) { r.loadFromFile(path); }, withText(1 << 20));
    EXPECT_TRUE(megabyte.contains(QStringLiteral("длиннее %1 знаков").arg(kMaxLabelTextChars)))
        << megabyte.toStdString();
    EXPECT_TRUE(megabyte.contains(path)) << megabyte.toStdString();
    EXPECT_TRUE(megabyte.contains(QStringLiteral("KizText"))) << megabyte.toStdString();
    // The limit counts every text of the label: the memo's own 14 characters fill it exactly.
    const qsizetype own = QStringLiteral("Состав: хлопок").size();
    EXPECT_EQ(labelUnderCap([&](Report& r) { r.loadFromFile(path); }, withText(kMaxLabelTextChars - own)),
              QStringLiteral("drawn 1"));
    EXPECT_NE(labelUnderCap([&](Report& r) { r.loadFromFile(path); }, withText(kMaxLabelTextChars - own + 1)),
              QStringLiteral("drawn 1"));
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
