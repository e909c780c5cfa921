#pragma once
#include "counting/InvoiceCounting.h" // invoice counting: E, its sound and foreground services
#include "import/ImportChain.h"
#include "log/OperationLog.h"
#include "print/LabelEngine.h"
#include "print/LabelVariables.h"
#include "settings/DeskOptions.h"
#include "settings/ProfileString.h"
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTextEdit;
class QToolButton;
class TZintBarcodeComponent;
namespace tavrel::platform {
class Dialogs;
}
namespace tavrel::log {
class LineQueue;
}
namespace tavrel::table {
class TableGrid;
class WorkingTable;
} // namespace tavrel::table
namespace tavrel::report {
class PreviewDialog;
class PrintBackend;
class QtReportUi;
class Report;
} // namespace tavrel::report
namespace tavrel::office {
class Automation;
}
namespace tavrel::print {
class PrintJournal;
class PrintStation;
class ReportLabelEngine;
} // namespace tavrel::print
class StationWidgets;
class OfficePrompts;
namespace tavrel::office::embedded::ui {
class QtWindowFactory;
}

// The one main window: every control with its designed name, the timers, the key filter and the
// handlers, which stay thin: they call the subsystems and bind their sinks to the widgets.
namespace tavrel::journal {
class JournalPanel;
class JournalTab;
} // namespace tavrel::journal
namespace tavrel::print {
class JournalBrowser;
}

class Tmainform : public QMainWindow {
    Q_OBJECT
  public:
    struct Setup {
        QString myDir;        // the program directory, with its trailing separator
        QString settingsFile; // full path of the settings file
        tavrel::platform::Dialogs* dialogs = nullptr;
        tavrel::log::OperationLog::Clock clock; // empty: the system clock
        // Where labels go; empty: the system's printers.
        std::shared_ptr<tavrel::report::PrintBackend> printBackend;
        // Called with every preview window once it is shown (tests look at it and close it).
        std::function<void(tavrel::report::PreviewDialog&)> onPreviewShown;
        // Excel and Word for the import and the counting; empty: the embedded backend.
        std::shared_ptr<tavrel::office::Automation> automation;
        // ---- Invoice counting (TmainformCounting.cpp) ----
        // The warning's sound and the call that brings the window back in front of the invoice;
        // empty: the real ones.
        std::shared_ptr<tavrel::platform::Sound> sound;
        std::shared_ptr<tavrel::platform::Foreground> foreground;
    };
    // Invoice counting, continued: its handlers, FindExcel and E.
    void Edit1KeyPress(QChar key);
    void btn_manual_searchClick();
    void btn_open_invoiceClick();
    void FindExcel(const QString& barcode);
    // The invoice's Excel instance: empty until an invoice is opened, replaced by every opening.
    tavrel::counting::InvoiceExcel E{QStringLiteral("Excel")};

  private:
    void setUpCounting(const Setup& setup);
    std::shared_ptr<tavrel::platform::Sound> countingSound_;
    std::shared_ptr<tavrel::platform::Foreground> countingForeground_;
    std::unique_ptr<tavrel::counting::InvoiceCounting> counting_; // refers to E and key_str

  public:
    // ---- End of invoice counting ----

    explicit Tmainform(const Setup& setup, QWidget* parent = nullptr);
    ~Tmainform() override;

    // Designed client area; the window shows its left part, 865 pixels outer width.
    static constexpr int kDesignWidth = 1096;
    static constexpr int kDesignHeight = 450;
    static constexpr int kOuterWidth = 865;

    const QString& my_dir() const { return my_dir_; }
    tavrel::table::WorkingTable& table() { return *table_; }
    tavrel::platform::Dialogs& dialogs() { return *dialogs_; }

    void Write_log(const QString& message);
    // Shows the log lines still waiting for the end of this turn of the event loop.
    void flushLog();
    // The desk's options as the controls hold them now.
    tavrel::settings::DeskOptions deskOptions() const;
    // Runs a handler or timer step through the standard error box.
    bool guarded(const std::function<void()>& step);

    // Handlers.
    void FormCreate();
    void btn_read_kis_dbClick();
    void btn_write_dbClick();
    void btn_save_optionsClick();
    void BitBtn9Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void BitBtn2Click();

