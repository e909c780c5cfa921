#include "report/ui/designer/DesignCanvas.h"
#include "report/PreparedReport.h"
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace tavrel::report {

namespace {

constexpr double kPageOffset = 24; // screen pixels around the paper
constexpr double kHandle = 7;      // side of a resize handle, screen pixels

const QColor kSelection(0x1E, 0x6F, 0xD9);

} // namespace

DesignCanvas::DesignCanvas(DesignDocument& document, QWidget* parent) : QWidget(parent), doc_(document) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Макет этикетки"));
    connect(&doc_, &DesignDocument::changed, this, &DesignCanvas::documentChanged);
}

void DesignCanvas::documentChanged() {
    QStringList kept;
    for (const QString& k : selection_) {
        if (doc_.item(k))
            kept << k;
    }
    const bool lost = kept != selection_;
    selection_ = kept;
    updateGeometry();
    resize(sizeHint());
    update();
    if (lost)
        emit selectionChanged();
}

void DesignCanvas::setSelection(const QStringList& keys) {
    QStringList valid;
    for (const QString& k : keys) {
        if (doc_.item(k) && !valid.contains(k))
            valid << k;
    }
    if (valid == selection_)
        return;
    selection_ = valid;
    update();
    emit selectionChanged();
}

void DesignCanvas::selectAll() {
    QStringList all;
    for (const DesignItem& i : doc_.items())
        all << i.key;
    setSelection(all);
}

void DesignCanvas::selectNext(bool backwards) {
    const auto& items = doc_.items();
    if (items.empty())
        return;
    int at = -1;
    if (!selection_.isEmpty()) {
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].key == selection_.back())
                at = int(i);
        }
    }
    const int n = int(items.size());
    const int next = at < 0 ? (backwards ? n - 1 : 0) : (at + (backwards ? n - 1 : 1)) % n;
    setSelection({items[size_t(next)].key});
}

void DesignCanvas::setZoom(double zoom) {
    zoom_ = qBound(0.25, zoom, 16.0);
    updateGeometry();
    resize(sizeHint());
    update();
}

double DesignCanvas::pixelsPerMm() const {
    return report::pixelsPerMm(zoom_ * 96.0);
}

QPointF DesignCanvas::toScreen(QPointF mm) const {
    return QPointF(kPageOffset, kPageOffset) + mm * pixelsPerMm();
}

QPointF DesignCanvas::toPaperMm(QPointF screen) const {
    return (screen - QPointF(kPageOffset, kPageOffset)) / pixelsPerMm();
}

QSize DesignCanvas::sizeHint() const {
    const PaperSettings p = doc_.paper();
    return QSize(int(std::ceil(p.width * pixelsPerMm() + 2 * kPageOffset)),
                 int(std::ceil(p.height * pixelsPerMm() + 2 * kPageOffset)));
}

QRectF DesignCanvas::screenRect(const DesignItem& item) const {
    const QRectF mm = item.rectMm();
    return QRectF(toScreen(mm.topLeft()), toScreen(mm.bottomRight())).normalized();
}

std::vector<QRectF> DesignCanvas::handles(const QRectF& r) const {
    const QPointF points[] = {r.topLeft(),     QPointF(r.center().x(), r.top()),
                              r.topRight(),    QPointF(r.right(), r.center().y()),
                              r.bottomRight(), QPointF(r.center().x(), r.bottom()),
                              r.bottomLeft(),  QPointF(r.left(), r.center().y())};
    std::vector<QRectF> out;
    for (const QPointF& c : points)
        out.emplace_back(c - QPointF(kHandle / 2, kHandle / 2), QSizeF(kHandle, kHandle));
    return out;
}

const DesignItem* DesignCanvas::itemAt(QPointF screen) const {
    const auto& items = doc_.items();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        // Lines and thin objects get a few pixels of slack.
        if (screenRect(*it).adjusted(-3, -3, 3, 3).contains(screen))
            return &*it;
    }
    return nullptr;
}

int DesignCanvas::handleAt(QPointF screen) const {
    if (selection_.size() != 1)
        return -1;
    const DesignItem* item = doc_.item(selection_.front());
    if (!item)
        return -1;
    const std::vector<QRectF> hs = handles(screenRect(*item));
    for (size_t i = 0; i < hs.size(); ++i) {
        if (hs[i].adjusted(-2, -2, 2, 2).contains(screen))
            return int(i);
    }
    return -1;
}

