// The invoice counting's handlers: the counting field Edit1, "Записать" and "Открыть инвойс
// (Excel)". The counting itself lives in counting/.
#include "app/Unit_main.h"
#include "counting/InvoiceCounting.h"
#include "counting/ScanText.h"
#include "platform/Dialogs.h"
#include "platform/ui/PlayerSound.h"
#include "platform/ui/WidgetForeground.h"
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

using namespace tavrel;

namespace {

// Hands every key pressed in a field to its key handler before the field takes it; the field
// still takes every key.
class KeyPressFilter : public QObject {
  public:
    KeyPressFilter(QObject* parent, std::function<void(QChar)> handler)
        : QObject(parent), handler_(std::move(handler)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                handler_(QChar(13));
            else if (key->key() == Qt::Key_Escape)
                handler_(QChar(27));
            else
                for (QChar c : key->text())
                    handler_(c);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void(QChar)> handler_;
};

} // namespace

void Tmainform::setUpCounting(const Setup& setup) {
    // The program's own tada.wav lies beside the executable; the current folder comes next, as
    // for a sound named without a path.
    countingSound_ = setup.sound
                         ? setup.sound
                         : std::make_shared<platform::PlayerSound>(QStringList{my_dir_, QDir::currentPath()});
    countingForeground_ =
        setup.foreground ? setup.foreground : std::make_shared<platform::WidgetForeground>(this);
    counting::InvoiceCounting::Setup s;
    s.automation = automation_.get();
    s.invoice = &E;
    s.log = log_.get();
    s.dialogs = dialogs_;
    s.sound = countingSound_.get();
    s.foreground = countingForeground_.get();
    s.keyBuffer = &key_str;
    s.startDir = my_dir_;
    counting_ = std::make_unique<counting::InvoiceCounting>(s);

    Edit1->installEventFilter(new KeyPressFilter(Edit1, [this](QChar key) { Edit1KeyPress(key); }));
    connect(btn_manual_search, &QPushButton::clicked, this,
            [this] { guarded([this] { btn_manual_searchClick(); }); });
    connect(btn_open_invoice, &QPushButton::clicked, this,
            [this] { guarded([this] { btn_open_invoiceClick(); }); });
}

void Tmainform::btn_open_invoiceClick() {
    counting_->openInvoice();
}

void Tmainform::Edit1KeyPress(QChar key) {
    if (key.unicode() == 27) {
        Edit1->clear();
        return;
    }
    if (key.unicode() != 13 || Edit1->text().isEmpty())
        return; // an Enter in an empty field (a scanner's extra Enter) counts nothing
    try {
        Edit2->setText(counting::barcodeFromScan(Edit1->text()));
        if (chbx_auto->isChecked())
            btn_manual_searchClick();
    } catch (const std::exception&) {
        dialogs_->message(
            QStringLiteral("Ошибка в поиске. Документ Excel открыт и доступен для записи отметки?"));
    }
    Edit1->clear();
}

void Tmainform::btn_manual_searchClick() {
    counting_->countBarcode(Edit2->text(), deskOptions());
}

void Tmainform::FindExcel(const QString& barcode) {
    counting_->findExcel(barcode, deskOptions());
}
