#include "journal/ui/JournalTab.h"
#include "journal/JournalPanel.h"
#include "platform/Dialogs.h"
#include "platform/ErrorBox.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tavrel::journal {

using print::EntryState;

namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setAccessibleDescription(hint);
    return b;
}

QLabel* caption(QWidget* parent, const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    buddy->setAccessibleName(text);
    return l;
}

} // namespace

JournalTab::JournalTab(PanelSource panel, platform::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), source_(std::move(panel)), dialogs_(dialogs) {
    setObjectName(QStringLiteral("JournalTab"));
    from_ = new QDateEdit(QDate::currentDate(), this);
    from_->setObjectName(QStringLiteral("JournalFrom"));
    from_->setCalendarPopup(true);
    to_ = new QDateEdit(QDate::currentDate(), this);
    to_->setObjectName(QStringLiteral("JournalTo"));
    to_->setCalendarPopup(true);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("JournalText"));
    text_->setPlaceholderText(QStringLiteral("часть кода, штрих код или артикул"));
    state_ = new QComboBox(this);
    state_->setObjectName(QStringLiteral("JournalState"));
    state_->addItems({QStringLiteral("все"), QStringLiteral("напечатан"), QStringLiteral("без исхода"),
                      QStringLiteral("освобождён")});
    onlyTable_ = new QCheckBox(QStringLiteral("только коды этой таблицы"), this);
    onlyTable_->setObjectName(QStringLiteral("JournalOnlyTable"));
    QPushButton* show = button(this, "JournalShow", QStringLiteral("Показать"),
                               QStringLiteral("Показать записи журнала по условиям"));

    find_ = new QLineEdit(this);
    find_->setObjectName(QStringLiteral("JournalFind"));
    find_->setPlaceholderText(QStringLiteral("отсканируйте или вставьте код маркировки"));
    QPushButton* find = button(this, "JournalFindButton", QStringLiteral("Найти код"),
                               QStringLiteral("Найти код в журнале печати, с криптохвостом или без"));
    QPushButton* confirm = button(this, "JournalConfirm", QStringLiteral("Подтвердить печать"),
                                  QStringLiteral("Код без исхода: этикетка есть на товаре"));
    QPushButton* release = button(this, "JournalRelease", QStringLiteral("Освободить код"),
                                  QStringLiteral("Код без исхода: этикетки нет ни на одном товаре"));
    QPushButton* save =
        button(this, "JournalExport", QStringLiteral("Выгрузить…"),
               QStringLiteral("Записать показанные записи в книгу .xlsx или список кодов .csv"));
    openClaims_ = new QLabel(this);
    openClaims_->setWordWrap(true);
    listOpen_ = button(this, "JournalListOpen", QStringLiteral("Показать"),
                       QStringLiteral("Показать все коды без исхода, за любые дни"));
    listOpen_->hide();
    openClaims_->setObjectName(QStringLiteral("JournalOpenClaims"));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("JournalProgress"));
    progress_->setRange(0, 0);
    progress_->setFormat(QStringLiteral("прочитано %v"));
    progress_->hide();

    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("JournalView"));
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setAlternatingRowColors(true);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setStretchLastSection(true);
    auto* copy = new QAction(QStringLiteral("Копировать коды"), view_);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    view_->addAction(copy);
    view_->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(copy, &QAction::triggered, this, [this] { QApplication::clipboard()->setText(selectedCodes()); });

    for (QDateEdit* d : {from_, to_})
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    auto* filters = new QHBoxLayout;
    filters->addWidget(caption(this, QStringLiteral("С"), from_));
    filters->addWidget(from_);
    filters->addWidget(caption(this, QStringLiteral("по"), to_));
    filters->addWidget(to_);
    filters->addWidget(caption(this, QStringLiteral("Состояние"), state_));
    filters->addWidget(state_);
    filters->addWidget(onlyTable_);
    filters->addStretch(1);
    filters->addWidget(show);
    auto* search = new QHBoxLayout;
    search->addWidget(caption(this, QStringLiteral("Поиск"), text_));
    search->addWidget(text_, 1);
    search->addWidget(caption(this, QStringLiteral("Код"), find_));
    search->addWidget(find_, 2);
    search->addWidget(find);
    auto* actions = new QHBoxLayout;
    actions->addWidget(confirm);
    actions->addWidget(release);
    actions->addWidget(openClaims_, 1);
    actions->addWidget(listOpen_);
    actions->addWidget(progress_);
    actions->addWidget(save);
    auto* page = new QVBoxLayout(this);
    page->addLayout(filters);
    page->addLayout(search);
    page->addWidget(view_, 1);
    page->addLayout(actions);

    const auto guarded = [this](void (JournalTab::*step)()) {
        return [this, step] { platform::runGuarded(dialogs_, [this, step] { (this->*step)(); }); };
    };
    connect(show, &QPushButton::clicked, this, guarded(&JournalTab::showEntries));
    connect(text_, &QLineEdit::returnPressed, this, guarded(&JournalTab::showEntries));
    connect(find, &QPushButton::clicked, this, guarded(&JournalTab::findCode));
    connect(find_, &QLineEdit::returnPressed, this, guarded(&JournalTab::findCode));
    connect(confirm, &QPushButton::clicked, this, guarded(&JournalTab::confirmClaim));
    connect(release, &QPushButton::clicked, this, guarded(&JournalTab::releaseClaim));
    connect(save, &QPushButton::clicked, this, guarded(&JournalTab::exportEntries));
    connect(listOpen_, &QPushButton::clicked, this, guarded(&JournalTab::listOpenClaims));
}

