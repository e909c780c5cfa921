// The Office documents' windows in the window as the program builds it: each visible document is
// shown, the invoice's counts show at once, are saved from its window, and are never dropped by
// closing anything without the operator's answer.
#include "InvoiceFixtures.h"
#include "SampleDesk.h"
#include "WindowFixture.h"
#include "office/embedded/XlsxWorkbook.h"
#include "office/embedded/ui/DocumentWindow.h"
#include "office/embedded/ui/QtWindowFactory.h"
#include "office/embedded/ui/WorkbookWindow.h"
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using tavrel::office::embedded::ui::DocumentWindow;
using tavrel::office::embedded::ui::InstanceWindowBase;
using tavrel::office::embedded::ui::WorkbookWindow;
using SaveChoice = tavrel::platform::Dialogs::SaveChoice;

namespace {

const QString kSearchFailed =
    QStringLiteral("Ошибка в поиске. Штрихкод задан? Документ Excel открыт и доступен для записи отметки?");
const QString kBarcode = QStringLiteral("4601234567890"); // row 3 of the invoice, count empty

QString question(const QString& path) {
    return QStringLiteral("Сохранить изменения в %1?").arg(QDir::toNativeSeparators(path));
}

// The window exactly as main.cpp builds it (no automation handed in), shown.
struct OfficeDesk : WindowFixture {
    QString invoice = invoicefixtures::scratchInvoice();
    Tmainform& w = start();

    OfficeDesk() { w.show(); }
    void openInvoice(const QString& path) {
        dialogs.paths.push_back(path);
        w.btn_open_invoice->click();
    }
    void scan(const QString& text) {
        QTest::keyClicks(w.Edit1, text);
        QTest::keyClick(w.Edit1, Qt::Key_Return);
    }
    QList<InstanceWindowBase*> windows() const {
        QApplication::processEvents(); // closed windows go at the next turn
        return w.officeWindows()->openWindows();
    }
    WorkbookWindow* windowOf(const QString& path) const {
        for (InstanceWindowBase* b : windows())
            if (auto* ww = qobject_cast<WorkbookWindow*>(b); ww && ww->workbook().path() == path)
                return ww;
        return nullptr;
    }
    // What the invoice's window shows in the count column (N) of a row.
    QString shownCount(const QString& path, int row) const {
        auto* view = qobject_cast<QTableView*>(windowOf(path)->tabs()->widget(0));
        return view->model()->index(row - 1, 13).data().toString();
    }
    // A sample desk written into `desk`, its documents opened with "Открыть все файлы".
    sampledesk::Expected openSampleDesk(const QString& desk) {
        EXPECT_TRUE(sampledesk::make(desk, {"--workbooks", "2", "--codes", "3", "--articles", "2"}));
        const sampledesk::Expected e = sampledesk::expected(desk);
        w.e_file_doc->setText(desk + QLatin1Char('/') + e.stickers);
        w.e_file_otch->setText(desk + QLatin1Char('/') + e.report);
        w.e_kis_dir->setText(desk + QLatin1Char('/') + e.kizFolder);
        w.BitBtn4->click();
        return e;
    }
    // The count cell of a row as openpyxl reads the file: "" when empty.
    static QString savedCount(const QString& path, int row) {
        const QJsonValue cell = invoicefixtures::dump(path)
                                    .value(QStringLiteral("Инвойс"))
                                    .toObject()
                                    .value(QStringLiteral("cells"))
                                    .toObject()
                                    .value(QStringLiteral("N%1").arg(row));
        return cell.isUndefined() ? QString() : cell.toArray().at(0).toVariant().toString();
    }
};

TEST(OfficeWindows, TheInvoiceIsShownCountedLiveAndSavedFromItsWindow) {
    OfficeDesk d;
    d.openInvoice(d.invoice);
    WorkbookWindow* window = d.windowOf(d.invoice);
    ASSERT_NE(window, nullptr) << "the invoice shows its window";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->tabs()->tabText(0), QStringLiteral("Инвойс"));
    // The main window comes back in front of the invoice, so the scanner types into it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &d.w; }, 2000));