double DesignCanvas::snap(double mm) const {
    return snap_ ? std::round(mm) : std::round(mm * 10) / 10;
}

bool DesignCanvas::event(QEvent* e) {
    // Tab walks through the objects instead of leaving the canvas.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            selectNext(k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QWidget::event(e);
}

void DesignCanvas::paintGrid(QPainter& p, const QRectF& paper) const {
    const double ppm = pixelsPerMm();
    const int every = ppm >= 6 ? 1 : 5; // millimetres between grid points that stay visible
    p.setPen(QPen(QColor(0xC8, 0xCE, 0xD8), 1));
    const PaperSettings s = doc_.paper();
    for (int x = every; x < s.width; x += every) {
        for (int y = every; y < s.height; y += every) {
            const QPointF at = toScreen(QPointF(x, y));
            if ((x % 10 == 0) && (y % 10 == 0))
                p.setPen(QPen(QColor(0x9A, 0xA4, 0xB4), 1.5));
            p.drawPoint(at);
            if ((x % 10 == 0) && (y % 10 == 0))
                p.setPen(QPen(QColor(0xC8, 0xCE, 0xD8), 1));
        }
    }
    Q_UNUSED(paper);
}

void DesignCanvas::paintOverlay(QPainter& p, const DesignItem& item) const {
    const ReportObject& o = item.object;
    const QRectF r = screenRect(item);
    const bool emptyPicture = o.kind == ObjectKind::Picture && o.picture.image.isNull();
    if (o.kind == ObjectKind::Other || emptyPicture) {
        // Objects the engine does not draw, and pictures without an image, are shown by name.
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DashLine));
        p.setBrush(QBrush(QColor(0xE6, 0xEA, 0xF0), Qt::BDiagPattern));
        p.drawRect(r);
        p.setBrush(Qt::NoBrush);
        p.setPen(QColor(0x40, 0x40, 0x40));
        QFont f = font();
        f.setPixelSize(qBound(8, int(r.height() / 4), 12));
        p.setFont(f);
        const QString label =
            o.kind == ObjectKind::Other ? QStringLiteral("%1\n%2").arg(o.name, o.className) : o.name;
        p.drawText(r.adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextWordWrap, label);
    } else if (o.kind == ObjectKind::Memo && o.frame.sides != kAllFrameSides) {
        p.setPen(QPen(QColor(0xB0, 0xB8, 0xC4), 1, Qt::DotLine));
        p.drawRect(r);
    }
}

namespace {

// Data that shows what a barcode kind looks like while its real data is an expression.
QString sampleData(const QString& barType) {
    if (barType == QLatin1String("bcCodeEAN13"))
        return QStringLiteral("460123456789");
    if (barType == QLatin1String("bcCodeEAN8"))
        return QStringLiteral("4601234");
    if (barType.startsWith(QLatin1String("bcCodeUPC")))
        return QStringLiteral("01234567890");
    if (barType.contains(QLatin1String("EAN128")) || barType.contains(QLatin1String("GS1")))
        return QStringLiteral("(01)04601234567893");
    if (barType == QLatin1String("bcCodeDataMatrix"))
        return QStringLiteral("&1;0104601234567893215ABCDEFGHIJKL&1;93ABCD");
    return QStringLiteral("12345678");
}

} // namespace

// A barcode on the design page: its own text when it has one, else a sample of its kind.
std::shared_ptr<const BarcodeSymbol> DesignCanvas::designSymbol(const ReportObject& o,
                                                                QString* errorText) const {
    const QString data =
        o.barcode.expression.trimmed().isEmpty() ? o.barcode.text : sampleData(o.barcode.barType);
    try {
        return std::make_shared<const BarcodeSymbol>(encodeBarcode(o.barcode, data));
    } catch (const BarcodeError& e) {
        *errorText = e.reason;
        return nullptr;
    }
}

void DesignCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x6B, 0x72, 0x7C));
    const PaperSettings s = doc_.paper();
    const QRectF paper(toScreen(QPointF(0, 0)), toScreen(QPointF(s.width, s.height)));
    p.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 70));
    p.fillRect(paper, Qt::white);
    paintGrid(p, paper);

    const QRectF area = doc_.printableArea();
    const QRectF areaScreen(toScreen(mmFromUnits(area.topLeft())), toScreen(mmFromUnits(area.bottomRight())));
    p.setPen(QPen(QColor(0x7F, 0xA7, 0xE0), 1, Qt::DashLine));
    p.drawRect(areaScreen);

    // The objects, drawn by the engine's own painter with the expressions as written.
    PreparedReport design;
    PreparedPage page;
    page.paperMm = QSizeF(s.width, s.height);
    page.printableArea = area;
    if (size_t(doc_.currentPage()) < doc_.view().pages().size())
        page.frame = doc_.view().pages()[size_t(doc_.currentPage())].frame;
    for (const DesignItem& i : doc_.items()) {
        if (i.object.kind == ObjectKind::Other)
            continue;
        PreparedObject po{i.object, i.object.text, nullptr};
        po.object.rect = i.paperRect();
        if (i.object.kind == ObjectKind::Barcode)
            po.symbol = designSymbol(i.object, &po.text);
        page.objects.push_back(std::move(po));
    }
    design.pages.push_back(std::move(page));
    p.save();
    p.translate(toScreen(QPointF(0, 0)));
    p.setClipRect(QRectF(QPointF(0, 0), paper.size()));
    design.paintPage(p, 0, dpiFromPixelsPerMm(pixelsPerMm()), dpiFromPixelsPerMm(pixelsPerMm()));
    p.restore();

    p.setRenderHint(QPainter::Antialiasing, false);
    for (const DesignItem& i : doc_.items())
        paintOverlay(p, i);

    for (const QString& key : selection_) {
        const DesignItem* i = doc_.item(key);
        if (!i)
            continue;
        const QRectF r = screenRect(*i);
        p.setPen(QPen(kSelection, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        if (selection_.size() == 1) {
            p.setPen(QPen(kSelection, 1));
            p.setBrush(Qt::white);
            for (const QRectF& h : handles(r))
                p.drawRect(h);
        } else {
            p.setBrush(kSelection);
            p.setPen(Qt::NoPen);
            for (const QRectF& h : {handles(r)[0], handles(r)[2], handles(r)[4], handles(r)[6]})
                p.drawRect(h.adjusted(1, 1, -1, -1));
        }
        p.setBrush(Qt::NoBrush);
    }
    if (drag_ == Drag::Band || drag_ == Drag::Draw) {
        p.setPen(QPen(kSelection, 1, Qt::DashLine));
        p.setBrush(QColor(0x1E, 0x6F, 0xD9, 40));
        p.drawRect(QRectF(pressAt_, bandTo_).normalized());
    }
}

void DesignCanvas::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    if (e->button() != Qt::LeftButton)
        return;
    pressAt_ = e->position();
    dragged_ = false;
    ++dragNumber_;
    if (armed_) {
        drag_ = Drag::Draw;
        bandTo_ = pressAt_;
        return;
    }
    handle_ = handleAt(pressAt_);
    const bool toggle = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    if (handle_ >= 0) {
        drag_ = Drag::Resize;
    } else if (const DesignItem* hit = itemAt(pressAt_)) {
        if (toggle) {
            QStringList s = selection_;
            if (s.contains(hit->key))
                s.removeAll(hit->key);
            else
                s << hit->key;
            setSelection(s);
            drag_ = Drag::None;
            return;
        }
        if (!selection_.contains(hit->key))
            setSelection({hit->key});
        drag_ = Drag::Move;
    } else {
        if (!toggle)
            setSelection({});
        drag_ = Drag::Band;
        bandTo_ = pressAt_;
    }
    startRects_.clear();
    for (const QString& k : selection_) {
        if (const DesignItem* i = doc_.item(k))
            startRects_.emplace_back(k, i->rectMm());
    }
}

