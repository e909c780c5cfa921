// The print station: the scanner field, the print search, the label commands and their timers.
#include "app/Unit_main.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "print/LabelSteps.h"
#include "print/PictureStep.h"
#include "print/PrintJournal.h"
#include "print/ZintBarcodeComponent.h"
#include "report/Report.h"
#include "report/designer/LabelDesigner.h"
#include "settings/SettingValue.h"
#include "table/TableGrid.h"
#include "table/WorkingTable.h"
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>

namespace {
const char* const kTemplateFiles[] = {"kiz_sticker.fr3", "doc_sticker.fr3", "super_sticker.fr3"};
const QString kStamp = QStringLiteral("dd.MM.yy hh:mm:ss");
} // namespace

void Tmainform::setUpPrintStation() {
    rep1 = std::make_unique<Report>();
    rep1->setValueCallback([this](const QString& name) { return rep1GetValue(name); });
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

PrintJournal& Tmainform::printJournal() {
    if (!journal_)
        journal_ = std::make_unique<PrintJournal>(my_dir_ + QStringLiteral("table_prints.sqlite"));
    return *journal_;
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
        if (table_->rows() == 2) {
            dialogs_->message(QStringLiteral("Таблица пустая!"));
            return;
        }
        if (key.unicode() == 27) {
            key_str.clear();
            return;
        }
        if (key.unicode() != 13 || Edit4->text().isEmpty())
            return; // an Enter in an empty field (a scanner's extra Enter) searches nothing
        if (!key_str.isEmpty())
            Edit4->setText(key_str.left(13));
        const QString search = trimControls(Edit4->text());
        if (search.isEmpty()) {
            // Only blanks: that would find a row without a barcode and print its code.
            Edit4->selectAll();
            return;
        }
        idx_table = Search_in_table(search);
        Write_log(QStringLiteral("Строка №") + QString::number(idx_table));
        if (idx_table == 0) {
            dialogs_->message(QStringLiteral("Штрих код не найден в таблице"));
            Edit4->selectAll(); // the next scan replaces the text instead of joining it
            return;
        }
        const std::pair<QCheckBox*, LabelKind> switches[] = {{chbx_auto_print, LabelKind::Kiz},
                                                             {chbx_auto_print_doc, LabelKind::Sticker},
                                                             {chbx_print_svod, LabelKind::Svod}};
        QTimer* timers[] = {&Timer_print_kis2, &Timer_print_sticker2, &Timer_print_svod};
        auto ticket = std::make_shared<ScanTicket>();
        ticket->row = idx_table;
        ticket->code = table_->cell(3, idx_table);
        ticket->printsAtScan = printJournal().printCount(ticket->code);
        for (auto [box, kind] : switches) {
            if (!box->isChecked())
                continue;
            // The row is this scan's own: later scans pass it by until its labels were tried.
            scannedRows_[int(kind)].push_back(ticket);
            ++takenRows_[idx_table];
            enableTimer(*timers[int(kind)]);
        }
        Edit4->clear();
        key_str.clear();
    });
}

int Tmainform::Search_in_table(const QString& SHKOD) {
    const QByteArray wanted = SHKOD.toUtf8();
    const std::string_view want(wanted.constData(), size_t(wanted.size()));
    for (int r = 1; r < table_->rows(); ++r) {
        if (!table_->cellUtf8(WorkingTable::kPrintedColumn, r).empty())
            continue;
        if (table_->cellUtf8(5, r) != want)
            continue;
        if (takenRows_.count(r))
            continue;
        // A mark cleared by hand does not make a printed code printable again.
        const QString code = table_->cell(3, r);
        if (!code.isEmpty() && printJournal().printCount(code) > 0)
            continue;
        Write_log(QStringLiteral("Нашли не распечатанный КИЗ в строке") + QString::number(r));
        sg_kis->selectRow(r);
        return r;
    }
    return 0;
}

// ---- Timers -------------------------------------------------------------------------------

void Tmainform::firePrintTimer(LabelKind kind) {
    std::deque<std::shared_ptr<ScanTicket>> tickets;
    tickets.swap(scannedRows_[int(kind)]);
    if (tickets.empty()) { // started by hand, not by a scan: the current row, as a click would
        commandOnCurrentRow(kind, EngineAction::Print);
        return;
    }
    for (std::shared_ptr<ScanTicket>& ticket : tickets) {
        runCommand([this, kind, ticket] {
            // Whatever happens to the label, the scan's hold on its row ends here.
            struct Release {
                Tmainform* w;
                int row;
                ~Release() {
                    auto it = w->takenRows_.find(row);
                    if (it != w->takenRows_.end() && --it->second <= 0)
                        w->takenRows_.erase(it);
                }
            } release{this, ticket->row};
            labelCommand(kind, EngineAction::Print, ticket->row, ticket.get());
        });
    }
}

void Tmainform::dropPendingScans() {
    for (QTimer* t : {&Timer_print_kis2, &Timer_print_sticker2, &Timer_print_svod})
        t->stop();
    for (auto& pending : scannedRows_)
        pending.clear();
    takenRows_.clear();
}

void Tmainform::Timer_print_kis2Timer() {
    Timer_print_kis2.stop();
    firePrintTimer(LabelKind::Kiz);
}
void Tmainform::Timer_print_sticker2Timer() {
    Timer_print_sticker2.stop();
    firePrintTimer(LabelKind::Sticker);
}
void Tmainform::Timer_print_svodTimer() {
    Timer_print_svod.stop();
    firePrintTimer(LabelKind::Svod);
}