    d.scan(kBarcode);
    d.scan(kBarcode);
    EXPECT_EQ(d.shownCount(d.invoice, 3), QStringLiteral("2")) << "a count is seen at once";
    EXPECT_TRUE(window->windowTitle().contains(QLatin1Char('*')));
    EXPECT_EQ(OfficeDesk::savedCount(d.invoice, 3), QString()) << "nothing saved by itself";
    // The totals row's formulas have no saved results; showing them is not a desk's read.
    window->grab();
    d.w.flushLog();
    EXPECT_FALSE(d.w.Mmo_log->toPlainText().contains(QStringLiteral("формулу")))
        << d.w.Mmo_log->toPlainText().toStdString();

    QAction* save = window->findChild<QAction*>(QStringLiteral("save"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->shortcut(), QKeySequence(QKeySequence::Save));
    save->trigger();
    EXPECT_EQ(OfficeDesk::savedCount(d.invoice, 3), QStringLiteral("2"));
    EXPECT_FALSE(window->windowTitle().contains(QLatin1Char('*')));

    // Save as: the counts go on into the new file.
    const QString copy = d.dir.path(QStringLiteral("Инвойс копия.xlsx"));
    d.dialogs.paths.push_back(copy);
    window->findChild<QAction*>(QStringLiteral("saveAs"))->trigger();
    d.scan(kBarcode);
    save->trigger();
    EXPECT_EQ(OfficeDesk::savedCount(copy, 3), QStringLiteral("3"));
    EXPECT_EQ(OfficeDesk::savedCount(d.invoice, 3), QStringLiteral("2"));
    EXPECT_TRUE(d.dialogs.texts(QStringLiteral("error")).isEmpty());
}

TEST(OfficeWindows, OpenAllFilesShowsEveryDocumentAndTheCloseCommandAsksNothingOfThem) {
    OfficeDesk d;
    const QString desk = d.dir.path(QStringLiteral("desk"));
    const sampledesk::Expected e = d.openSampleDesk(desk);
    ASSERT_TRUE(d.dialogs.texts(QStringLiteral("error")).isEmpty());

    QStringList shown;
    for (InstanceWindowBase* b : d.windows())
        shown << b->windowTitle();
    EXPECT_EQ(shown,
              QStringList({e.stickers + QStringLiteral(" — Word"), e.report + QStringLiteral(" — Excel"),
                           e.files.front() + QStringLiteral(" — Excel")}));
    EXPECT_NE(qobject_cast<DocumentWindow*>(d.windows().front()), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &d.w; }, 2000));

    // The barcode lookup writes the report's probe cell: no change of the operator's, so closing
    // the program asks nothing about it (and a reflexive Да cannot write the probe into the file).
    d.w.FindNomExcel();
    ASSERT_TRUE(d.dialogs.texts(QStringLiteral("error")).isEmpty());
    const QString report = desk + QLatin1Char('/') + e.report;
    const QByteArray reportBytes = TestDir::read(report);
    d.dialogs.saveChoices = {SaveChoice::Save, SaveChoice::Save};
    EXPECT_TRUE(d.w.close());
    EXPECT_TRUE(d.dialogs.texts(QStringLiteral("saveChanges")).isEmpty());
    EXPECT_EQ(TestDir::read(report), reportBytes);
}

TEST(OfficeWindows, TheCloseCommandClosesTheImportsWorkbooksWithoutAQuestion) {
    OfficeDesk d;
    const QString desk = d.dir.path(QStringLiteral("desk"));
    const sampledesk::Expected e = d.openSampleDesk(desk);
    d.openInvoice(d.invoice);
    d.w.Excel1->trigger();
    EXPECT_TRUE(d.dialogs.texts(QStringLiteral("saveChanges")).isEmpty());
    EXPECT_TRUE(d.dialogs.texts(QStringLiteral("error")).isEmpty());
    ASSERT_EQ(d.windows().size(), 1);
    EXPECT_NE(qobject_cast<DocumentWindow*>(d.windows().front()), nullptr) << "Word is not closed";
}

