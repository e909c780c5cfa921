#pragma once
#include "print/LabelEngine.h"
#include "print/LabelVariables.h"
#include <QString>
#include <QStringList>
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace tavrel::platform {
class Dialogs;
}
namespace tavrel::log {
class OperationLog;
}
namespace tavrel::table {
class ColumnIndex;
class WorkingTable;
} // namespace tavrel::table

namespace tavrel::print {

class PrintJournal;

// What the print station needs of the window around it.
class StationView {
  public:
    virtual ~StationView() = default;
    // Shows a sticker text (or a KIZ text) in its text box and returns the lines the box shows.
    virtual QStringList showStickerText(const QString& text) = 0;
    virtual QStringList showKizText(const QString& text) = 0;
    // The picture step: renders the KIZ code into the DataMatrix control, the picture and
    // kiz.bmp; returns the picture.
    virtual QImage renderPicture(const QString& kizCode) = 0;
    // Makes a table row the grid's current row.
    virtual void selectRow(int row) = 0;
    // Raises the print counter of a label kind.
    virtual void countPrinted(LabelKind kind) = 0;
};

// The print station: the print search for a scanned barcode, the scan tickets that hold a row
// until its labels were tried, the label commands and the queue that keeps them from running
// inside each other, the guard against printing a code twice and the print journal's marks.
class PrintStation {
  public:
    struct Setup {
        table::WorkingTable* table = nullptr;
        LabelVariables* variables = nullptr; // the label variables the commands fill
        LabelEngine* engine = nullptr;
        StationView* view = nullptr;
        log::OperationLog* log = nullptr;
        platform::Dialogs* dialogs = nullptr;
        QString journalPath;             // the desk's own print journal, opened at first use
        PrintJournal* journal = nullptr; // or a journal of the caller's (shared by several desks)
    };
    using AutoPrint = std::array<bool, kLabelKinds>; // the auto-print switches, by label kind

    explicit PrintStation(const Setup& setup);
    ~PrintStation();
    PrintStation(const PrintStation&) = delete;
    PrintStation& operator=(const PrintStation&) = delete;

    // A scanned barcode, already trimmed and not empty: searches the table, logs the row found,
    // and for each label kind switched on takes the row for a ticket whose label the kind's
    // timer prints. Returns the row, or 0 after the message that nothing was found or that
    // every code of the barcode is used up.
    int scan(const QString& barcode, const AutoPrint& autoPrint);
    // Whether any data row holds a marking code: a table without one has nothing to print.
    bool tableHasCodes() const;

    // The first data row with the barcode that bears no printed mark, that no waiting scan holds
    // and whose code the journal does not hold; it becomes the current row. 0 when none.
    int searchInTable(const QString& barcode);
    // The table has loaded or an import has filled it: the search's index is built now, not at
    // the first scan.
    void prepareSearch();

    // A label command on a row (a button: the current row).
    void command(LabelKind kind, EngineAction action, int row);
    // A print timer of the kind has fired: prints the label of every scan waiting for it, or,
    // when none waits (the timer was started by hand), of the current row.
    void printTimerFired(LabelKind kind, int currentRow);
    // Scans waiting for their labels are forgotten (the table they meant is being replaced).
    void dropPendingScans();
    // Codes printed in any earlier run get their printed mark; codes whose print an earlier run
    // left unfinished (it died while the label printed) count as printed and are named to the
    // operator, once.
    void markPrintedFromJournal();
    // How many scans wait for a label of the kind.
    int waitingScans(LabelKind kind) const { return int(scanned_[int(kind)].size()); }

    PrintJournal& journal();

  private:
    struct ScanTicket;
    class LabelRun;
    void runCommand(std::function<void()> command);
    void labelCommand(LabelKind kind, EngineAction action, int row, ScanTicket* ticket);
    void labelPrinted(LabelKind kind, int row, ScanTicket* ticket);
    // The scan's code went to another desk: its label goes to the barcode's next free row.
    void moveToNextRow(LabelKind kind, ScanTicket& ticket, const QString& holder);
    void releaseRow(int row);

    Setup s_;
    std::unique_ptr<table::ColumnIndex> byBarcode_; // the print search's index
    std::unique_ptr<PrintJournal> ownJournal_;
    bool commandRunning_ = false;
    std::deque<std::function<void()>> waitingCommands_;
    // Scans waiting for their labels, per label kind; a scan's row stays taken until then.
    std::array<std::deque<std::shared_ptr<ScanTicket>>, kLabelKinds> scanned_;
    std::map<int, int> takenRows_;
};

} // namespace tavrel::print
