#include "office/embedded/EmbeddedWord.h"
#include "office/embedded/Clipboard.h"
#include "office/embedded/DocxDocument.h"
#include "office/embedded/Messages.h"
#include "office/embedded/WindowFactory.h"

namespace tavrel::office::embedded {
namespace {
const QString kName = QStringLiteral("Word");
}

EmbeddedWord::EmbeddedWord(const EmbeddedServices& services) : services_(services) {
    if (!services_.clipboard)
        services_.clipboard = &systemClipboard();
}

EmbeddedWord::~EmbeddedWord() = default;

void EmbeddedWord::showWindow(Open& open) {
    if (visible_ && services_.windows && !open.window)
        open.window = services_.windows->showDocument(open.document);
}

void EmbeddedWord::setVisible(bool visible) {
    visible_ = visible;
    for (Open& open : open_)
        showWindow(open);
}

std::shared_ptr<WordDocument> EmbeddedWord::openDocument(const QString& path) {
    Open open{std::make_shared<DocxDocument>(path, services_.clipboard, services_.limits), nullptr};
    showWindow(open);
    open_.push_back(std::move(open));
    quit_ = false;
    return open_.back().document;
}

// Quit closes every document (calls on them throw from then on); a later open starts over.
void EmbeddedWord::quit() {
    for (Open& open : open_) {
        if (open.window)
            open.window->closeWithoutQuestion();
        open.document->close(kName);
    }
    open_.clear();
    quit_ = true;
}

} // namespace tavrel::office::embedded