// A window the operator closed takes its workbook out of its instance, as in Excel: the close
// command and the KIZ batch go on as if the workbook had never been open.
TEST(OfficeWindows, AWorkbookWhoseWindowWasClosedIsNoLongerTheInstances) {
    OfficeDesk d;
    const QString desk = d.dir.path(QStringLiteral("desk"));
    const sampledesk::Expected e = d.openSampleDesk(desk);
    WorkbookWindow* report = d.windowOf(desk + QLatin1Char('/') + e.report);
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->close()); // saved: no question
    const QString firstKiz = d.w.fls1->item(0)->text();
    ASSERT_NE(d.windowOf(firstKiz), nullptr);
    EXPECT_TRUE(d.windowOf(firstKiz)->close());
    d.openInvoice(d.invoice);
    d.scan(kBarcode);
    d.dialogs.clear();
    d.dialogs.saveChoices = {SaveChoice::Discard};
    d.w.Excel1->trigger();
    EXPECT_TRUE(d.dialogs.texts(QStringLiteral("error")).isEmpty())
        << d.dialogs.texts("error").join('\n').toStdString();
    EXPECT_EQ(d.dialogs.texts(QStringLiteral("saveChanges")), QStringList{question(d.invoice)});
    EXPECT_EQ(d.w.fls1->count(), 0);
    EXPECT_EQ(d.windowOf(d.invoice), nullptr);
}

// The invoice opened again from its file: one window on it, so no old window can save old counts
// over new ones.
TEST(OfficeWindows, TheSameInvoiceOpenedAgainHasOneWindow) {
    OfficeDesk d;
    d.openInvoice(d.invoice);
    d.openInvoice(d.invoice);
    int onIt = 0;
    for (InstanceWindowBase* b : d.windows())
        if (auto* ww = qobject_cast<WorkbookWindow*>(b); ww && ww->workbook().path() == d.invoice)
            ++onIt;
    EXPECT_EQ(onIt, 1);
    EXPECT_TRUE(d.dialogs.texts(QStringLiteral("saveChanges")).isEmpty());
    d.scan(kBarcode);
    EXPECT_EQ(d.shownCount(d.invoice, 3), QStringLiteral("1"));
}

