#include "ReportTestSupport.h"
#include "platform/AppError.h"
#include "report/Report.h"
#include <QDate>
#include <QMap>
#include <gtest/gtest.h>

using namespace tavrel::platform;
using namespace tavrel::report;

namespace {

// One page, one text object per text given, and the variables given.
QByteArray labelWith(const QStringList& texts, const QString& variables = QString()) {
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n<TfrxReport Version=\"6.9.0\">\r\n"
        "  <Variables>\r\n    <item Name=\" Cat\"/>\r\n" +
        variables.toUtf8() +
        "  </Variables>\r\n  <TfrxReportPage Name=\"Page1\" PaperWidth=\"58\" PaperHeight=\"40\" "
        "PaperSize=\"256\">\r\n";
    int i = 0;
    for (const QString& t : texts) {
        ++i;
        xml += QStringLiteral(
                   "    <TfrxMemoView Name=\"Memo%1\" Left=\"0\" Top=\"%2\" Width=\"200\" Height=\"10\" "
                   "Text=\"%3\"/>\r\n")
                   .arg(i)
                   .arg(i * 10)
                   .arg(t)
                   .toUtf8();
    }
    xml += "  </TfrxReportPage>\r\n</TfrxReport>\r\n";
    return xml;
}

QStringList preparedTexts(Report& r) {
    QStringList out;
    const PreparedReport prepared = r.prepare();
    for (const PreparedObject& o : prepared.pages.at(0).objects)
        out << o.text;
    return out;
}

Report::ValueCallback programValues(QMap<QString, QString> values, QStringList* asked = nullptr) {
    return [values, asked](const QString& name) -> std::optional<QString> {
        if (asked)
            *asked << name;
        if (values.contains(name))
            return values.value(name);
        return std::nullopt;
    };
}

} // namespace

TEST(Expressions, TheCallbackComesFirstByExactNameAndAnAssignedEmptyTextWins) {
    Report r;
    r.loadFromBytes(labelWith({"[MyArtStick]", "[MyTextKiz]", "[myartstick]", "[MyMiniKiz]", "[Other]"},
                              "    <item Name=\"MyArtStick\" Value=\"'template default'\"/>\r\n"
                              "    <item Name=\"MyMiniKiz\" Value=\"'mini default'\"/>\r\n"
                              "    <item Name=\"Other\" Value=\"'from the list'\"/>\r\n"),
                    QStringLiteral("t"));
    QStringList asked;
    r.setValueCallback(programValues({{QStringLiteral("MyArtStick"), QStringLiteral("ART-1")},
                                      {QStringLiteral("MyTextKiz"), QStringLiteral("kiz text")},
                                      {QStringLiteral("MyMiniKiz"), QString()}},
                                     &asked));
    EXPECT_EQ(preparedTexts(r),
              (QStringList{
                  QStringLiteral("ART-1"),            // the callback's value
                  QStringLiteral("kiz text"),         // a name the list lacks still resolves
                  QStringLiteral("template default"), // other letter case: not the callback's
                  QString(),                          // assigned empty beats the template's default
                  QStringLiteral("from the list"),    // not assigned: the variables list
              }));
    EXPECT_TRUE(asked.contains(QStringLiteral("myartstick")));
    EXPECT_TRUE(asked.contains(QStringLiteral("Other")));
}