    // Renders the current row's KIZ code into zc1, Image_kiz and kiz.bmp (label commands).
    void picture_step();

    // Print station.
    void Edit4KeyPress(QChar key);
    int Search_in_table(const QString& SHKOD);
    void btn_print_kisClick();
    void btn_print_stickerClick();
    void btn_print_svodClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void btn_image_kisClick();
    void btn_image_stickerClick();
    void SpeedButton4Click();
    void BitBtn1Click();
    void Timer_print_kis2Timer();
    void Timer_print_sticker2Timer();
    void Timer_print_svodTimer();
    // The value callback of the label engine: label variables by exact name, and "Picture1"
    // reloaded from kiz.bmp at every call.
    std::optional<QString> rep1GetValue(const QString& name);

    tavrel::report::Report& report();
    tavrel::print::PrintJournal& printJournal();
    tavrel::print::PrintStation& printStation() { return *station_; }
    tavrel::print::LabelVariables labelVariables;
    QString key_str;
    int idx_table = 0;

    // Controls, named as designed.
    QTabWidget* PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr, *TabSheet4 = nullptr, *TabSheet5 = nullptr;
    // "Управление"
    QGroupBox *GroupBox7 = nullptr, *GroupBox4 = nullptr, *GroupBox1 = nullptr, *GroupBox3 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label18 = nullptr, *Label19 = nullptr, *Label7 = nullptr;
    QLabel *Label15 = nullptr, *Label16 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit4 = nullptr, *e_message = nullptr;
    QPushButton *btn_manual_search = nullptr, *btn_open_invoice = nullptr, *btn_read_kis_db = nullptr;
    QPushButton *btn_print_kis = nullptr, *btn_print_sticker = nullptr, *btn_print_svod = nullptr;
    QPushButton *BitBtn4 = nullptr, *btn_load_kis_into_db = nullptr, *btn_write_db = nullptr,
                *BitBtn1 = nullptr;
    QToolButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *SpeedButton3 = nullptr,
                *SpeedButton4 = nullptr;
    QToolButton *btn_image_kis = nullptr, *btn_image_sticker = nullptr;
    QCheckBox *chbx_auto = nullptr, *chbx_auto_print = nullptr, *chbx_auto_print_doc = nullptr;
    QCheckBox *chbx_print_svod = nullptr, *chbx_load_text = nullptr;
    QCheckBox* chbx_gs1 = nullptr; // "GS1 DataMatrix" on the settings tab
    QSpinBox *se_count_print = nullptr, *se_count_print_KIS = nullptr, *se_count_print_etc = nullptr;
    tavrel::table::TableGrid* sg_kis = nullptr;
    QProgressBar* pb1 = nullptr;
    // "Настройки"
    QGroupBox *GroupBox2 = nullptr, *GroupBox6 = nullptr, *GroupBox5 = nullptr;
    QLabel *Label10 = nullptr, *Label4 = nullptr, *Label11 = nullptr, *Label13 = nullptr, *Label17 = nullptr;
    QLabel *Label3 = nullptr, *Label5 = nullptr, *Label6 = nullptr;
    QSpinBox* se_list = nullptr;
    QPushButton *btn_save_options = nullptr, *BitBtn5 = nullptr, *BitBtn6 = nullptr, *BitBtn7 = nullptr;
    QPushButton *BitBtn8 = nullptr, *BitBtn9 = nullptr;
    QComboBox *cb_check = nullptr, *cb_shkod = nullptr, *cb_nom = nullptr, *cb_kol = nullptr,
              *cb_art = nullptr;
    QComboBox* cb_kis_shkod = nullptr;
    QLineEdit *e_file_inv = nullptr, *e_file_doc = nullptr, *e_kis_dir = nullptr, *e_file_otch = nullptr;
    QListWidget* fls1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction *N1 = nullptr, *N2 = nullptr, *N3 = nullptr, *N4 = nullptr, *N5 = nullptr, *Excel1 = nullptr,
            *N6 = nullptr;
    // "Изображения"
    QLabel* Image_kiz = nullptr;
    TZintBarcodeComponent* zc1 = nullptr;
    QTextEdit *RichEdit1 = nullptr, *RichEdit2 = nullptr;
    // "Протоколы работы"
    QPushButton* BitBtn2 = nullptr;
    QPlainTextEdit* Mmo_log = nullptr;
    // Timers: one-shot; starting a running one keeps its interval.
    QTimer Timer_find_kis, Timer_nom, Timer_text_sticker;
    QTimer Timer_print_kis2, Timer_print_sticker2, Timer_print_svod;