void DesignCanvas::finishDrawing(QPointF releasedAt) {
    const NewObjectKind kind = *armed_;
    armed_.reset();
    unsetCursor();
    const QPointF from = toPaperMm(pressAt_), to = toPaperMm(releasedAt);
    QRectF r(QPointF(snap(from.x()), snap(from.y())), QPointF(snap(to.x()), snap(to.y())));
    r = r.normalized();
    if (!dragged_ || r.width() < 1) { // a click: the kind's usual size from there
        const bool line = kind == NewObjectKind::Line;
        const QSizeF size = kind == NewObjectKind::Barcode     ? QSizeF(40, 15)
                            : kind == NewObjectKind::Barcode2D ? QSizeF(20, 20)
                            : line                             ? QSizeF(30, 0)
                                                               : QSizeF(30, 6);
        r = QRectF(r.topLeft(), size);
    }
    if (kind == NewObjectKind::Line)
        r.setHeight(0);
    else
        r.setHeight(qMax(r.height(), 1.0));
    const QString key = doc_.addObject(kind, r);
    if (!key.isEmpty())
        setSelection({key});
    update();
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* e) {
    emit cursorMoved(toPaperMm(e->position()));
    if (drag_ == Drag::None) {
        const int h = handleAt(e->position());
        static const Qt::CursorShape shapes[] = {
            Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor,
            Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor};
        setCursor(h >= 0 ? shapes[h] : itemAt(e->position()) ? Qt::SizeAllCursor : Qt::ArrowCursor);
        return;
    }
    const QPointF delta = (e->position() - pressAt_) / pixelsPerMm();
    if (!dragged_ && (e->position() - pressAt_).manhattanLength() < 3)
        return;
    dragged_ = true;
    const QString merge = QStringLiteral("drag:%1").arg(dragNumber_);
    if (drag_ == Drag::Band || drag_ == Drag::Draw) {
        bandTo_ = e->position();
        update();
    } else if (drag_ == Drag::Move && !startRects_.empty()) {
        // The first object lands on the grid; the others keep their places relative to it.
        const QRectF first = startRects_.front().second;
        const double dx = snap(first.x() + delta.x()) - first.x();
        const double dy = snap(first.y() + delta.y()) - first.y();
        for (const auto& [key, r] : startRects_)
            doc_.setRectMm({key}, r.translated(dx, dy), true, true, false, false, merge);
    } else if (drag_ == Drag::Resize && startRects_.size() == 1) {
        QRectF r = startRects_.front().second;
        const int h = handle_;
        if (h == 0 || h == 6 || h == 7)
            r.setLeft(snap(r.left() + delta.x()));
        if (h == 2 || h == 3 || h == 4)
            r.setRight(snap(r.right() + delta.x()));
        if (h == 0 || h == 1 || h == 2)
            r.setTop(snap(r.top() + delta.y()));
        if (h == 4 || h == 5 || h == 6)
            r.setBottom(snap(r.bottom() + delta.y()));
        const DesignItem* item = doc_.item(startRects_.front().first);
        if (item && item->object.kind != ObjectKind::Line) {
            r = r.normalized();
            r.setWidth(qMax(r.width(), 0.1));
            r.setHeight(qMax(r.height(), 0.1));
        }
        doc_.setRectMm({startRects_.front().first}, r, true, true, true, true, merge);
    }
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    if (drag_ == Drag::Draw) {
        drag_ = Drag::None;
        finishDrawing(e->position());
        return;
    }
    if (drag_ == Drag::Band && dragged_) {
        const QRectF band = QRectF(pressAt_, e->position()).normalized();
        QStringList s =
            (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) ? selection_ : QStringList();
        for (const DesignItem& i : doc_.items()) {
            if (band.intersects(screenRect(i).adjusted(-1, -1, 1, 1)) && !s.contains(i.key))
                s << i.key;
        }
        drag_ = Drag::None;
        setSelection(s);
    }
    drag_ = Drag::None;
    update();
}

void DesignCanvas::mouseDoubleClickEvent(QMouseEvent* e) {
    if (const DesignItem* hit = itemAt(e->position())) {
        setSelection({hit->key});
        emit editTextRequested();
    }
}

void DesignCanvas::keyPressEvent(QKeyEvent* e) {
    double dx = 0, dy = 0;
    switch (e->key()) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    case Qt::Key_Escape:
        if (!selection_.isEmpty()) {
            setSelection({});
            return;
        }
        QWidget::keyPressEvent(e);
        return;
    case Qt::Key_Delete:
        doc_.remove(selection_);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!selection_.isEmpty())
            emit editTextRequested();
        return;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    if (selection_.isEmpty())
        return;
    const double step = (e->modifiers() & Qt::ControlModifier) ? kFineStepMm : kStepMm;
    if (e->modifiers() & Qt::ShiftModifier)
        doc_.resizeBy(selection_, dx * step, dy * step);
    else
        doc_.moveBy(selection_, dx * step, dy * step);
}

} // namespace tavrel::report
