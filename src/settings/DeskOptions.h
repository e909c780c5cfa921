#pragma once
#include <QString>

namespace tavrel::settings {

// The desk's choices as one value: the window fills it from its controls and hands it to the
// import and the counting, which never read widgets. Column numbers count from 1 (the chosen
// item of a column selector plus 1); 0 means no column was chosen (a typed text chooses none).
struct DeskOptions {
    int sheet = 1;                  // se_list: the sheet by position in the invoice and the KIZ report
    int invoiceCountColumn = 14;    // cb_check
    int invoiceQuantityColumn = 11; // cb_kol
    int invoiceBarcodeColumn = 8;   // cb_shkod
    int invoiceArticleColumn = 7;   // cb_art (stored only)
    int reportBarcodeColumn = 1;    // cb_nom
    int reportKizColumn = 11;       // cb_kis_shkod
    bool autoCount = true;          // chbx_auto

    QString invoiceFile;     // e_file_inv
    QString stickerTextFile; // e_file_doc
    QString kizReportFile;   // e_file_otch
    QString kizFolder;       // e_kis_dir

    // The column number for a selector's chosen item index (-1: none chosen).
    static int columnFromIndex(int index) { return index < 0 ? 0 : index + 1; }

    bool operator==(const DeskOptions&) const = default;
};

} // namespace tavrel::settings
