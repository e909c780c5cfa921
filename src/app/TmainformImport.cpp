// The batch import's handlers: "Открыть все файлы", the KIZ file list's menu, "Загрузить данные
// из файлов " and the three one-shot timers of the chain. The steps live in import/.
#include "app/ImportWidgets.h"
#include "app/Unit_main.h"
#include "import/ImportChain.h"
#include "print/PrintStation.h"
#include <QAction>
#include <QCheckBox>
#include <QPushButton>

using namespace tavrel;
using Next = import::ImportChain::Next;

namespace {

// Starts the one-shot timer that runs the chain's next step.
void startNext(Tmainform& w, Next next) {
    switch (next) {
    case Next::FindKis:
        Tmainform::enableTimer(w.Timer_find_kis);
        break;
    case Next::Nom:
        Tmainform::enableTimer(w.Timer_nom);
        break;
    case Next::TextSticker:
        Tmainform::enableTimer(w.Timer_text_sticker);
        break;
    case Next::Nothing:
        // The chain has ended (or did not start): the table is ready for the scanner.
        w.printStation().prepareSearch();
        break;
    }
}

} // namespace

void Tmainform::setUpImport() {
    importView_ = std::make_unique<ImportWidgets>(*this);
    import::ImportChain::Setup s;
    s.automation = automation_.get();
    s.table = table_;
    s.log = log_.get();
    s.dialogs = dialogs_;
    s.view = importView_.get();
    import_ = std::make_unique<import::ImportChain>(s);
    // A coarse timer may fire up to 5 % early; each step is to run its interval after the
    // enabling, no sooner.
    for (QTimer* t : {&Timer_find_kis, &Timer_nom, &Timer_text_sticker})
        t->setTimerType(Qt::PreciseTimer);

    const auto guardedCall = [this](void (Tmainform::*handler)()) {
        return [this, handler] { guarded([this, handler] { (this->*handler)(); }); };
    };
    connect(BitBtn4, &QPushButton::clicked, this, guardedCall(&Tmainform::BitBtn4Click));
    connect(btn_load_kis_into_db, &QPushButton::clicked, this,
            guardedCall(&Tmainform::btn_load_kis_into_dbClick));
    connect(N1, &QAction::triggered, this, guardedCall(&Tmainform::N1Click));
    connect(Excel1, &QAction::triggered, this, guardedCall(&Tmainform::Excel1Click));
    connect(&Timer_find_kis, &QTimer::timeout, this, &Tmainform::Timer_find_kisTimer);
    connect(&Timer_nom, &QTimer::timeout, this, &Tmainform::Timer_nomTimer);
    connect(&Timer_text_sticker, &QTimer::timeout, this, &Tmainform::Timer_text_stickerTimer);
}

// ---- Source documents and the KIZ file list ---------------------------------------------------

void Tmainform::BitBtn4Click() {
    import_->openAllFiles(deskOptions());
}
void Tmainform::N1Click() {
    import_->clearKizFiles();
}
void Tmainform::Excel1Click() {
    import_->closeExcelFiles(E);
}

// ---- KIZ batch --------------------------------------------------------------------------------

void Tmainform::btn_load_kis_into_dbClick() {
    startNext(*this, import_->startKizBatch(deskOptions()));
}
void Tmainform::load_into_table() {
    startNext(*this, import_->loadIntoTable(deskOptions()));
}
void Tmainform::Timer_find_kisTimer() {
    Timer_find_kis.stop();
    guarded([this] { FindKIS(); });
}
void Tmainform::FindKIS() {
    startNext(*this, import_->findKis(deskOptions()));
}

// ---- Barcodes and sticker texts ----------------------------------------------------------------

void Tmainform::Timer_nomTimer() {
    Timer_nom.stop();
    guarded([this] { FindNomExcel(); });
}
void Tmainform::FindNomExcel() {
    startNext(*this, import_->findNomExcel(deskOptions()));
}
void Tmainform::Timer_text_stickerTimer() {
    Timer_text_sticker.stop();
    guarded([this] { load_text_sticker_into_table(); });
}
void Tmainform::load_text_sticker_into_table() {
    startNext(*this, import_->loadTextStickers(chbx_load_text->isChecked()));
}
