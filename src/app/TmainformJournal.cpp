// The tab "Журнал печати": the window only makes it and hands it the journal the station uses.
#include "app/Unit_main.h"
#include "journal/JournalPanel.h"
#include "journal/ui/JournalTab.h"
#include "print/JournalBrowser.h"
#include "print/PrintStation.h"
#include <QLayout>
#include <QSysInfo>
#include <QTabWidget>

using namespace tavrel;

void Tmainform::buildJournalTab() {
    TabJournal = new journal::JournalTab([this] { return &journalPanel(); }, *dialogs_);
    PageControl1->addTab(TabJournal, QStringLiteral("Журнал печати"));
    // The window shows the left part of its designed width: the tab keeps its content there, so
    // that "Найти код", "Выгрузить…" and the code field are in sight, not cut off at the right.
    if (QLayout* layout = TabJournal->layout()) {
        QMargins m = layout->contentsMargins();
        m.setRight(m.right() + (kDesignWidth - kOuterWidth) + 24);
        layout->setContentsMargins(m);
    }
}

journal::JournalPanel& Tmainform::journalPanel() {
    if (!journalPanel_) {
        journalBrowser_ = print::browseJournal(station_->journal(), QSysInfo::machineHostName());
        journal::JournalPanel::Setup s;
        s.browser = journalBrowser_.get();
        s.table = table_;
        s.log = log_.get();
        s.dialogs = dialogs_;
        journalPanel_ = std::make_unique<journal::JournalPanel>(s);
    }
    return *journalPanel_;
}
