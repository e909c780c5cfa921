#pragma once
#include "import/ImportView.h"
#include "office/AutomationRef.h"
#include "office/Excel.h"
#include "office/Word.h"
#include "settings/DeskOptions.h"
#include <QString>
#include <QStringList>
#include <memory>

namespace tavrel::office {
class Automation;
}
namespace tavrel::platform {
class Dialogs;
}
namespace tavrel::log {
class OperationLog;
}
namespace tavrel::table {
class WorkingTable;
}

namespace tavrel::import {

// The batch import: opening the source documents, the KIZ file list, the
// scan of the KIZ workbooks, the barcode lookup in the KIZ report and the sticker texts.
//
// The window keeps the one-shot timers: a step returns the timer that is to start next, and the
// window's handler of that timer runs the following step. A failing call throws AppError (the
// window shows it in the standard error box) and ends the chain where it arose, leaving what was
// done. While a chain runs, the commands that would interleave with it are refused.
class ImportChain {
  public:
    struct Setup {
        office::Automation* automation = nullptr; // makes the Excel and Word instances
        table::WorkingTable* table = nullptr;
        log::OperationLog* log = nullptr;
        platform::Dialogs* dialogs = nullptr; // message boxes
        ImportView* view = nullptr;
    };

    // The one-shot timer a step starts: Timer_find_kis (1500 ms), Timer_nom (1500 ms),
    // Timer_text_sticker (800 ms), or none when the chain has ended.
    enum class Next { Nothing, FindKis, Nom, TextSticker };

    // The header texts of the working table that each KIZ batch writes.
    static const QStringList& headerTexts();
    // Shown when a command would interleave with a running chain.
    static QString busyText();

    explicit ImportChain(const Setup& setup);
    ~ImportChain();
    ImportChain(const ImportChain&) = delete;
    ImportChain& operator=(const ImportChain&) = delete;

    // "Открыть все файлы": the sticker-text document in Word, the KIZ report in Excel,
    // the KIZ workbooks of the KIZ folder into the list and the first of them in Excel.
    void openAllFiles(const settings::DeskOptions& options);
    // "Очистить список".
    void clearKizFiles();
    // "Закрыть все задействованные файлы Excel ": quits every Excel instance that runs (the KIZ
    // workbook's, the report's and `invoice`, the counting's), KIZ and report marked saved
    // first; instances never started or already quit are passed over. Then empties the list.
    // Unsaved counts of the invoice are offered for saving; Отмена ends it before the list.
    void closeExcelFiles(office::AutomationRef<office::ExcelApplication>& invoice);

    // "Загрузить данные из файлов ": empties the table, writes its header row and
    // runs the batch step.
    Next startKizBatch(const settings::DeskOptions& options);
    // The batch step `load_into_table`: opens the next listed workbook (Next::FindKis), or ends
    // the batch (Next::Nom when the report path is set, else Next::Nothing).
    Next loadIntoTable(const settings::DeskOptions& options);
    // `FindKIS`: one row per code of the workbook just opened, then the next batch step.
    Next findKis(const settings::DeskOptions& options);
    // `FindNomExcel`: the barcodes from the KIZ report (Next::TextSticker).
    Next findNomExcel(const settings::DeskOptions& options);
    // `load_text_sticker_into_table`: the sticker texts, when `loadTexts` (the check
    // box "загружать тексты стикеров") is ticked; ends the chain.
    Next loadTextStickers(bool loadTexts);

    // True from "Загрузить данные из файлов " until the chain ends or stops on an error.
    bool running() const { return running_; }
    // The index in the list of the next KIZ workbook a batch opens.
    int list_kis_count() const { return listKisCount_; }
    const QStringList& kizFiles() const { return kizFiles_; }
    int progressPosition() const { return progress_; }
    int progressMaximum() const { return progressMax_; }

    // The automation references of the import.
    office::AutomationRef<office::ExcelApplication> nom{QStringLiteral("Excel")};
    office::AutomationRef<office::ExcelApplication> kis{QStringLiteral("Excel")};
    office::AutomationRef<office::WordApplication> wdApp{QStringLiteral("Word")};
    std::shared_ptr<office::WordDocument> wdDoc;

  private:
    bool refusedWhileRunning();
    template <class Step> Next chainStep(Step step);
    office::ExcelApplication& kisForOpening();
    office::WordDocument& stickerDocument();
    void setKizFiles(QStringList files);
    void setProgress(int position);
    void setProgressMaximum(int maximum);
    Next endKizBatch(const settings::DeskOptions& options);
    void fillStickerTexts();
    void writeCode(int row, const QString& fullText, const QString& identifier, const QString& kizText,
                   const QString& article);

    Setup s_;
    QStringList kizFiles_;
    int listKisCount_ = 0;
    bool running_ = false;
    int progress_ = 0;
    int progressMax_ = 100;
};

} // namespace tavrel::import
