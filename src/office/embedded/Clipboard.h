#pragma once
#include <QString>

namespace tavrel::office::embedded {

// Where Range.Copy puts a cell's text.
class Clipboard {
  public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;
};

// The system clipboard of the running QGuiApplication; throws when there is none.
class SystemClipboard : public Clipboard {
  public:
    void setText(const QString& text) override;
};

// The one system clipboard: it outlives every instance and document.
Clipboard& systemClipboard();

} // namespace tavrel::office::embedded
