#include "office/embedded/ui/WorkbookWindow.h"
#include "office/OfficeError.h"
#include "office/embedded/XlsxWorkbook.h"
#include "office/embedded/ui/SheetTableModel.h"
#include "office/embedded/ui/WindowPrompts.h"
#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>

namespace tavrel::office::embedded::ui {

WorkbookWindow::WorkbookWindow(std::shared_ptr<XlsxWorkbook> book, WindowPrompts& prompts, QWidget* parent)
    : InstanceWindowBase(parent), book_(std::move(book)), prompts_(prompts), tabs_(new QTabWidget(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    tabs_->setTabPosition(QTabWidget::South);
    for (int s = 1; s <= book_->sheetCount(); ++s) {
        auto* view = new QTableView(tabs_);
        view->setModel(new SheetTableModel(*book_, s, view));
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // One line a row, columns as wide as the texts of the first rows (a barcode shows whole).
        view->setWordWrap(false);
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
        view->horizontalHeader()->setResizeContentsPrecision(100);
        view->resizeColumnsToContents();
        for (int c = 0; c < view->model()->columnCount(); ++c)
            view->setColumnWidth(c, std::clamp(view->columnWidth(c), 40, 320));
        tabs_->addTab(view, book_->sheetName(s));
    }
    setCentralWidget(tabs_);

    QMenu* file = menuBar()->addMenu(QStringLiteral("Файл"));
    QAction* saveAction = file->addAction(QStringLiteral("Сохранить"), this, [this] { save(); });
    saveAction->setShortcut(QKeySequence::Save);
    saveAction->setObjectName(QStringLiteral("save"));
    QAction* saveAsAction = file->addAction(QStringLiteral("Сохранить как..."), this, [this] { saveAs(); });
    saveAsAction->setObjectName(QStringLiteral("saveAs"));

    connect(book_.get(), &XlsxWorkbook::savedChanged, this, &WorkbookWindow::updateTitle);
    connect(book_.get(), &XlsxWorkbook::pathChanged, this, &WorkbookWindow::updateTitle);
    updateTitle();
    resize(900, 600);
}

WorkbookWindow::~WorkbookWindow() = default;

void WorkbookWindow::updateTitle() {
    setWindowTitle(QFileInfo(book_->path()).fileName() + (book_->saved() ? QString() : QStringLiteral(" *")) +
                   QStringLiteral(" — Excel"));
}

bool WorkbookWindow::save() {
    try {
        book_->save();
        return true;
    } catch (const Error& e) {
        prompts_.showError(e.message());
        return false;
    }
}

bool WorkbookWindow::saveAs() {
    const QString path = prompts_.chooseSaveAsPath(book_->path());
    if (path.isEmpty())
        return false;
    try {
        book_->saveAs(path);
        return true;
    } catch (const Error& e) {
        prompts_.showError(e.message());
        return false;
    }
}

void WorkbookWindow::closeEvent(QCloseEvent* event) {
    if (!skipQuestion() && !book_->isClosed()) {
        if (!book_->saved()) {
            switch (prompts_.askSave(book_->path())) {
            case SaveAnswer::Save:
                if (!save()) {
                    event->ignore(); // a failed save keeps the window and its changes
                    return;
                }
                break;
            case SaveAnswer::Discard:
                book_->setSaved(true);
                break;
            case SaveAnswer::Cancel:
                event->ignore();
                return;
            }
        }
        // As in Excel, closing a workbook's window closes the workbook: nothing writes into a
        // workbook the operator can no longer see or save.
        book_->closeInWindow();
    }
    event->accept();
}

} // namespace tavrel::office::embedded::ui
