// Windows of visible instances: a workbook's grid follows writes, Save and Save as work, and
// closing a window (or the program) with unsaved changes asks first.
#include "OfficeFixtures.h"
#include "office/embedded/EmbeddedAutomation.h"
#include "office/embedded/XlsxWorkbook.h"
#include "office/embedded/ui/DocumentWindow.h"
#include "office/embedded/ui/QtWindowFactory.h"
#include "office/embedded/ui/WindowPrompts.h"
#include "office/embedded/ui/WorkbookWindow.h"
#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <deque>
#include <gtest/gtest.h>

using namespace tavrel::office;
using namespace tavrel::office::embedded;
using namespace tavrel::office::embedded::ui;

namespace {

struct ScriptedPrompts : WindowPrompts {
    std::deque<SaveAnswer> answers; // an empty queue answers Нет
    QStringList asked, errors;
    QString saveAsPath;
    SaveAnswer askSave(const QString& path) override {
        asked << path;
        if (answers.empty())
            return SaveAnswer::Discard;
        const SaveAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    QString chooseSaveAsPath(const QString&) override { return saveAsPath; }
    void showError(const QString& text) override { errors << text; }
};

struct VisibleExcel {
    ScriptedPrompts prompts;
    QtWindowFactory windows{prompts};
    EmbeddedServices services = [this] {
        EmbeddedServices s;
        s.windows = &windows;
        s.question = &prompts;
        return s;
    }();
    EmbeddedAutomation automation{services};
    QString path = officefixtures::scratchCopy(QStringLiteral("write.xlsx"));
    std::unique_ptr<ExcelApplication> excel = automation.createExcel();