JournalPanel* JournalTab::panel() {
    if (!panel_) {
        panel_ = source_();
        view_->setModel(&panel_->model());
        const int widths[JournalModel::kColumns] = {225, 105, 80, 135, 75, 50, 70, 90};
        for (int c = 0; c < JournalModel::kColumns; ++c)
            view_->setColumnWidth(c, widths[c]);
    }
    return panel_;
}

void JournalTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!panel_)
        platform::runGuarded(dialogs_, [this] { showEntries(); });
    else // the table may have been loaded anew while another tab was in front
        platform::runGuarded(dialogs_, [this] { panel_->followTable(); });
}

void JournalTab::showEntries() {
    JournalPanel::Filter f;
    f.from = from_->date();
    f.to = to_->date();
    f.text = text_->text();
    static const std::optional<EntryState> states[] = {std::nullopt, EntryState::Printed,
                                                       EntryState::Unfinished, EntryState::Released};
    f.state = states[std::max(0, state_->currentIndex())];
    f.onlyTable = onlyTable_->isChecked();
    panel()->apply(f);
    showOpenClaims();
}

void JournalTab::showFilter() {
    const JournalPanel::Filter& f = panel()->filter();
    from_->setDate(f.from);
    to_->setDate(f.to);
    text_->setText(f.text);
    state_->setCurrentIndex(!f.state ? 0 : int(*f.state) + 1);
    onlyTable_->setChecked(f.onlyTable);
}

void JournalTab::showOpenClaims() {
    const size_t n = panel()->openClaimCount();
    openClaims_->setText(n ? QStringLiteral("Кодов без исхода в журнале: %1").arg(n) : QString());
    listOpen_->setVisible(n > 0);
}

void JournalTab::listOpenClaims() {
    panel()->showOpenClaims();
    showFilter();
    showOpenClaims();
}

int JournalTab::currentRow() const {
    const QModelIndex i = view_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void JournalTab::findCode() {
    const int row = panel()->find(find_->text());
    showFilter();
    if (row >= 0) {
        view_->selectRow(row);
        view_->scrollTo(panel()->model().index(row, 0));
        find_->clear();
    } else {
        find_->selectAll();
    }
}

void JournalTab::confirmClaim() {
    if (panel()->confirm(currentRow()))
        showOpenClaims();
}

void JournalTab::releaseClaim() {
    if (panel()->release(currentRow()))
        showOpenClaims();
}

void JournalTab::exportEntries() {
    JournalPanel* p = panel();
    const QString path = dialogs_.saveFile(
        QStringLiteral("Книга Excel (*.xlsx);;Список кодов для выгрузки (*.csv)"), QString());
    if (path.isEmpty())
        return;
    progress_->show();
    struct Hide {
        QProgressBar* bar;
        ~Hide() { bar->hide(); }
    } hide{progress_};
    p->exportTo(path, [this](int read) {
        progress_->setValue(read);
        progress_->setFormat(QStringLiteral("прочитано %1").arg(read));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

QString JournalTab::selectedCodes() const {
    if (!panel_)
        return {};
    QStringList codes;
    const QModelIndexList rows =
        view_->selectionModel() ? view_->selectionModel()->selectedRows() : QModelIndexList();
    for (const QModelIndex& i : rows)
        codes << i.data(JournalModel::kFullCodeRole).toString();
    if (codes.isEmpty() && currentRow() >= 0)
        codes << panel_->model().entry(currentRow()).code;
    return codes.join(QLatin1Char('\n'));
}

} // namespace tavrel::journal
