#include "app/OfficePrompts.h"
#include "app/StationWidgets.h"
#include "app/Unit_main.h"
#include "journal/JournalPanel.h"
#include "log/LineQueue.h"
#include "office/embedded/EmbeddedAutomation.h"
#include "office/embedded/ui/InstanceWindowBase.h"
#include "office/embedded/ui/QtWindowFactory.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/DialogsAfter.h"
#include "platform/ErrorBox.h"
#include "print/JournalBrowser.h"
#include "print/PrintJournal.h"
#include "print/PrintStation.h"
#include "print/ReportLabelEngine.h"
#include "report/ui/QtReportUi.h"
#include "settings/ProfileString.h"
#include "settings/SettingValue.h"
#include "table/TableFile.h"
#include "table/WorkingTable.h"
#include "table/ui/TableGrid.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>

using namespace tavrel;

Tmainform* mainform = nullptr;

namespace {
const QString kOptions = QStringLiteral("Options");
const QString kFiles = QStringLiteral("Files");

// The chosen item's index; a typed text that is not the chosen item's chooses none.
int chosenIndex(const QComboBox* c) {
    const int i = c->currentIndex();
    if (i < 0 || c->currentText() != c->itemText(i))
        return -1;
    return i;
}
} // namespace

Tmainform::Tmainform(const Setup& setup, QWidget* parent)
    : QMainWindow(parent), automation_(setup.automation), my_dir_(setup.myDir) {
    mainform = this;
    setObjectName(QStringLiteral("mainform"));
    settings::setSettingsFilePath(setup.settingsFile);
    table_ = new table::WorkingTable(this);
    // Each log line goes to the log box and the status line, the lines of a turn together; every
    // dialog shows the waiting lines first.
    logLines_ = std::make_unique<log::LineQueue>([this](const QString& lines, const QString& last) {
        Mmo_log->appendPlainText(lines);
        e_message->setText(last);
    });
    dialogsAfterLog_ = std::make_unique<platform::DialogsAfter>(*setup.dialogs, [this] { flushLog(); });
    dialogs_ = dialogsAfterLog_.get();
    if (!automation_) {
        // The program's own composition: visible instances show their windows, and every
        // question about unsaved changes goes through the program's dialogs.
        officePrompts_ = std::make_unique<OfficePrompts>(*dialogs_);
        officeWindows_ = std::make_unique<office::embedded::ui::QtWindowFactory>(*officePrompts_);
        office::embedded::EmbeddedServices services;
        services.windows = officeWindows_.get();
        services.question = officePrompts_.get();
        services.notice = [this](const QString& line) {
            if (log_)
                log_->write(line);
        };
        automation_ = std::make_shared<office::embedded::EmbeddedAutomation>(services);
    }
    buildWindow();
    log_ = std::make_unique<log::OperationLog>([this](const QString& line) { logLines_->add(line); },
                                               setup.clock);
    setUpTimers();
    connectHandlers();
    setUpPrintStation(setup);
    setUpImport();
    setUpCounting(setup);
    FormCreate();
}

Tmainform::~Tmainform() {
    // The Office windows ask their questions through this window's dialogs: none outlives it.
    if (officeWindows_)
        officeWindows_->destroyAll();
    if (mainform == this)
        mainform = nullptr;
}

