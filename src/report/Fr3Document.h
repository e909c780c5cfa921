#pragma once
#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

namespace tavrel::report {

// The XML tree of a label template exactly as the file holds it. Attribute values are kept in
// their raw, still escaped form, so that everything the engine does not understand is written
// back byte for byte; values are decoded only where the engine reads them.
class Fr3Document {
  public:
    // Parses a template file's bytes. Returns false with a reason when they are not XML.
    bool parse(const QByteArray& bytes, QString* error);
    // Writes the tree the way the report designer does: one element per line, two blanks of
    // indent per level, CR LF after every line.
    QByteArray serialize() const;

    pugi::xml_node root() const { return doc_.document_element(); }
    pugi::xml_document& doc() { return doc_; }
    // True for files whose prolog lacks standalone=: non-text attributes may then hold ANSI text.
    bool oldFormat() const { return oldFormat_; }

    // The decoded text of an attribute, or `fallback` when the attribute is absent.
    QString text(pugi::xml_node node, const char* name, const QString& fallback = QString()) const;
    bool has(pugi::xml_node node, const char* name) const { return !node.attribute(name).empty(); }
    double number(pugi::xml_node node, const char* name, double fallback) const;
    // A whole number, held within the range of int (out-of-range values are clamped).
    int integer(pugi::xml_node node, const char* name, int fallback) const;
    bool boolean(pugi::xml_node node, const char* name, bool fallback) const;
    // Sets an attribute from plain text (escaped here), adding it at the end when absent.
    static void setText(pugi::xml_node node, const char* name, const QString& value);

    // The escaping rules of the format.
    static QString unescape(const QByteArray& raw);
    static QByteArray escape(const QString& text);

  private:
    pugi::xml_document doc_;
    bool oldFormat_ = false;
};

// Numbers in templates may use ',' or '.' as the decimal separator.
bool parseFrNumber(const QString& text, double* value);

} // namespace tavrel::report