TEST(Expressions, VariablesEngineNamesLiteralsAndNesting) {
    Report r;
    r.loadFromBytes(
        labelWith({"a [Greeting] b", "[Page] / [TotalPages#]", "['x]y' + &#34;z&#34;]", "[Nothing]|",
                   "[Multi]", "[Ref]", "[Date]", "no brackets", "[2 + 3]", "[Price #n%2.2f]",
                   "[Артикул товара]", "[Цена товара #n%2.2f]"},
                  "    <item Name=\"Greeting\" Value=\"'Hello, '+&#60;Who&#62;\"/>\r\n"
                  "    <item Name=\"Who\" Value=\"'it''s me'\"/>\r\n"
                  "    <item Name=\"Nothing\"/>\r\n"
                  "    <item Name=\"Multi\" Value=\"one&#13;&#10;two\"/>\r\n"
                  "    <item Name=\"Ref\" Value=\"Who\"/>\r\n"
                  "    <item Name=\"Price\" Value=\"12.5\"/>\r\n"
                  "    <item Name=\"Артикул товара\" Value=\"'АРТ-1'\"/>\r\n" // names may hold blanks
                  "    <item Name=\"Цена товара\" Value=\"Price\"/>\r\n"),
        QStringLiteral("t"));
    const QStringList texts = preparedTexts(r);
    ASSERT_EQ(texts.size(), 12) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(texts[0], QStringLiteral("a Hello, it's me b"));
    EXPECT_EQ(texts[1], QStringLiteral("1 / 1"));
    EXPECT_EQ(texts[2], QStringLiteral("x]yz"));
    EXPECT_EQ(texts[3], QStringLiteral("|"));
    EXPECT_EQ(texts[4], QStringLiteral("one\r\ntwo"));
    EXPECT_EQ(texts[5], QStringLiteral("it's me"));
    EXPECT_EQ(texts[6], QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(texts[7], QStringLiteral("no brackets"));
    EXPECT_EQ(texts[8], QStringLiteral("5"));
    EXPECT_EQ(texts[9], QStringLiteral("12.50"));
    EXPECT_EQ(texts[10], QStringLiteral("АРТ-1"));
    EXPECT_EQ(texts[11], QStringLiteral("12.50"));
}

TEST(Expressions, AnExpressionTheEngineCannotEvaluateIsAnErrorNamingObjectAndExpression) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"ok [Unknown] ok", "[Unknown]"},
        {"[IIF(1, 2, 3)]", "[IIF(1, 2, 3)]"},
        {"[1 +]", "[1 +]"},
        {"[Loop]", "[Loop]"},
    };
    for (const auto& c : cases) {
        Report r;
        r.loadFromBytes(
            labelWith({"fine", QString::fromUtf8(c.text)}, "    <item Name=\"Loop\" Value=\"Loop\"/>\r\n"),
            QStringLiteral("t"));
        r.setValueCallback(programValues({}));
        try {
            r.prepare();
            ADD_FAILURE() << c.text << " evaluated";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("Memo2"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expected))) << e.message().toStdString();
        }
    }
}

TEST(Expressions, ACallbackFailureStopsThePreparationAndNothingIsPrinted) {
    Report r;
    r.loadFromBytes(labelWith({"[MyFullKiz]"}), QStringLiteral("t"));
    r.setValueCallback(
        [](const QString&) -> std::optional<QString> { throw AppError(QStringLiteral("kiz.bmp нет")); });
    try {
        r.print();
        ADD_FAILURE() << "printed";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("kiz.bmp нет"));
    }
}

TEST(Expressions, MasterDataPrintsRowCountTimesAndOverflowsOntoNewPagesWithPageNumbers) {
    const QByteArray xml =
        "<TfrxReport Version=\"6.9.0\">\r\n"
        "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"58\" PaperHeight=\"40\" PaperSize=\"256\">\r\n"
        "    <TfrxPageHeader Name=\"H\" Height=\"20\" Top=\"0\" Width=\"200\">\r\n"
        "      <TfrxMemoView Name=\"HeadMemo\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" "
        "Text=\"[Page#] of [TotalPages#]\"/>\r\n"
        "    </TfrxPageHeader>\r\n"
        "    <TfrxMasterData Name=\"M\" Height=\"50\" Top=\"40\" Width=\"200\" RowCount=\"5\">\r\n"
        "      <TfrxMemoView Name=\"RowMemo\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" Text=\"row "
        "[Line]\"/>\r\n"
        "    </TfrxMasterData>\r\n"
        "    <TfrxPageFooter Name=\"F\" Height=\"20\" Top=\"120\" Width=\"200\">\r\n"
        "      <TfrxMemoView Name=\"FootMemo\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" "
        "Text=\"foot\"/>\r\n"
        "    </TfrxPageFooter>\r\n"
        "  </TfrxReportPage>\r\n</TfrxReport>\r\n";
    Report r;
    r.loadFromBytes(xml, QStringLiteral("t"));
    const PreparedReport p = r.prepare();
    // 40 mm = 151.18 px: header 20, two rows of 50, footer 20 at the bottom.
    ASSERT_EQ(p.pageCount(), 3);
    QStringList rows;
    for (int i = 0; i < p.pageCount(); ++i) {
        const auto& objs = p.pages[size_t(i)].objects;
        EXPECT_EQ(objs.front().text, QStringLiteral("%1 of 3").arg(i + 1));
        EXPECT_EQ(objs.back().text, QStringLiteral("foot"));
        EXPECT_NEAR(objs.back().object.rect.top(), 40 * kFrPxPerMm - 20, 1e-9);
        for (const PreparedObject& o : objs) {
            if (o.object.name == QLatin1String("RowMemo"))
                rows << QStringLiteral("%1:%2@%3").arg(i + 1).arg(o.text).arg(o.object.rect.top());
        }
    }
    EXPECT_EQ(rows, (QStringList{"1:row 1@20", "1:row 2@70", "2:row 3@20", "2:row 4@70", "3:row 5@20"}));
}
