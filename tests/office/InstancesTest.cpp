// The automation objects of the embedded backend behave as the callers expect of Excel and Word
// instances: each object a new instance, WorkBooks(1) after a reopen, Saved and Quit, errors on
// instances never started or already quit.
#include "OfficeFixtures.h"
#include "office/AutomationRef.h"
#include "office/embedded/DocxDocument.h"
#include "office/embedded/EmbeddedAutomation.h"
#include "office/embedded/WindowFactory.h"
#include "office/embedded/XlsxWorkbook.h"
#include <gtest/gtest.h>

using namespace tavrel::office;
using namespace tavrel::office::embedded;

namespace {

struct ScriptedQuestion : SaveQuestion {
    SaveAnswer answer = SaveAnswer::Discard;
    QStringList asked;
    SaveAnswer askSave(const QString& path) override {
        asked << path;
        return answer;
    }
};

struct RecordingWindows : WindowFactory {
    struct Window : InstanceWindow {
        RecordingWindows* owner;
        QString name;
        void closeWithoutQuestion() override { owner->closed << name; }
    };
    QStringList shown, closed;
    std::unique_ptr<InstanceWindow> showWorkbook(const std::shared_ptr<XlsxWorkbook>& book) override {
        shown << book->path();
        auto w = std::make_unique<Window>();
        w->owner = this;
        w->name = book->path();
        return w;
    }
    std::unique_ptr<InstanceWindow> showDocument(const std::shared_ptr<DocxDocument>& doc) override {
        shown << doc->path();
        auto w = std::make_unique<Window>();
        w->owner = this;
        w->name = doc->path();
        return w;
    }
};

TEST(Instances, EachExcelObjectIsANewInstanceAndAReopenIsWorkbookOne) {
    EmbeddedAutomation automation;
    auto kis = automation.createExcel();
    auto other = automation.createExcel();
    const QString first = officefixtures::file(QStringLiteral("formats.xlsx"));
    kis->setVisible(true);
    kis->openWorkbook(first);
    kis->openWorkbook(first); // the batch opens the listed first workbook once more
    EXPECT_EQ(kis->workbookCount(), 1);
    EXPECT_EQ(kis->workbook(1).sheet(2).text(1, 1), QStringLiteral("второй лист"));
    EXPECT_EQ(other->workbookCount(), 0);
    EXPECT_THROW(other->sheet(1), Error); // an instance without a workbook
    EXPECT_THROW(other->workbook(1), Error);

    Worksheet& before = kis->workbook(1).sheet(1);
    kis->workbook(1).setSaved(true);
    kis->quit();
    EXPECT_TRUE(kis->hasQuit());
    // Quit leaves no workbook: the close sequence's WorkBooks(1) fails, and so do old sheets.
    EXPECT_THROW(kis->workbook(1), Error);
    EXPECT_THROW(kis->sheet(1), Error);
    EXPECT_THROW(before.text(1, 1), Error);
    // The next KIZ workbook opens through the same reference and is WorkBooks(1).
    kis->openWorkbook(officefixtures::file(QStringLiteral("find.xlsx")));
    EXPECT_FALSE(kis->hasQuit());
    EXPECT_EQ(kis->workbookCount(), 1);
    EXPECT_EQ(kis->workbook(1).sheet(1).text(2, 1), QStringLiteral("abc"));
    EXPECT_THROW(before.text(1, 1), Error);
}

TEST(Instances, ApplicationSheetsAreThoseOfTheLastOpenedWorkbook) {
    EmbeddedAutomation automation;
    auto e = automation.createExcel();
    e->openWorkbook(officefixtures::file(QStringLiteral("find.xlsx")));
    e->openWorkbook(officefixtures::file(QStringLiteral("formats.xlsx")));
    EXPECT_EQ(e->sheet(2).text(1, 1), QStringLiteral("второй лист"));
    EXPECT_EQ(e->workbook(1).sheet(1).text(2, 1), QStringLiteral("abc"));
}

TEST(Instances, SheetsOfAQuitInstanceRefuseEveryCall) {
    EmbeddedAutomation automation;
    auto e = automation.createExcel();
    auto& sheet = e->openWorkbook(officefixtures::file(QStringLiteral("find.xlsx"))).sheet(1);
    e->quit();
    EXPECT_THROW(sheet.text(1, 1), Error);
    EXPECT_THROW(sheet.valueText(1, 1), Error);
    EXPECT_THROW(sheet.setValue(1, 21, QStringLiteral("1")), Error);
    EXPECT_THROW(sheet.findInColumn(1, QStringLiteral("X")), Error);
}

TEST(Instances, QuitAsksAboutUnsavedChangesUnlessMarkedSaved) {
    ScriptedQuestion question;
    RecordingWindows windows;
    EmbeddedServices services;
    services.question = &question;
    services.windows = &windows;
    EmbeddedAutomation automation(services);

    const QString invoice = officefixtures::scratchCopy(QStringLiteral("write.xlsx"));
    auto e = automation.createExcel();
    e->setVisible(true);
    e->openWorkbook(invoice).sheet(1).setValue(1, 21, QStringLiteral("1"));
    // Отмена: nothing closes, the change stays and a later Quit asks again.
    question.answer = SaveAnswer::Cancel;
    EXPECT_FALSE(e->quit());
    EXPECT_FALSE(e->hasQuit());
    EXPECT_TRUE(windows.closed.isEmpty());
    EXPECT_EQ(e->sheet(1).text(1, 21), QStringLiteral("1"));
    question.asked.clear();
    question.answer = SaveAnswer::Save;
    EXPECT_TRUE(e->quit());
    EXPECT_EQ(question.asked, QStringList{invoice});
    EXPECT_EQ(windows.shown, QStringList{invoice});
    EXPECT_EQ(windows.closed, QStringList{invoice});
    auto check = automation.createExcel();
    EXPECT_EQ(check->openWorkbook(invoice).sheet(1).text(1, 21), QStringLiteral("1"));

    question.asked.clear();
    auto nom = automation.createExcel(); // invisible: no window
    nom->openWorkbook(invoice).sheet(1).setValue(1, 1, QStringLiteral("1"));
    nom->workbook(1).setSaved(true);
    nom->quit();
    EXPECT_TRUE(question.asked.isEmpty());
    EXPECT_EQ(windows.shown.size(), 1);
    auto again = automation.createExcel();
    EXPECT_EQ(again->openWorkbook(invoice).sheet(1).text(1, 1), QStringLiteral("Штрих код"));
}

TEST(Instances, WordDocumentsOutliveTheirApplicationObjectButNotItsQuit) {
    EmbeddedAutomation automation;
    auto word = automation.createWord();
    word->setVisible(true);
    std::shared_ptr<WordDocument> doc =
        word->openDocument(officefixtures::file(QStringLiteral("stickers.docx")));
    EXPECT_EQ(doc->tableCount(), 6);
    word = automation.createWord(); // the reference replaced: the old instance is released
    EXPECT_EQ(doc->tableCount(), 6);
    auto quitting = automation.createWord();
    auto second = quitting->openDocument(officefixtures::file(QStringLiteral("stickers.docx")));
    quitting->quit();
    EXPECT_THROW(second->tableCount(), Error);
    EXPECT_THROW(second->cellText(1, 1, 1), Error);
    EXPECT_EQ(quitting->openDocument(officefixtures::file(QStringLiteral("stickers.docx")))->tableCount(), 6);
    EXPECT_THROW(word->openDocument(officefixtures::file(QStringLiteral("missing.docx"))), Error);
}

TEST(Instances, AReferenceNeverSetRaisesAnError) {
    AutomationRef<ExcelApplication> e(QStringLiteral("Excel"));
    try {
        e->sheet(1);
        ADD_FAILURE() << "no error";
    } catch (const Error& err) {
        EXPECT_EQ(err.message(), QStringLiteral("Приложение Excel не запущено"));
    }
    EmbeddedAutomation automation;
    e.reset(automation.createExcel());
    EXPECT_TRUE(e.isSet());
    EXPECT_NO_THROW(e->setVisible(true));
}

} // namespace