    VisibleExcel() {
        excel->setVisible(true);
        excel->openWorkbook(path);
    }
    ~VisibleExcel() {
        for (InstanceWindowBase* w : windows.openWindows())
            w->closeWithoutQuestion();
        QApplication::processEvents();
    }
    WorkbookWindow* window() {
        const auto open = windows.openWindows();
        return open.size() == 1 ? qobject_cast<WorkbookWindow*>(open.front()) : nullptr;
    }
    QAbstractItemModel* grid(int tab) {
        return qobject_cast<QTableView*>(window()->tabs()->widget(tab))->model();
    }
    QString cellOnScreen(int tab, int row, int column) {
        return grid(tab)->index(row - 1, column - 1).data().toString();
    }
    QString savedValue(const QString& cell) {
        return officefixtures::readBackWithOpenpyxl(path)
            .value(QStringLiteral("Инвойс"))
            .toObject()
            .value(cell)
            .toVariant()
            .toString();
    }
};

TEST(Windows, AVisibleWorkbookShowsItsSheetsAndFollowsEveryWrite) {
    VisibleExcel x;
    ASSERT_NE(x.window(), nullptr);
    ASSERT_EQ(x.window()->tabs()->count(), 2);
    EXPECT_EQ(x.window()->tabs()->tabText(0), QStringLiteral("Инвойс"));
    EXPECT_EQ(x.window()->tabs()->tabText(1), QStringLiteral("Прочее"));
    EXPECT_EQ(x.cellOnScreen(0, 2, 1), QStringLiteral("4601234567890"));
    EXPECT_EQ(x.grid(0)->headerData(15, Qt::Horizontal).toString(), QStringLiteral("P"));

    Worksheet& sheet = x.excel->sheet(1);
    sheet.setValue(2, 2, QStringLiteral("6"));
    EXPECT_EQ(x.cellOnScreen(0, 2, 2), QStringLiteral("6"));
    EXPECT_TRUE(x.window()->windowTitle().contains(QStringLiteral("*")));
    sheet.setValue(500, 30, QStringLiteral("далеко"));
    ASSERT_GE(x.grid(0)->rowCount(), 500);
    ASSERT_GE(x.grid(0)->columnCount(), 30);
    EXPECT_EQ(x.cellOnScreen(0, 500, 30), QStringLiteral("далеко"));
}

TEST(Windows, CtrlSSavesAndSaveAsWritesTheChosenFile) {
    VisibleExcel x;
    x.excel->sheet(1).setValue(2, 2, QStringLiteral("8"));
    QAction* save = x.window()->findChild<QAction*>(QStringLiteral("save"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->shortcut(), QKeySequence(QKeySequence::Save));
    save->trigger();
    EXPECT_TRUE(x.excel->workbook(1).saved());
    EXPECT_FALSE(x.window()->windowTitle().contains(QStringLiteral("*")));
    EXPECT_EQ(x.savedValue(QStringLiteral("B2")), QStringLiteral("8"));

    x.excel->sheet(1).setValue(2, 2, QStringLiteral("9"));
    x.prompts.saveAsPath = x.path + QStringLiteral(".копия.xlsx");
    x.window()->findChild<QAction*>(QStringLiteral("saveAs"))->trigger();
    EXPECT_TRUE(x.window()->windowTitle().startsWith(QStringLiteral("write.xlsx.копия.xlsx")));
    EXPECT_EQ(
        officefixtures::readBackWithOpenpyxl(x.prompts.saveAsPath).value("Инвойс").toObject().value("B2"),
        QJsonValue(9));
    EXPECT_EQ(x.savedValue(QStringLiteral("B2")), QStringLiteral("8"));
}

TEST(Windows, ClosingWithUnsavedChangesAsksAndSavesOnYes) {
    VisibleExcel x;
    x.excel->sheet(1).setValue(2, 2, QStringLiteral("11"));
    x.prompts.answers = {SaveAnswer::Save};
    EXPECT_TRUE(x.window()->close());
    EXPECT_EQ(x.prompts.asked, QStringList{x.path});
    EXPECT_EQ(x.savedValue(QStringLiteral("B2")), QStringLiteral("11"));
}

TEST(Windows, ClosingWithUnsavedChangesAsksAndDropsThemOnNo) {
    VisibleExcel x;
    x.excel->sheet(1).setValue(2, 2, QStringLiteral("12"));
    x.prompts.answers = {SaveAnswer::Discard};
    EXPECT_TRUE(x.window()->close());
    EXPECT_EQ(x.prompts.asked.size(), 1);
    EXPECT_EQ(x.savedValue(QStringLiteral("B2")), QStringLiteral("5"));
}

TEST(Windows, CancelKeepsTheWindowAndItsChanges) {
    VisibleExcel x;
    x.excel->sheet(1).setValue(2, 2, QStringLiteral("15"));
    x.prompts.answers = {SaveAnswer::Cancel};
    EXPECT_FALSE(x.window()->close());
    ASSERT_NE(x.window(), nullptr);
    EXPECT_FALSE(x.excel->workbook(1).saved());
    x.excel->sheet(1).setValue(2, 2, QStringLiteral("16")); // counting goes on
    EXPECT_EQ(x.cellOnScreen(0, 2, 2), QStringLiteral("16"));
    EXPECT_EQ(x.savedValue(QStringLiteral("B2")), QStringLiteral("5"));
    // The program's end asks again, and Отмена there keeps every window.
    x.prompts.answers = {SaveAnswer::Cancel};
    EXPECT_FALSE(x.windows.closeAll());
    EXPECT_EQ(x.windows.openWindows().size(), 1);
}

TEST(Windows, AClosedWindowClosesItsWorkbookInTheInstance) {
    for (const SaveAnswer answer : {SaveAnswer::Save, SaveAnswer::Discard}) {
        VisibleExcel x;
        x.excel->sheet(1).setValue(2, 2, QStringLiteral("17"));
        x.prompts.answers = {answer};
        EXPECT_TRUE(x.window()->close());
        // Nothing writes into a workbook the operator can no longer see or save; the instance
        // holds it no more, and opening the file again reads it anew.
        EXPECT_THROW(x.excel->sheet(1).setValue(2, 2, QStringLiteral("18")), Error);
        EXPECT_EQ(x.excel->workbookCount(), 0);
        EXPECT_THROW(x.excel->workbook(1), Error);
        x.prompts.asked.clear();
        EXPECT_TRUE(x.excel->quit());
        EXPECT_TRUE(x.prompts.asked.isEmpty()); // asked once, by the window
        EXPECT_EQ(x.savedValue(QStringLiteral("B2")),
                  answer == SaveAnswer::Save ? QStringLiteral("17") : QStringLiteral("5"));
        EXPECT_EQ(x.excel->openWorkbook(x.path).sheet(1).text(2, 2),
                  answer == SaveAnswer::Save ? QStringLiteral("17") : QStringLiteral("5"));
        EXPECT_EQ(x.excel->workbookCount(), 1);
    }
}

TEST(Windows, ClosingASavedWorkbookAsksNothing) {
    VisibleExcel x;
    EXPECT_TRUE(x.window()->close());
    EXPECT_TRUE(x.prompts.asked.isEmpty());
}

TEST(Windows, ProgramEndAsksForEveryUnsavedWorkbook) {
    VisibleExcel x;
    x.excel->sheet(1).setValue(2, 2, QStringLiteral("13"));
    x.prompts.answers = {SaveAnswer::Save};
    EXPECT_TRUE(x.windows.closeAll());
    QApplication::processEvents();
    EXPECT_EQ(x.prompts.asked.size(), 1);
    EXPECT_TRUE(x.windows.openWindows().isEmpty());
    EXPECT_EQ(x.savedValue(QStringLiteral("B2")), QStringLiteral("13"));
}

TEST(Windows, QuitClosesTheWindowAfterItsOwnQuestion) {
    VisibleExcel x;
    x.excel->sheet(1).setValue(2, 2, QStringLiteral("14"));
    x.prompts.answers = {SaveAnswer::Discard};
    x.excel->quit();
    QApplication::processEvents();
    EXPECT_EQ(x.prompts.asked.size(), 1); // asked once by Quit, not again by the window
    EXPECT_TRUE(x.windows.openWindows().isEmpty());
}

TEST(Windows, AVisibleDocumentShowsItsText) {
    ScriptedPrompts prompts;
    QtWindowFactory windows(prompts);
    EmbeddedServices services;
    services.windows = &windows;
    EmbeddedAutomation automation(services);
    auto word = automation.createWord();
    word->setVisible(true);
    auto doc = word->openDocument(officefixtures::file(QStringLiteral("stickers.docx")));
    ASSERT_EQ(windows.openWindows().size(), 1);
    auto* window = qobject_cast<DocumentWindow*>(windows.openWindows().front());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->textView()->toPlainText().contains(QStringLiteral("Артикул 1234")));
    word->quit();
    QApplication::processEvents();
    EXPECT_TRUE(windows.openWindows().isEmpty());
}

} // namespace
