#include "office/embedded/DocxDocument.h"
#include "office/embedded/Clipboard.h"
#include "office/embedded/Messages.h"
#include "office/embedded/Package.h"
#include "office/embedded/WordText.h"
#include <QStringList>

namespace tavrel::office::embedded {
namespace {

const QString kKind = QStringLiteral("документом Word");

// How a cell's text looks on the clipboard and on screen: paragraphs as lines, no cell marks.
QString readableText(QString text) {
    if (text.endsWith(QStringLiteral("\r\a")))
        text.chop(2);
    text.replace(QStringLiteral("\r\a"), QStringLiteral("\t"));
    text.replace(QChar(13), QChar(10));
    text.replace(QChar(11), QChar(10));
    text.remove(QChar(7));
    return text;
}

void appendPlainText(const pugi::xml_node& container, QString& out, int depth = 0) {
    if (depth > 64)
        return; // wrappers nested deeper than any real document
    for (pugi::xml_node c = container.first_child(); c; c = c.next_sibling()) {
        if (isElement(c, "p")) {
            out += readableText(wordtext::paragraphText(c)) + QLatin1Char('\n');
        } else if (isElement(c, "tbl")) {
            std::vector<pugi::xml_node> rows;
            wordtext::collect(c, "tr", rows);
            for (const pugi::xml_node& tr : rows) {
                std::vector<pugi::xml_node> cells;
                wordtext::collect(tr, "tc", cells);
                QStringList texts;
                for (const pugi::xml_node& tc : cells)
                    texts
                        << readableText(wordtext::cellText(tc)).replace(QLatin1Char('\n'), QLatin1Char(' '));
                out += texts.join(QLatin1Char('\t')) + QLatin1Char('\n');
            }
        } else if (isElement(c, "sdt")) {
            appendPlainText(childElement(c, "sdtContent"), out, depth + 1);
        } else if (isElement(c, "customXml")) {
            appendPlainText(c, out, depth + 1);
        }
    }
}

} // namespace

DocxDocument::DocxDocument(const QString& path, Clipboard* clipboard, const Limits& limits)
    : path_(path), clipboard_(clipboard) {
    Package package(readPackageFile(path, limits), path_, kKind, limits);
    const QString main = package.mainPart(messages::notDocument(path_));
    package.readXml(xml_, main);
    const pugi::xml_node root = xml_.doc.document_element();
    body_ = childElement(root, "body");
    if (!isElement(root, "document") || !body_)
        throw messages::notDocument(path_);
    collectTables(body_);
    firstCells_.resize(tables_.size());
}

DocxDocument::~DocxDocument() = default;

void DocxDocument::collectTables(const pugi::xml_node& container, int depth) {
    if (depth > 64)
        return; // wrappers nested deeper than any real document
    for (pugi::xml_node c = container.first_child(); c; c = c.next_sibling()) {
        if (isElement(c, "tbl"))
            tables_.push_back(c);
        else if (isElement(c, "sdt"))
            collectTables(childElement(c, "sdtContent"), depth + 1);
        else if (isElement(c, "customXml"))
            collectTables(c, depth + 1);
    }
}

void DocxDocument::checkOpen() const {
    if (!closedBy_.isEmpty())
        throw messages::closedFile(path_, closedBy_);
}

void DocxDocument::close(const QString& application) {
    closedBy_ = application;
}

int DocxDocument::tableCount() const {
    checkOpen();
    return int(tables_.size());
}

pugi::xml_node DocxDocument::cellNode(int table, int row, int column) const {
    checkOpen();
    if (table < 1 || size_t(table) > tables_.size())
        throw messages::noSuchTable(path_, table, int(tables_.size()));
    std::vector<pugi::xml_node> rows, cells;
    wordtext::collect(tables_[size_t(table - 1)], "tr", rows);
    if (row < 1 || size_t(row) > rows.size() || column < 1)
        throw messages::noSuchCell(path_, table, row, column);
    wordtext::collect(rows[size_t(row - 1)], "tc", cells);
    if (size_t(column) > cells.size())
        throw messages::noSuchCell(path_, table, row, column);
    const pugi::xml_node tc = cells[size_t(column - 1)];
    // Word hides the cells that continue a vertical merge; addressing one fails.
    const pugi::xml_node vMerge = childElement(childElement(tc, "tcPr"), "vMerge");
    if (vMerge && row > 1 &&
        QString::fromUtf8(attributeByLocalName(vMerge, "val").value()) != QLatin1String("restart"))
        throw messages::mergedCell(path_, table, row, column);
    return tc;
}

QString DocxDocument::cellText(int table, int row, int column) const {
    if (row == 1 && column == 1 && table >= 1 && size_t(table) <= firstCells_.size()) {
        checkOpen();
        std::optional<QString>& cached = firstCells_[size_t(table - 1)];
        if (!cached)
            cached = wordtext::cellText(cellNode(table, row, column));
        return *cached;
    }
    return wordtext::cellText(cellNode(table, row, column));
}

void DocxDocument::copyCell(int table, int row, int column) {
    const QString text = readableText(cellText(table, row, column));
    if (!clipboard_)
        throw messages::noClipboard();
    clipboard_->setText(text);
}

QString DocxDocument::plainText() const {
    QString out;
    appendPlainText(body_, out);
    return out;
}

} // namespace tavrel::office::embedded
