// The print station's handlers: the scanner field, the label commands and their timers. The
// station itself (search, scan tickets, command queue, journal) lives in print/.
#include "app/StationWidgets.h"
#include "app/Unit_main.h"
#include "platform/Dialogs.h"
#include "platform/ui/QtDialogs.h"
#include "print/PgPrintJournal.h"
#include "print/PrintStation.h"
#include "print/ReportLabelEngine.h"
#include "print/SqlitePrintJournal.h"
#include "print/ui/PictureStep.h"
#include "print/ui/TextBoxLines.h"
#include "report/ui/QtPrintBackend.h"
#include "report/ui/QtReportUi.h"
#include "settings/ProfileString.h"
#include "settings/SettingValue.h"
#include "table/WorkingTable.h"
#include "table/ui/TableGrid.h"
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSysInfo>
#include <QTextEdit>
#include <QToolButton>

using namespace tavrel;
using print::EngineAction;
using print::LabelKind;

namespace {
const QString kJournal = QStringLiteral("Journal");
}

void Tmainform::setUpPrintStation(const Setup& setup) {
    reportUi_ = std::make_unique<report::QtReportUi>(this, *dialogs_, setup.onPreviewShown);
    std::shared_ptr<report::PrintBackend> backend = setup.printBackend;
    if (!backend)
        backend = std::make_shared<report::QtPrintBackend>(this);
    rep1 = std::make_unique<print::ReportLabelEngine>(my_dir_, std::move(backend), *reportUi_);
    rep1->report().setDialogs(dialogs_); // names template objects the engine cannot draw
    stationView_ = std::make_unique<StationWidgets>(*this);
    print::PrintStation::Setup s;
    s.table = table_;
    s.variables = &labelVariables;
    s.engine = rep1.get();
    s.view = stationView_.get();
    s.log = log_.get();
    s.dialogs = dialogs_;
    s.journalPath = my_dir_ + QStringLiteral("table_prints.sqlite");
    // Desks that pack one invoice together share a journal on a server; the password is never in
    // the settings file (libpq takes it from PGPASSWORD or ~/.pgpass).
    const QString journalUrl = settings::trimControls(readstrini(kJournal, QStringLiteral("url"), QString()));
    if (!journalUrl.isEmpty()) {
        QString desk = settings::trimControls(readstrini(kJournal, QStringLiteral("desk"), QString()));
        if (desk.isEmpty())
            desk = QSysInfo::machineHostName();
        sharedJournal_ = std::make_unique<print::PgPrintJournal>(journalUrl, desk);
        s.journal = sharedJournal_.get();
        log_->write(QStringLiteral("Общий журнал печати %1, стол %2").arg(sharedJournal_->where(), desk));
    }
    station_ = std::make_unique<print::PrintStation>(s);

    connect(chbx_gs1, &QCheckBox::toggled, this, [this](bool on) { rep1->setGs1DataMatrix(on); });
    rep1->setGs1DataMatrix(chbx_gs1->isChecked());
    Edit4->installEventFilter(this);
    const auto click = [this](QAbstractButton* b, void (Tmainform::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    click(btn_print_kis, &Tmainform::btn_print_kisClick);
    click(btn_print_sticker, &Tmainform::btn_print_stickerClick);
    click(btn_print_svod, &Tmainform::btn_print_svodClick);
    click(SpeedButton1, &Tmainform::SpeedButton1Click);
    click(SpeedButton2, &Tmainform::SpeedButton2Click);
    click(SpeedButton3, &Tmainform::SpeedButton3Click);
    click(btn_image_kis, &Tmainform::btn_image_kisClick);
    click(btn_image_sticker, &Tmainform::btn_image_stickerClick);
    click(SpeedButton4, &Tmainform::SpeedButton4Click);
    click(BitBtn1, &Tmainform::BitBtn1Click);
    connect(&Timer_print_kis2, &QTimer::timeout, this, &Tmainform::Timer_print_kis2Timer);
    connect(&Timer_print_sticker2, &QTimer::timeout, this, &Tmainform::Timer_print_sticker2Timer);
    connect(&Timer_print_svod, &QTimer::timeout, this, &Tmainform::Timer_print_svodTimer);
}

report::Report& Tmainform::report() {
    return rep1->report();
}

print::PrintJournal& Tmainform::printJournal() {
    return station_->journal();
}

std::optional<QString> Tmainform::rep1GetValue(const QString& name) {
    return rep1->valueFor(name);
}

// ---- Scanner field --------------------------------------------------------------------------

bool Tmainform::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit4 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            Edit4KeyPress(QChar(13));
        else if (key->key() == Qt::Key_Escape)
            Edit4KeyPress(QChar(27));
        else
            for (QChar c : key->text())
                Edit4KeyPress(c);
        return false; // the field still takes every character
    }
    return QMainWindow::eventFilter(watched, event);
}

