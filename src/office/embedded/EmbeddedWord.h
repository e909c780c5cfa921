#pragma once
#include "office/Word.h"
#include "office/embedded/EmbeddedServices.h"
#include <memory>
#include <vector>

namespace tavrel::office::embedded {

class DocxDocument;
class InstanceWindow;

// A Word instance of the embedded backend: documents read in-process; a visible instance shows
// each document's text in a window.
class EmbeddedWord : public office::WordApplication {
  public:
    explicit EmbeddedWord(const EmbeddedServices& services);
    ~EmbeddedWord() override;

    void setVisible(bool visible) override;
    bool visible() const override { return visible_; }
    std::shared_ptr<WordDocument> openDocument(const QString& path) override;
    void quit() override;
    bool hasQuit() const override { return quit_; }

  private:
    struct Open {
        std::shared_ptr<DocxDocument> document;
        std::unique_ptr<InstanceWindow> window;
    };
    void showWindow(Open& open);

    EmbeddedServices services_;
    bool visible_ = false;
    bool quit_ = false;
    std::vector<Open> open_;
};

} // namespace tavrel::office::embedded