void Tmainform::closeEvent(QCloseEvent* event) {
    if (officeWindows_ && !officeWindows_->closeAll()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void Tmainform::setUpTimers() {
    const auto setUp = [this](QTimer& t, const char* name, int ms) {
        t.setParent(this);
        t.setObjectName(QString::fromLatin1(name));
        t.setSingleShot(true);
        t.setInterval(ms);
    };
    setUp(Timer_find_kis, "Timer_find_kis", 1500);
    setUp(Timer_nom, "Timer_nom", 1500);
    setUp(Timer_text_sticker, "Timer_text_sticker", 800);
    setUp(Timer_print_kis2, "Timer_print_kis2", 800);
    setUp(Timer_print_sticker2, "Timer_print_sticker2", 800);
    setUp(Timer_print_svod, "Timer_print_svod", 800);
}

void Tmainform::enableTimer(QTimer& timer) {
    if (!timer.isActive())
        timer.start();
}

void Tmainform::connectHandlers() {
    const auto on = [this](QPushButton* b, void (Tmainform::*handler)()) {
        connect(b, &QPushButton::clicked, this,
                [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    on(btn_read_kis_db, &Tmainform::btn_read_kis_dbClick);
    on(btn_write_db, &Tmainform::btn_write_dbClick);
    on(btn_save_options, &Tmainform::btn_save_optionsClick);
    on(BitBtn9, &Tmainform::BitBtn9Click);
    on(BitBtn5, &Tmainform::BitBtn5Click);
    on(BitBtn6, &Tmainform::BitBtn6Click);
    on(BitBtn7, &Tmainform::BitBtn7Click);
    on(BitBtn8, &Tmainform::BitBtn8Click);
    on(BitBtn2, &Tmainform::BitBtn2Click);
}

bool Tmainform::guarded(const std::function<void()>& step) {
    return platform::runGuarded(*dialogs_, step);
}

void Tmainform::Write_log(const QString& message) {
    log_->write(message);
}

void Tmainform::flushLog() {
    logLines_->flush();
}

void Tmainform::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (widthFixed_)
        return;
    // The outer width, frame included, is 865; the frame's size is known once the window is shown.
    const int frame = frameGeometry().width() - width();
    if (frame > 0 && frame < 100) {
        widthFixed_ = true;
        setFixedSize(kOuterWidth - frame, kDesignHeight);
    }
}

// ---- Start-up -------------------------------------------------------------------------------

void Tmainform::FormCreate() {
    PageControl1->setCurrentIndex(0);
    // The file is read once for all keys (a file with a line of megabytes took seconds per key).
    const settings::ProfileSnapshot ini = readallini();
    readOptions(ini);
    readFiles(ini);
}

void Tmainform::readOptions(const settings::ProfileSnapshot& ini) {
    // Each key stands alone: a bad value is reported and keeps its designed value, and the
    // keys after it are still read.
    const auto readIndex = [this, &ini](const char* key, QComboBox* selector) {
        guarded([&] {
            const QString text =
                settings::trimControls(ini.value(kOptions, QString::fromLatin1(key), QString()));
            if (text.isEmpty())
                return;
            const int index = settings::settingToInt(text);
            selector->setCurrentIndex(index >= 0 && index < selector->count() ? index : -1);
        });
    };
    readIndex("cb_art", cb_art);
    readIndex("cb_shkod", cb_shkod);
    readIndex("cb_check", cb_check);
    readIndex("cb_nom", cb_nom);
    readIndex("cb_kis_shkod", cb_kis_shkod);
    guarded([&] {
        const QString text = settings::trimControls(ini.value(kOptions, QStringLiteral("auto"), QString()));
        if (!text.isEmpty())
            chbx_auto->setChecked(text == QStringLiteral("1"));
    });
    readIndex("cb_kol", cb_kol);
    guarded([&] {
        const QString text =
            settings::trimControls(ini.value(kOptions, QStringLiteral("se_list"), QString()));
        if (!text.isEmpty())
            se_list->setValue(settings::settingToInt(text)); // the spin field holds it within 1 to 9
    });
    guarded([&] {
        const QString text = settings::trimControls(ini.value(kOptions, QStringLiteral("gs1"), QString()));
        chbx_gs1->setChecked(text == QStringLiteral("1"));
    });
}

void Tmainform::readFiles(const settings::ProfileSnapshot& ini) {
    const auto readPath = [&ini](QLineEdit* field) {
        const QString text = settings::trimControls(ini.value(kFiles, field->objectName(), QString()));
        if (!text.isEmpty())
            field->setText(text);
    };
    for (QLineEdit* f : {e_file_inv, e_file_doc, e_file_otch, e_kis_dir})
        readPath(f);
}

// ---- Settings commands -------------------------------------------------------------------

void Tmainform::writeOptionKeys(bool withColumnOfQuantity) {
    const auto index = [](QComboBox* c) { return QString::number(chosenIndex(c)); };
    writestrini(kOptions, index(cb_shkod), QStringLiteral("cb_shkod"));
    writestrini(kOptions, QString::number(se_list->value()), QStringLiteral("se_list"));
    writestrini(kOptions, index(cb_check), QStringLiteral("cb_check"));
    writestrini(kOptions, index(cb_art), QStringLiteral("cb_art"));
    writestrini(kOptions, index(cb_nom), QStringLiteral("cb_nom"));
    if (withColumnOfQuantity)
        writestrini(kOptions, index(cb_kol), QStringLiteral("cb_kol"));
    writestrini(kOptions, index(cb_kis_shkod), QStringLiteral("cb_kis_shkod"));
    writestrini(kOptions, chbx_auto->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                QStringLiteral("auto"));
    if (withColumnOfQuantity) // "Записать настройки" only
        writestrini(kOptions, chbx_gs1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                    QStringLiteral("gs1"));
}

settings::DeskOptions Tmainform::deskOptions() const {
    using settings::DeskOptions;
    DeskOptions o;
    o.sheet = se_list->value();
    o.invoiceCountColumn = DeskOptions::columnFromIndex(chosenIndex(cb_check));
    o.invoiceQuantityColumn = DeskOptions::columnFromIndex(chosenIndex(cb_kol));
    o.invoiceBarcodeColumn = DeskOptions::columnFromIndex(chosenIndex(cb_shkod));
    o.invoiceArticleColumn = DeskOptions::columnFromIndex(chosenIndex(cb_art));
    o.reportBarcodeColumn = DeskOptions::columnFromIndex(chosenIndex(cb_nom));
    o.reportKizColumn = DeskOptions::columnFromIndex(chosenIndex(cb_kis_shkod));
    o.autoCount = chbx_auto->isChecked();
    o.invoiceFile = e_file_inv->text();
    o.stickerTextFile = e_file_doc->text();
    o.kizReportFile = e_file_otch->text();
    o.kizFolder = e_kis_dir->text();
    return o;
}

void Tmainform::btn_save_optionsClick() {
    writeOptionKeys(true);
    dialogs_->message(QStringLiteral("Записано"));
}

void Tmainform::BitBtn9Click() {
    writeOptionKeys(false);
    for (QLineEdit* f : {e_file_inv, e_file_doc, e_file_otch, e_kis_dir})
        writestrini(kFiles, f->text(), f->objectName());
    dialogs_->message(QStringLiteral("Записано"));
}

void Tmainform::pickFile(QLineEdit* field, const QString& filter) {
    const QString path = dialogs_->openFile(filter, my_dir_);
    if (!path.isEmpty())
        field->setText(path);
    field->setToolTip(field->text());
}

void Tmainform::BitBtn5Click() {
    pickFile(e_file_inv, QStringLiteral("Excel (*.xlsx);;Все (*)"));
}
void Tmainform::BitBtn6Click() {
    pickFile(e_file_doc, QStringLiteral("Word (*.docx);;Все (*)"));
}
void Tmainform::BitBtn7Click() {
    pickFile(e_file_otch, QStringLiteral("Excel-файлы (*.xlsx);;Все (*)"));
}

void Tmainform::BitBtn8Click() {
    const QString dir = dialogs_->chooseDirectory(my_dir_);
    if (!dir.isEmpty())
        e_kis_dir->setText(dir);
    e_kis_dir->setToolTip(e_kis_dir->text());
}

// ---- Table file ---------------------------------------------------------------------------

void Tmainform::btn_write_dbClick() {
    if (!dialogs_->question(QStringLiteral("Заменить данные в таблице  в БД? Продолжить?"),
                            QStringLiteral("Изменение БД")))
        return;
    if (table::tablefile::save(*table_, my_dir_ + QStringLiteral("table.db"), *dialogs_))
        dialogs_->message(QStringLiteral("Записано"));
}

void Tmainform::btn_read_kis_dbClick() {
    const QString path = my_dir_ + QStringLiteral("table.db");
    if (!QFileInfo::exists(path)) {
        dialogs_->message(QStringLiteral("Отсутствует файл БД ") + QDir::toNativeSeparators(path));
        return;
    }
    // A damaged file is refused before anything changes.
    const QByteArray bytes = table::tablefile::readChecked(path);
    // Scans waiting for their labels meant rows of the table being replaced.
    dropPendingScans();
    table::tablefile::decodeInto(*table_, bytes);
    station_->prepareSearch();
    // Codes printed in any earlier run come back marked, so no scan prints them again.
    try {
        station_->markPrintedFromJournal();
    } catch (const platform::AppError&) {
        // A shared journal out of reach is asked again by every scan before anything prints,
        // so the scanner stays on for the retry; a local journal that fails stays off.
        if (sharedJournal_)
            Edit4->setEnabled(true);
        throw;
    }
    Edit4->setEnabled(true);
}

// ---- Log ----------------------------------------------------------------------------------

void Tmainform::BitBtn2Click() {
    const QString path = dialogs_->saveFile(QString(), QString());
    if (path.isEmpty())
        return;
    flushLog(); // the box holds every line written so far
    log::OperationLog::save(Mmo_log->toPlainText(), path);
}
