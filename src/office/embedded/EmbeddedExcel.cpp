#include "office/embedded/EmbeddedExcel.h"
#include "office/embedded/Messages.h"
#include "office/embedded/WindowFactory.h"
#include "office/embedded/XlsxWorkbook.h"
#include <QFileInfo>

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

void EmbeddedExcel::checkRunning() const {
    if (quit_)
        throw messages::quitInstance(kName);
}

void EmbeddedExcel::showWindow(Open& open) {
    if (visible_ && services_.windows && !open.window)
        open.window = services_.windows->showWorkbook(open.book);
}

void EmbeddedExcel::setVisible(bool visible) {
    checkRunning();
    visible_ = visible;
    for (Open& open : open_)
        showWindow(open);
}

Workbook& EmbeddedExcel::openWorkbook(const QString& path, bool /*readOnly*/) {
    checkRunning();
    for (size_t i = 0; i < open_.size(); ++i) {
        if (samePathKey(open_[i].book->path()) == samePathKey(path)) {
            active_ = int(i);
            return *open_[i].book;
        }
    }
    Open open{std::make_shared<XlsxWorkbook>(path, services_.limits), nullptr};
    showWindow(open);
    open_.push_back(std::move(open));
    active_ = int(open_.size()) - 1;
    return *open_.back().book;
}

int EmbeddedExcel::workbookCount() const {
    checkRunning();
    return int(open_.size());
}

Workbook& EmbeddedExcel::workbook(int index) {
    checkRunning();
    if (index < 1 || size_t(index) > open_.size())
        throw messages::noWorkbook(kName);
    return *open_[size_t(index - 1)].book;
}

Worksheet& EmbeddedExcel::sheet(int position) {
    checkRunning();
    if (active_ < 0)
        throw messages::noWorkbook(kName);
    return open_[size_t(active_)].book->sheet(position);
}

void EmbeddedExcel::quit() {
    checkRunning();
    for (Open& open : open_)
        if (!open.book->saved() && services_.question && services_.question->askSave(open.book->path()))
            open.book->save(); // a failed save throws and the instance keeps running
    for (Open& open : open_) {
        if (open.window)
            open.window->closeWithoutQuestion();
        open.book->close(kName);
    }
    quit_ = true;
}

} // namespace tavrel::office::embedded