void Tmainform::Edit4KeyPress(QChar key) {
    guarded([&] {
        if (key.unicode() == 27) {
            key_str.clear();
            return;
        }
        if (key.unicode() != 13 || Edit4->text().isEmpty())
            return; // an Enter in an empty field (a scanner's extra Enter) searches nothing
        // Once per scan, at its Enter; a table with one code is not empty.
        if (!station_->tableHasCodes()) {
            dialogs_->message(QStringLiteral("Таблица пустая!"));
            return;
        }
        if (!key_str.isEmpty())
            Edit4->setText(key_str.left(13));
        const QString search = settings::trimControls(Edit4->text());
        if (search.isEmpty()) {
            // Only blanks: that would find a row without a barcode and print its code.
            Edit4->selectAll();
            return;
        }
        const print::PrintStation::AutoPrint autoPrint = {
            chbx_auto_print->isChecked(), chbx_auto_print_doc->isChecked(), chbx_print_svod->isChecked()};
        idx_table = station_->scan(search, autoPrint);
        if (idx_table == 0) {
            Edit4->selectAll(); // the next scan replaces the text instead of joining it
            return;
        }
        QTimer* timers[] = {&Timer_print_kis2, &Timer_print_sticker2, &Timer_print_svod};
        for (int kind = 0; kind < print::kLabelKinds; ++kind)
            if (autoPrint[kind])
                enableTimer(*timers[kind]);
        Edit4->clear();
        key_str.clear();
    });
}

int Tmainform::Search_in_table(const QString& SHKOD) {
    return station_->searchInTable(SHKOD);
}

// ---- Timers -------------------------------------------------------------------------------

void Tmainform::printTimerFired(QTimer& timer, LabelKind kind) {
    timer.stop();
    station_->printTimerFired(kind, sg_kis->currentRow());
}

void Tmainform::Timer_print_kis2Timer() {
    printTimerFired(Timer_print_kis2, LabelKind::Kiz);
}
void Tmainform::Timer_print_sticker2Timer() {
    printTimerFired(Timer_print_sticker2, LabelKind::Sticker);
}
void Tmainform::Timer_print_svodTimer() {
    printTimerFired(Timer_print_svod, LabelKind::Svod);
}

void Tmainform::dropPendingScans() {
    for (QTimer* t : {&Timer_print_kis2, &Timer_print_sticker2, &Timer_print_svod})
        t->stop();
    station_->dropPendingScans();
}

// ---- Label commands ---------------------------------------------------------------------

void Tmainform::commandOnCurrentRow(LabelKind kind, EngineAction action) {
    station_->command(kind, action, sg_kis->currentRow());
}

void Tmainform::btn_print_kisClick() {
    commandOnCurrentRow(LabelKind::Kiz, EngineAction::Print);
}
void Tmainform::btn_print_stickerClick() {
    commandOnCurrentRow(LabelKind::Sticker, EngineAction::Print);
}
void Tmainform::btn_print_svodClick() {
    commandOnCurrentRow(LabelKind::Svod, EngineAction::Print);
}
void Tmainform::SpeedButton1Click() {
    commandOnCurrentRow(LabelKind::Kiz, EngineAction::Preview);
}
void Tmainform::SpeedButton2Click() {
    commandOnCurrentRow(LabelKind::Sticker, EngineAction::Preview);
}
void Tmainform::SpeedButton3Click() {
    commandOnCurrentRow(LabelKind::Svod, EngineAction::Preview);
}
void Tmainform::btn_image_kisClick() {
    commandOnCurrentRow(LabelKind::Kiz, EngineAction::Design);
}
void Tmainform::btn_image_stickerClick() {
    commandOnCurrentRow(LabelKind::Sticker, EngineAction::Design);
}
void Tmainform::SpeedButton4Click() {
    commandOnCurrentRow(LabelKind::Svod, EngineAction::Design);
}
// "Для тестов": the product sticker of the first data row, whatever row is current.
void Tmainform::BitBtn1Click() {
    station_->command(LabelKind::Sticker, EngineAction::Preview, 1);
}

void Tmainform::picture_step() {
    stationView_->renderPicture(table_->cell(table::KizCode, sg_kis->currentRow()));
}
