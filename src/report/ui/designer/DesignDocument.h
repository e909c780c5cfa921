#pragma once
#include "report/Fr3Document.h"
#include "report/ReportModel.h"
#include <QObject>
#include <QRectF>
#include <QStringList>
#include <vector>

namespace tavrel::report {

// Kinds of objects the designer can add to a label.
enum class NewObjectKind { Text, Picture, Line, Rectangle, Ellipse, Barcode, Barcode2D };

// One object of the page being designed: where it lives in the XML and how the engine sees it.
struct DesignItem {
    QString key;         // the object's name, or "#n" for an object without one
    pugi::xml_node node; // in the designer's own XML tree
    QPointF origin;      // the parent's top left corner on the paper, format pixels
    ReportObject object; // typed view; rect relative to the parent, format pixels
    QRectF paperRect() const { return object.rect.translated(origin); }
    // On the paper, in millimetres.
    QRectF rectMm() const;
};

// Paper of a page in millimetres, as the page settings show it.
struct PaperSettings {
    double width = 210, height = 297; // as stored: already swapped for landscape
    int paperSize = 9;
    bool landscape = false;
    double left = 10, top = 10, right = 10, bottom = 10;
    bool operator==(const PaperSettings&) const = default;
};

// The template being designed. Every edit changes the XML itself, so whatever the designer does
// not know (unknown objects, attributes, events, guides) is written back exactly as it was read.
// The typed view the canvas draws from is rebuilt from the XML after each edit. Undo and redo
// keep whole snapshots of the XML, so they restore it byte for byte.
class DesignDocument : public QObject {
    Q_OBJECT
  public:
    // Loads a template's bytes; throws AppError naming `what` when they are not a template.
    void load(const QByteArray& bytes, const QString& what);
    // A new design: A4 portrait, margins 10 mm, no objects.
    void newDesign();
    QByteArray bytes() const { return xml_.serialize(); }

    const ReportTemplate& view() const { return view_; }
    int pageCount() const { return int(pageNodes_.size()); }
    int currentPage() const { return page_; }
    void setCurrentPage(int page);
    PaperSettings paper() const;
    // The printable area of the current page on the paper, format pixels.
    QRectF printableArea() const;
    const std::vector<DesignItem>& items() const { return items_; }
    const DesignItem* item(const QString& key) const;
    // Names of the template's own variables, categories left out.
    QStringList templateVariables() const;

    // Page and print settings.
    void setPaper(const PaperSettings& paper);
    void setPrintOptions(const PrintOptions& options);
    // The template's variables list (names with a leading blank are categories). Older files keep
    // it inside the root's property data, which the designer leaves alone: there it cannot be edited.
    bool canEditVariables() const;
    void setVariables(const std::vector<ReportVariable>& variables);

    // Objects. Rectangles are in millimetres on the paper; keys as in DesignItem.
    QString addObject(NewObjectKind kind, const QRectF& rectMm);
    void setRectMm(const QStringList& keys, const QRectF& rectMm, bool x, bool y, bool w, bool h,
                   const QString& mergeKey = QString());
    void moveBy(const QStringList& keys, double dxMm, double dyMm, const QString& mergeKey = QString());
    void resizeBy(const QStringList& keys, double dwMm, double dhMm, const QString& mergeKey = QString());
    // Moves every object's top left corner to the nearest whole millimetre of the paper.
    void snapToGrid(const QStringList& keys);
    void remove(const QStringList& keys);
    // The objects as an XML fragment, for the clipboard.
    QByteArray copy(const QStringList& keys) const;
    // Adds copies of the fragment's objects, renamed where their names are taken, moved by
    // the offset; returns their keys. Nothing happens for a fragment that is not ours.
    QStringList paste(const QByteArray& fragment, double offsetMm);
    void bringForward(const QStringList& keys);
    void sendBackward(const QStringList& keys);
    void bringToFront(const QStringList& keys);
    void sendToBack(const QStringList& keys);

    // Properties. Each applies to those of the objects it makes sense for.
    void setText(const QStringList& keys, const QString& text);
    void setFont(const QStringList& keys, const FontSpec& font);
    void setHAlign(const QStringList& keys, HAlign align);
    void setVAlign(const QStringList& keys, VAlign align);
    void setWordWrap(const QStringList& keys, bool wrap);
    void setFrame(const QStringList& keys, const FrameSpec& frame);
    void setFill(const QStringList& keys, const QColor& fill); // invalid = none
    void setPicture(const QStringList& keys, const QByteArray& fileBytes);
    void setPictureFlags(const QStringList& keys, bool stretched, bool keepAspect, bool center);
    void setShape(const QStringList& keys, ShapeKind shape);
    void setDiagonal(const QStringList& keys, bool diagonal);
    // Text objects and barcodes: degrees counter-clockwise.
    void setRotation(const QStringList& keys, int degrees);
    // Barcodes. A kind applies only to barcodes of its own dimension (1-D or 2-D).
    void setBarType(const QStringList& keys, const QString& barType);
    // The data: an expression without brackets (e.g. <MyFullKiz>), or when it is empty the text.
    void setBarcodeData(const QStringList& keys, const QString& expression, const QString& text);
    void setBarcodeShowText(const QStringList& keys, bool show);
    // DataMatrix: the data is in (AI)value form and becomes GS1 DataMatrix.
    void setBarcodeGs1(const QStringList& keys, bool gs1);
    // Renames an object; returns false (and changes nothing) for an invalid or taken name.
    bool rename(const QString& key, const QString& name, QString* why);

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    void undo();
    void redo();
    bool isModified() const { return bytes() != saved_; }
    void markSaved() { saved_ = bytes(); }

    static QString formatNumber(double value, QChar separator);
    static qint64 toTColor(const QColor& color); // clNone for an invalid colour

  signals:
    // After every change of the XML, with the typed view already rebuilt.
    void changed();

  private:
    void reset(const QByteArray& bytes);
    void rebuild();
    void collectItems();
    // Records the state before an edit; consecutive edits with the same merge key are one step.
    void checkpoint(const QString& mergeKey);
    void commit();
    std::vector<pugi::xml_node> nodes(const QStringList& keys) const;
    void setAttr(pugi::xml_node node, const char* name, const QString& value, const QString& mergeKey,
                 const char* absentDefault = nullptr);
    void setNumber(pugi::xml_node node, const char* name, double value, const QString& mergeKey);
    bool nameTaken(const QString& name) const;
    QString freeName(const QString& prefix) const;
    pugi::xml_node pageNode() const;

    Fr3Document xml_;
    ReportTemplate view_;
    std::vector<pugi::xml_node> pageNodes_;
    std::vector<DesignItem> items_;
    int page_ = 0;
    QChar separator_ = QLatin1Char('.');
    std::vector<QByteArray> undo_, redo_;
    QString lastMergeKey_;
    bool pending_ = false; // a checkpoint taken for the edit running now
    QByteArray saved_;
};

} // namespace tavrel::report
