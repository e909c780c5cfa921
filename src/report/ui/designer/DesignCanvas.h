#pragma once
#include "report/BarcodeObject.h"
#include "report/ui/designer/DesignDocument.h"
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

namespace tavrel::report {

// The label page at the current zoom: draws the objects the way the engine prints them, with
// expressions shown as written, and lets the operator select, move and resize objects with the
// mouse and the keyboard.
class DesignCanvas : public QWidget {
    Q_OBJECT
  public:
    explicit DesignCanvas(DesignDocument& document, QWidget* parent = nullptr);

    const QStringList& selection() const { return selection_; }
    void setSelection(const QStringList& keys);
    void selectAll();
    // Selects the next (or previous) object in drawing order, wrapping around.
    void selectNext(bool backwards);
    // The next drag on the page draws a new object of this kind (a click gives it its usual size).
    void armDrawing(NewObjectKind kind) {
        armed_ = kind;
        setCursor(Qt::CrossCursor);
    }
    bool isDrawingArmed() const { return armed_.has_value(); }

    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    bool snapToGrid() const { return snap_; }
    void setSnapToGrid(bool on) { snap_ = on; }

    // Screen pixels per millimetre at the current zoom, and the page's place on the widget.
    double pixelsPerMm() const;
    QPointF toScreen(QPointF paperMm) const;
    QPointF toPaperMm(QPointF screen) const;
    QSize sizeHint() const override;

    // Step of the arrow keys, in millimetres: plain and with Ctrl held.
    static constexpr double kStepMm = 1.0;
    static constexpr double kFineStepMm = 0.1;

  signals:
    void selectionChanged();
    void cursorMoved(QPointF paperMm);
    void editTextRequested();

  protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    enum class Drag { None, Move, Resize, Band, Draw };
    void finishDrawing(QPointF releasedAt);
    void documentChanged();
    const DesignItem* itemAt(QPointF screen) const;
    int handleAt(QPointF screen) const;
    QRectF screenRect(const DesignItem& item) const;
    std::vector<QRectF> handles(const QRectF& screen) const;
    void paintOverlay(QPainter& p, const DesignItem& item) const;
    std::shared_ptr<const BarcodeSymbol> designSymbol(const ReportObject& o, QString* errorText) const;
    void paintGrid(QPainter& p, const QRectF& paper) const;
    double snap(double mm) const;

    DesignDocument& doc_;
    QStringList selection_;
    double zoom_ = 2.0;
    bool snap_ = true;
    Drag drag_ = Drag::None;
    QPointF pressAt_;
    QPointF bandTo_;
    int handle_ = -1;
    int dragNumber_ = 0;
    bool dragged_ = false;
    std::optional<NewObjectKind> armed_;
    std::vector<std::pair<QString, QRectF>> startRects_; // mm on the paper
};

} // namespace tavrel::report
