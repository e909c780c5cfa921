#include "office/embedded/EmbeddedExcel.h"
#include "office/embedded/Messages.h"
#include "office/embedded/WindowFactory.h"
#include "office/embedded/XlsxWorkbook.h"
#include <QFileInfo>
#include <algorithm>

namespace tavrel::office::embedded {
namespace {

const QString kName = QStringLiteral("Excel");

QString samePathKey(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

EmbeddedExcel::EmbeddedExcel(const EmbeddedServices& services) : services_(services) {}

// Releasing the instance leaves its windows open with their workbooks.
EmbeddedExcel::~EmbeddedExcel() = default;

void EmbeddedExcel::showWindow(Open& open) {
    if (visible_ && services_.windows && !open.window)
        open.window = services_.windows->showWorkbook(open.book);
}

void EmbeddedExcel::setVisible(bool visible) {
    visible_ = visible;
    for (Open& open : open_)
        showWindow(open);
}

// A workbook the operator closed in its window is no longer the instance's, as in Excel: it
// leaves WorkBooks, and opening its file again reads it anew.
void EmbeddedExcel::dropClosedInWindow() {
    const auto closed = [](const Open& o) { return o.book->isClosed(); };
    if (std::none_of(open_.begin(), open_.end(), closed))
        return;
    const XlsxWorkbook* active = active_ >= 0 ? open_[size_t(active_)].book.get() : nullptr;
    for (auto it = open_.begin(); it != open_.end();) {
        if (closed(*it)) {
            closed_.push_back(std::move(*it));
            it = open_.erase(it);
        } else {
            ++it;
        }
    }
    active_ = int(open_.size()) - 1; // the last opened one that is left, as Excel activates
    for (size_t i = 0; i < open_.size(); ++i)
        if (open_[i].book.get() == active)
            active_ = int(i);
}

Workbook& EmbeddedExcel::openWorkbook(const QString& path, bool /*readOnly*/) {
    dropClosedInWindow();
    for (size_t i = 0; i < open_.size(); ++i) {
        if (samePathKey(open_[i].book->path()) == samePathKey(path)) {
            active_ = int(i);
            return *open_[i].book;
        }
    }
    Open open{std::make_shared<XlsxWorkbook>(path, services_.limits), nullptr};
    open.book->setNotice(services_.notice);
    showWindow(open);
    open_.push_back(std::move(open));
    active_ = int(open_.size()) - 1;
    quit_ = false;
    return *open_.back().book;
}

int EmbeddedExcel::workbookCount() const {
    return int(std::count_if(open_.begin(), open_.end(), [](const Open& o) { return !o.book->isClosed(); }));
}

Workbook& EmbeddedExcel::workbook(int index) {
    dropClosedInWindow();
    if (index < 1 || size_t(index) > open_.size())
        throw messages::noWorkbook(kName);
    return *open_[size_t(index - 1)].book;
}

Worksheet& EmbeddedExcel::sheet(int position) {
    dropClosedInWindow();
    if (active_ < 0)
        throw messages::noWorkbook(kName);
    return open_[size_t(active_)].book->sheet(position);
}

// Quit closes every workbook; the object stays usable, as an automation reference to a quit
// Excel is: the next Open starts over and is WorkBooks(1), while calls on the closed workbooks,
// their sheets, WorkBooks(i) and Sheets(n) fail until then.
bool EmbeddedExcel::quit() {
    dropClosedInWindow();
    for (Open& open : open_) {
        if (open.book->saved() || open.book->isClosed() || !services_.question)
            continue;
        switch (services_.question->askSave(open.book->path())) {
        case SaveAnswer::Save:
            open.book->save(); // a failed save throws and the instance keeps its workbooks
            break;
        case SaveAnswer::Discard:
            break;
        case SaveAnswer::Cancel:
            return false; // the workbooks asked about before stay open, saved or not
        }
    }
    for (Open& open : open_) {
        if (open.window)
            open.window->closeWithoutQuestion();
        open.book->close(kName);
    }
    closed_.insert(closed_.end(), std::make_move_iterator(open_.begin()),
                   std::make_move_iterator(open_.end()));
    open_.clear();
    active_ = -1;
    quit_ = true;
    return true;
}

} // namespace tavrel::office::embedded