// Each way the invoice can go, with each answer to "Сохранить изменения в …?".
TEST(OfficeWindows, CountsAreNeverLostWithoutAQuestion) {
    enum class Way { CloseItsWindow, CloseExcelFiles, OpenAnotherInvoice, CloseTheProgram };
    const struct {
        const char* name;
        Way way;
    } ways[] = {{"closing its window", Way::CloseItsWindow},
                {"Закрыть все задействованные файлы Excel", Way::CloseExcelFiles},
                {"a second invoice", Way::OpenAnotherInvoice},
                {"closing the main window", Way::CloseTheProgram}};
    const struct {
        const char* name;
        SaveChoice choice;
    } answers[] = {{"Да", SaveChoice::Save}, {"Нет", SaveChoice::Discard}, {"Отмена", SaveChoice::Cancel}};

    for (const auto& way : ways) {
        for (const auto& answer : answers) {
            SCOPED_TRACE(std::string(way.name) + ", " + answer.name);
            OfficeDesk d;
            const QString second = invoicefixtures::scratchInvoice();
            d.openInvoice(d.invoice);
            d.scan(kBarcode);
            d.dialogs.clear();
            d.dialogs.saveChoices = {answer.choice};

            bool closedTheProgram = false;
            switch (way.way) {
            case Way::CloseItsWindow:
                d.windowOf(d.invoice)->close();
                break;
            case Way::CloseExcelFiles: {
                // A KIZ workbook is open too; it closes without a question, whatever the answer.
                const QString kiz = d.dir.path(QStringLiteral("КИЗ"));
                QDir().mkpath(kiz);
                QFile::copy(second, kiz + QStringLiteral("/01.xlsx"));
                d.w.e_kis_dir->setText(kiz);
                d.w.BitBtn4->click();
                ASSERT_EQ(d.w.fls1->count(), 1);
                d.w.Excel1->trigger();
                EXPECT_EQ(d.windowOf(kiz + QStringLiteral("/01.xlsx")), nullptr);
                // Отмена ends the sequence at the invoice: the list keeps its entries.
                EXPECT_EQ(d.w.fls1->count(), answer.choice == SaveChoice::Cancel ? 1 : 0);
                break;
            }
            case Way::OpenAnotherInvoice:
                d.openInvoice(second);
                break;
            case Way::CloseTheProgram:
                closedTheProgram = d.w.close();
                break;
            }
            EXPECT_EQ(d.dialogs.texts(QStringLiteral("saveChanges")), QStringList{question(d.invoice)});
            EXPECT_TRUE(d.dialogs.texts(QStringLiteral("error")).isEmpty());
            EXPECT_EQ(OfficeDesk::savedCount(d.invoice, 3),
                      answer.choice == SaveChoice::Save ? QStringLiteral("1") : QString());

            const bool kept = answer.choice == SaveChoice::Cancel;
            EXPECT_EQ(d.windowOf(d.invoice) != nullptr, kept);
            EXPECT_EQ(closedTheProgram, way.way == Way::CloseTheProgram && !kept);
            EXPECT_EQ(d.w.isVisible(), !closedTheProgram);
            if (way.way == Way::OpenAnotherInvoice) {
                EXPECT_EQ(d.windowOf(second) != nullptr, !kept) << "the second opens unless cancelled";
            }
            if (closedTheProgram) {
                EXPECT_TRUE(d.windows().isEmpty());
                continue;
            }

            // Отмена keeps counting into the first invoice; otherwise it takes no count any more.
            d.dialogs.clear();
            d.scan(kBarcode);
            if (kept) {
                EXPECT_EQ(d.shownCount(d.invoice, 3), QStringLiteral("2"));
                EXPECT_EQ(d.w.E->workbook(1).path(), d.invoice);
            } else if (way.way == Way::OpenAnotherInvoice) {
                EXPECT_EQ(d.shownCount(second, 3), QStringLiteral("1"));
            } else {
                EXPECT_EQ(d.dialogs.texts(QStringLiteral("message")), QStringList{kSearchFailed});
            }
        }
    }
}

TEST(OfficeWindows, ClosingTheProgramAsksForEveryChangedDocumentAndASavedOneAsksNothing) {
    OfficeDesk d;
    d.openInvoice(d.invoice);
    const QString second = invoicefixtures::scratchInvoice();
    d.scan(kBarcode);
    d.dialogs.saveChoices = {SaveChoice::Save};
    d.openInvoice(second);    // the first is saved and closed
    d.openInvoice(d.invoice); // the second holds no change: no question, it stays open
    EXPECT_EQ(d.dialogs.texts(QStringLiteral("saveChanges")).size(), 1);
    EXPECT_EQ(d.windows().size(), 2);
    d.scan(kBarcode);

    d.dialogs.clear();
    d.dialogs.saveChoices = {SaveChoice::Save};
    EXPECT_TRUE(d.w.close());
    EXPECT_EQ(d.dialogs.texts(QStringLiteral("saveChanges")), QStringList{question(d.invoice)});
    EXPECT_EQ(OfficeDesk::savedCount(d.invoice, 3), QStringLiteral("2"));
    EXPECT_EQ(OfficeDesk::savedCount(second, 3), QString());
    EXPECT_TRUE(d.windows().isEmpty());
}

} // namespace