    // Starts a one-shot timer unless it is already running.
    static void enableTimer(QTimer& timer);

    // The windows of the visible Office instances (invoice, report, KIZ workbook, sticker texts);
    // none when the window was given an automation of its own.
    tavrel::office::embedded::ui::QtWindowFactory* officeWindows() const { return officeWindows_.get(); }

  protected:
    void showEvent(QShowEvent* event) override;
    // Closing the window first closes every Office window, each asking about its unsaved changes;
    // Отмена on any of them keeps the program running.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildWindow();
    void buildControlTab();
    void buildSettingsTab();
    void buildImagesTab();
    void buildLogTab();
    void setUpTimers();
    void connectHandlers();
    void readOptions(const tavrel::settings::ProfileSnapshot& ini);
    void readFiles(const tavrel::settings::ProfileSnapshot& ini);
    void pickFile(QLineEdit* field, const QString& filter);
    void writeOptionKeys(bool withColumnOfQuantity);

    void setUpPrintStation(const Setup& setup);
    void commandOnCurrentRow(tavrel::print::LabelKind kind, tavrel::print::EngineAction action);
    void printTimerFired(QTimer& timer, tavrel::print::LabelKind kind);
    void dropPendingScans();

    // Log lines reach the log box once per turn; every dialog shows the waiting ones first.
    std::unique_ptr<tavrel::log::LineQueue> logLines_;
    std::unique_ptr<tavrel::platform::Dialogs> dialogsAfterLog_; // what dialogs_ points to
    // The Office windows and their questions, built before the instances that show them.
    std::unique_ptr<OfficePrompts> officePrompts_;
    std::unique_ptr<tavrel::office::embedded::ui::QtWindowFactory> officeWindows_;
    // Office instances are made through this; nothing in the window knows which backend it is.
    std::shared_ptr<tavrel::office::Automation> automation_;
    std::unique_ptr<tavrel::report::QtReportUi> reportUi_;
    std::unique_ptr<tavrel::print::ReportLabelEngine> rep1;
    std::unique_ptr<StationWidgets> stationView_;
    std::unique_ptr<tavrel::print::PrintJournal> sharedJournal_; // used by station_; none: its own file
    std::unique_ptr<tavrel::print::PrintStation> station_;

    QString my_dir_;
    tavrel::platform::Dialogs* dialogs_ = nullptr;
    tavrel::table::WorkingTable* table_ = nullptr;
    std::unique_ptr<tavrel::log::OperationLog> log_;
    bool widthFixed_ = false;

    // ---- Batch import: the steps live in import/, the handlers in TmainformImport.cpp ----
  public:
    void BitBtn4Click();
    void N1Click();
    void Excel1Click();
    void btn_load_kis_into_dbClick();
    void load_into_table();
    void Timer_find_kisTimer();
    void FindKIS();
    void Timer_nomTimer();
    void FindNomExcel();
    void Timer_text_stickerTimer();
    void load_text_sticker_into_table();
    int list_kis_count() const { return import_->list_kis_count(); }
    tavrel::import::ImportChain& importChain() { return *import_; }

  private:
    void setUpImport();
    std::unique_ptr<tavrel::import::ImportView> importView_; // used by import_
    std::unique_ptr<tavrel::import::ImportChain> import_;
    // ---- end of batch import ----

    // ---- The print journal's tab: TmainformJournal.cpp ----
  public:
    tavrel::journal::JournalTab* TabJournal = nullptr;
    tavrel::journal::JournalPanel& journalPanel();

  private:
    void buildJournalTab();
    std::unique_ptr<tavrel::print::JournalBrowser> journalBrowser_; // reads the journal station_ uses
    std::unique_ptr<tavrel::journal::JournalPanel> journalPanel_;
};

// The window, reachable program-wide as start-up code expects.
extern Tmainform* mainform;