void Tmainform::runCommand(std::function<void()> command) {
    if (commandRunning_) {
        waitingCommands_.push_back(std::move(command));
        return;
    }
    commandRunning_ = true;
    guarded(command);
    commandRunning_ = false;
    if (!waitingCommands_.empty()) {
        std::function<void()> next = std::move(waitingCommands_.front());
        waitingCommands_.pop_front();
        runCommand(std::move(next));
    }
}

// ---- Label commands ---------------------------------------------------------------------

void Tmainform::commandOnCurrentRow(LabelKind kind, EngineAction action) {
    const int row = sg_kis->currentRow();
    runCommand([this, kind, action, row] { labelCommand(kind, action, row); });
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
    runCommand([this] { labelCommand(LabelKind::Sticker, EngineAction::Preview, 1); });
}

void Tmainform::pictureStepFor(int row) {
    runPictureStep(*zc1, *Image_kiz, table_->cell(3, row), my_dir_);
}

void Tmainform::loadTemplate(const QString& fileName, EngineAction action) {
    const QString path = my_dir_ + fileName;
    // Printing or showing without the template would only pretend: say which file is missing.
    // The designer opens an empty design and asks for the file name when it is saved.
    if (action != EngineAction::Design && !QFileInfo::exists(path))
        throw AppError(QStringLiteral("Нет файла шаблона этикетки %1").arg(QDir::toNativeSeparators(path)));
    rep1->loadFromFile(path);
}

void Tmainform::labelCommand(LabelKind kind, EngineAction action, int row, ScanTicket* ticket) {
    const bool carriesCode = kind != LabelKind::Sticker;
    if (ticket && carriesCode) {
        // A scan prints its code once: not when the table changed under it, nor when the code
        // was printed by another command since the scan.
        const bool sameCode = table_->cell(3, row) == ticket->code;
        if (!sameCode ||
            printJournal().printCount(ticket->code) != ticket->printsAtScan + ticket->ownPrints) {
            Write_log(QStringLiteral("Не печатаем КИЗ повторно: код уже напечатан или строка изменилась ") +
                      ticket->code);
            return;
        }
    }
    // The product sticker's body starts at line 3 of the sticker text, the combined label's at 4.
    if (kind != LabelKind::Kiz)
        stickerStep(labelVariables, showAndSplit(*RichEdit1, table_->cell(7, row)),
                    kind == LabelKind::Svod ? 4 : 3);
    if (carriesCode) {
        pictureStepFor(row);
        kizStep(labelVariables, showAndSplit(*RichEdit2, table_->cell(10, row)), *table_, row);
    }
    loadTemplate(QString::fromLatin1(kTemplateFiles[int(kind)]), action);
    switch (action) {
    case EngineAction::Preview:
        // A label printed from the preview window is a print like any other.
        for (int printed = rep1->preview(this); printed > 0; --printed)
            labelPrinted(kind, row, nullptr);
        return;
    case EngineAction::Design:
        runLabelDesigner(this, rep1->fileName(), *dialogs_,
                         [this](const QString& name) { return labelVariables.value(name); });
        return;
    case EngineAction::Print:
        break;
    }
    if (rep1->print(this) == Report::PrintResult::Printed)
        labelPrinted(kind, row, ticket);
    // Otherwise cancelled in the print dialog, or no template: nothing came out.
}

void Tmainform::labelPrinted(LabelKind kind, int row, ScanTicket* ticket) {
    switch (kind) {
    case LabelKind::Kiz:
        recordCodePrinted(row, QStringLiteral("КИЗ"));
        Write_log(QStringLiteral("Отпечатали КИЗ ") + labelVariables.MyFullKiz);
        raiseCounter(se_count_print_KIS);
        break;
    case LabelKind::Sticker:
        Write_log(QStringLiteral("Отпечатали стикер с артикулом ") + labelVariables.MyArtStick);
        raiseCounter(se_count_print);
        return;
    case LabelKind::Svod:
        recordCodePrinted(row, QStringLiteral("этикетка"));
        Write_log(QStringLiteral("Отпечатали этикетку с КИЗ ") + labelVariables.MyFullKiz);
        raiseCounter(se_count_print_etc);
        break;
    }
    if (ticket)
        ++ticket->ownPrints;
}

void Tmainform::recordCodePrinted(int row, const QString& label) {
    const QDateTime now = QDateTime::currentDateTime();
    // The row is marked first: even if the journal fails, this run never prints the code again.
    if (table_->cellUtf8(WorkingTable::kPrintedColumn, row).empty())
        table_->setCell(WorkingTable::kPrintedColumn, row, now.toString(kStamp));
    printJournal().recordPrint(table_->cell(3, row), label, row, now);
}

void Tmainform::markPrintedFromJournal() {
    const QHash<QString, QDateTime> printed = printJournal().firstPrints();
    if (printed.isEmpty())
        return;
    for (int r = 1; r < table_->rows(); ++r) {
        if (!table_->cellUtf8(WorkingTable::kPrintedColumn, r).empty())
            continue;
        const auto it = printed.constFind(table_->cell(3, r));
        if (it != printed.constEnd() && !it.key().isEmpty())
            table_->setCell(WorkingTable::kPrintedColumn, r, it.value().toString(kStamp));
    }
}

void Tmainform::raiseCounter(QSpinBox* counter) {
    bool ok = false;
    const int value = counter->cleanText().toInt(&ok);
    counter->setValue(qBound(0, (ok ? value : 0) + 1, 1200));
}

std::optional<QString> Tmainform::rep1GetValue(const QString& name) {
    std::optional<QString> value = labelVariables.value(name);
    rep1->loadPictureFromFile(QStringLiteral("Picture1"), my_dir_ + QStringLiteral("kiz.bmp"));
    return value;
}
