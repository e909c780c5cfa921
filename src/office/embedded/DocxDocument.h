#pragma once
#include "office/Word.h"
#include "office/embedded/Limits.h"
#include "office/embedded/XmlPart.h"
#include <QString>
#include <optional>
#include <vector>

namespace tavrel::office::embedded {

class Clipboard;

// A .docx document: the tables of its main text in document order (nested tables are part of
// their cell's text, not counted), cell texts as Word returns them, and its text for a window.
class DocxDocument : public office::WordDocument {
  public:
    // Opens the file; throws office::Error naming it when it is missing or no document.
    // `clipboard` receives copied cells and must outlive the document (null: copying throws).
    DocxDocument(const QString& path, Clipboard* clipboard, const Limits& limits = {});
    ~DocxDocument() override;

    QString path() const override { return path_; }
    int tableCount() const override;
    QString cellText(int table, int row, int column) const override;
    void copyCell(int table, int row, int column) override;

    // The main text for display: paragraphs as lines, table rows as tab-separated lines.
    QString plainText() const;
    void close(const QString& application);

  private:
    void checkOpen() const;
    pugi::xml_node cellNode(int table, int row, int column) const;
    void collectTables(const pugi::xml_node& container, int depth = 0);

    QString path_;
    Clipboard* clipboard_;
    XmlPart xml_;
    pugi::xml_node body_;
    std::vector<pugi::xml_node> tables_;
    mutable std::vector<std::optional<QString>> firstCells_; // Cell(1, 1) is read for every row of the import
    QString closedBy_;
};

} // namespace tavrel::office::embedded
