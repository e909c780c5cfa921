#include "import/ImportChain.h"
#include "import/ImportView.h"
#include "import/KizFolder.h"
#include "import/KizText.h"
#include "log/OperationLog.h"
#include "office/Automation.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "settings/SettingValue.h"
#include "table/Columns.h"
#include "table/WorkingTable.h"

namespace tavrel::import {
namespace {

// The KIZ workbook layout: codes in column 16 of rows 1 to 12786; the texts that
// belong to a code stand in column 2, 2, 10 and 13 rows above it.
constexpr int kCodeColumn = 16;
constexpr int kLastCodeRow = 12786;
constexpr int kTextColumn = 2;
constexpr int kIdentifierAbove = 2;
constexpr int kKizTextAbove = 10;
constexpr int kArticleAbove = 13;

} // namespace

const QStringList& ImportChain::headerTexts() {
    static const QStringList texts = {
        QStringLiteral("Имя КИЗ файла"), QStringLiteral("Короткий КИЗ"),  QStringLiteral("Код номенкл."),
        QStringLiteral("КИЗ код"),       QStringLiteral("Текст КИЗ код"), QStringLiteral("Штрих код"),
        QStringLiteral("Артикул"),       QStringLiteral("Текст стикера"), QStringLiteral("Распечатано"),
        QStringLiteral("Идентификатор"), QStringLiteral("Текст КИЗ"),
    };
    return texts;
}

QString ImportChain::busyText() {
    return QStringLiteral("Идет загрузка данных из файлов. Дождитесь ее окончания.");
}

ImportChain::ImportChain(const Setup& setup) : s_(setup) {}

ImportChain::~ImportChain() = default;

bool ImportChain::refusedWhileRunning() {
    if (running_)
        s_.dialogs->warning(busyText());
    return running_;
}

// A step of the chain: the chain runs on while a step hands over to a timer, and has ended
// when a step hands over to none or fails.
template <class Step> ImportChain::Next ImportChain::chainStep(Step step) {
    try {
        const Next next = step();
        running_ = next != Next::Nothing;
        return next;
    } catch (...) {
        running_ = false;
        throw;
    }
}

void ImportChain::setKizFiles(QStringList files) {
    kizFiles_ = std::move(files);
    s_.view->showKizFiles(kizFiles_);
}

void ImportChain::setProgressMaximum(int maximum) {
    progressMax_ = qMax(0, maximum);
    progress_ = qMin(progress_, progressMax_);
    s_.view->showProgress(progress_, progressMax_);
}

// As the old progress bar did, a position beyond the maximum stays at the maximum.
void ImportChain::setProgress(int position) {
    progress_ = qBound(0, position, progressMax_);
    s_.view->showProgress(progress_, progressMax_);
}

// ---- The source documents and the KIZ file list -------------------------------------------

void ImportChain::openAllFiles(const settings::DeskOptions& options) {
    if (refusedWhileRunning())
        return;
    if (!options.stickerTextFile.isEmpty()) {
        wdApp.reset(s_.automation->createWord());
        wdApp->setVisible(true);
        wdDoc = wdApp->openDocument(options.stickerTextFile);
    }
    s_.log->write(QStringLiteral("Открыли тексты стикеров")); // also when there was none to open
    if (!options.kizReportFile.isEmpty()) {
        nom.reset(s_.automation->createExcel());
        nom->setVisible(true);
        nom->openWorkbook(options.kizReportFile, false);
        s_.view->bringToFront();
        s_.log->write(QStringLiteral("Открыли отчет по КИЗ"));
    }
    if (!options.kizFolder.isEmpty())
        setKizFiles(listKizWorkbooks(options.kizFolder));
    if (kizFiles_.isEmpty())
        return;
    kis.reset(s_.automation->createExcel());
    kis->setVisible(true);
    kis->openWorkbook(kizFiles_.first(), false);
    s_.view->bringToFront();
    listKisCount_ = 0;
    s_.log->write(QStringLiteral("Загрузили список КИЗ"));
}

void ImportChain::clearKizFiles() {
    if (refusedWhileRunning())
        return;
    setKizFiles({});
}

void ImportChain::closeExcelFiles(office::AutomationRef<office::ExcelApplication>& invoice) {
    if (refusedWhileRunning())
        return;
    // False when the operator keeps the instance open (Отмена on its save question).
    const auto close = [](office::AutomationRef<office::ExcelApplication>& excel, bool markSaved) {
        if (!excel.isSet() || excel->hasQuit())
            return true;
        if (markSaved && excel->workbookCount() > 0)
            excel->workbook(1).setSaved(true); // the report's probe cell is dropped, never saved
        return excel->quit();
    };
    if (!close(kis, true) || !close(nom, true))
        return;
    // The invoice's counts are offered for saving; Отмена ends the sequence here, as a failing
    // call would: the invoice stays open and the list keeps its entries.
    if (!close(invoice, false))
        return;
    setKizFiles({});
}

// ---- The KIZ batch --------------------------------------------------------------------------

ImportChain::Next ImportChain::startKizBatch(const settings::DeskOptions& options) {
    if (refusedWhileRunning())
        return Next::Nothing;
    return chainStep([&] {
        table::WorkingTable& t = *s_.table;
        // The header row and one empty data row; the columns stay (no command removes any).
        t.setRows(1);
        t.setRows(2);
        const QStringList& headers = headerTexts();
        for (int c = 0; c < headers.size(); ++c)
            t.setCell(c, 0, headers[c]);
        setProgressMaximum(int(kizFiles_.size()));
        return loadIntoTable(options);
    });
}

// Excel lets a reference whose instance was told to quit open the next workbook; an
// instance of ours refuses every call after its quit, so the reference gets a new one.
office::ExcelApplication& ImportChain::kisForOpening() {
    if (kis.isSet() && kis->hasQuit()) {
        kis.reset(s_.automation->createExcel());
        kis->setVisible(true);
    }
    return kis.get();
}

ImportChain::Next ImportChain::loadIntoTable(const settings::DeskOptions& options) {
    return chainStep([&] {
        if (listKisCount_ >= kizFiles_.size())
            return endKizBatch(options);
        const QString path = kizFiles_[listKisCount_];
        kisForOpening().openWorkbook(path, false);
        s_.view->bringToFront();
        setProgress(progress_ + 1);
        s_.log->write(QStringLiteral("Загружаем  файл КИЗ ") + path);
        ++listKisCount_;
        return Next::FindKis;
    });
}

ImportChain::Next ImportChain::endKizBatch(const settings::DeskOptions& options) {
    const Next next = settings::trimControls(options.kizReportFile).isEmpty() ? Next::Nothing : Next::Nom;
    table::WorkingTable& t = *s_.table;
    t.setRows(t.rows() - 1); // the empty row the last code left
    s_.view->showLoadedRows(QStringLiteral("Загрузили ") + QString::number(qMax(0, t.rows() - 1)) +
                            QStringLiteral("строк"));
    s_.log->write(QStringLiteral("Загружаем   данные из последнего файла КИЗ"));
    return next;
}

void ImportChain::writeCode(int row, const QString& fullText, const QString& identifier,
                            const QString& kizText, const QString& article) {
    table::WorkingTable& t = *s_.table;
    const QString code = kizCodeFrom(fullText);
    t.setCell(table::KizCode, row, code);
    t.setCell(table::FullKizText, row, fullText);
    t.setCell(table::ShortKiz, row, shortKizFrom(code));
    t.setCell(table::KizFileName, row, kizFiles_.value(listKisCount_ - 1));
    t.setCell(table::Identifier, row, identifier);
    t.setCell(table::KizText, row, kizText);
    t.setCell(table::Article, row, article);
}

ImportChain::Next ImportChain::findKis(const settings::DeskOptions& options) {
    return chainStep([&] {
        office::Worksheet& kis_sheet = kis->workbook(1).sheet(1);
        table::WorkingTable& t = *s_.table;
        // A code in rows 1 to 13 is taken too: rows above the sheet's first give empty texts.
        const auto above = [&](int codeRow, int rowsUp) {
            return codeRow - rowsUp >= 1 ? kis_sheet.text(codeRow - rowsUp, kTextColumn) : QString();
        };
        for (int r = 1; r <= kLastCodeRow; ++r) {
            const QString fullText = kis_sheet.text(r, kCodeColumn);
            if (fullText.isEmpty())
                continue;
            const QString identifier = above(r, kIdentifierAbove);
            const QString kizText = above(r, kKizTextAbove);
            const QString article = above(r, kArticleAbove);
            const int row = t.rows() - 1; // the empty last row
            writeCode(row, fullText, identifier, kizText, article);
            s_.view->processPendingMessages();
            if (t.cell(table::Article, row).isEmpty())
                t.setCell(table::Article, row, QStringLiteral("--"));
            t.setRows(t.rows() + 1);
        }
        kis->quit();
        s_.view->processPendingMessages();
        return loadIntoTable(options); // the next workbook opens at once
    });
}

// ---- Barcodes from the KIZ report -----------------------------------------------------------

ImportChain::Next ImportChain::findNomExcel(const settings::DeskOptions& options) {
    return chainStep([&] {
        office::Worksheet& sheet = nom->sheet(options.sheet);
        sheet.setNumber(1, 1, 1); // the probe cell; the report is never saved
        // The probe is the only change the desk makes to the report, and it is not the operator's:
        // the report closes without a save question, so no reflexive Да writes it into the file.
        nom->workbook(1).setSaved(true);
        table::WorkingTable& t = *s_.table;
        for (int r = 1; r < t.rows(); ++r) {
            const QString fullText = t.cell(table::FullKizText, r);
            // Codes and barcodes stored as numbers are matched and read with all their digits.
            if (const auto vFind = sheet.findCodeInColumn(options.reportKizColumn, fullText))
                t.setCell(table::Barcode, r, sheet.codeText(vFind->row, options.reportBarcodeColumn));
        }
        s_.log->write(QStringLiteral("Заполнили штрих коды в таблицу из отчета по КИЗ"));
        return Next::TextSticker;
    });
}

// ---- Sticker texts --------------------------------------------------------------------------

ImportChain::Next ImportChain::loadTextStickers(bool loadTexts) {
    return chainStep([&] {
        if (!loadTexts) {
            s_.dialogs->message(QStringLiteral("Загрузка  текста стикеров в таблицу отменена"));
            return Next::Nothing;
        }
        setProgressMaximum(s_.table->rows());
        setProgress(0);
        s_.log->write(QStringLiteral("Загружаем тексты стикеров"));
        fillStickerTexts();
        s_.dialogs->message(QStringLiteral("Загрузка  текста стикеров в таблицу завершена"));
        setProgress(0);
        return Next::Nothing;
    });
}

office::WordDocument& ImportChain::stickerDocument() {
    if (!wdDoc)
        throw platform::AppError(QStringLiteral("Документ Word с текстами стикеров не открыт"));
    return *wdDoc;
}

} // namespace tavrel::import
