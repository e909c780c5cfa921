#pragma once
#include <QString>
#include <memory>

namespace tavrel::office {

// A document open in Word (Documents.Open). Tables are those of the main text in document
// order; nested tables are reached only through their cell's text.
class WordDocument {
  public:
    virtual ~WordDocument() = default;
    virtual QString path() const = 0;
    // Tables.Count
    virtual int tableCount() const = 0;
    // Tables.Item(table).Cell(row, column).Range.Text, all 1-based; the text ends with the
    // end-of-cell mark CR + BEL as Word returns it.
    virtual QString cellText(int table, int row, int column) const = 0;
    // Tables.Item(table).Cell(row, column).Range.Copy: the cell goes to the system clipboard.
    virtual void copyCell(int table, int row, int column) = 0;
};

// A Word application instance ("Word.Application"). quit() closes its documents, whose calls
// then throw office::Error; a later openDocument() starts over.
class WordApplication {
  public:
    virtual ~WordApplication() = default;
    virtual void setVisible(bool visible) = 0;
    virtual bool visible() const = 0;
    // Documents.Open(path). The caller may keep the document beyond the application object, as
    // an automation reference would; once the instance has quit its calls throw.
    virtual std::shared_ptr<WordDocument> openDocument(const QString& path) = 0;
    virtual void quit() = 0;
    virtual bool hasQuit() const = 0;
};

} // namespace tavrel::office
