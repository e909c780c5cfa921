#include "report/ui/designer/DesignDocument.h"
#include "platform/AppError.h"
#include <QDateTime>
#include <QRegularExpression>
#include <cmath>
#include <cstring>

namespace tavrel::report {

namespace {

constexpr double kClNone = 536870911;

bool isObjectClass(const char* cls) {
    return std::strncmp(cls, "Tfrx", 4) == 0 && !isBandClass(cls);
}

// Millimetres are kept to a thousandth, so moving back and forth returns to the same number.
double roundMm(double mm) {
    return std::round(mm * 1000.0) / 1000.0;
}

const char* kRootPrefix = "TavrelObjects";

// TDateTime: days since 1899-12-30.
QString delphiNow(QChar separator) {
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    const double days = double(epoch.msecsTo(QDateTime::currentDateTime())) / 86400000.0;
    QString s = QString::number(days, 'f', 10);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s.replace(QLatin1Char('.'), separator);
}

} // namespace

QRectF DesignItem::rectMm() const {
    const QRectF r = paperRect();
    return mmFromUnits(r);
}

QString DesignDocument::formatNumber(double value, QChar separator) {
    QString s = QString::number(value, 'f', 5);
    while (s.contains(QLatin1Char('.')) && s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s.replace(QLatin1Char('.'), separator);
}

qint64 DesignDocument::toTColor(const QColor& color) {
    if (!color.isValid())
        return qint64(kClNone);
    return qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16);
}

void DesignDocument::load(const QByteArray& bytes, const QString& what) {
    ReportTemplate probe;
    probe.load(bytes, what); // throws when these are not a template
    QString error;
    Fr3Document xml;
    if (!xml.parse(bytes, &error))
        throw platform::AppError(
            QStringLiteral("Файл %1 не является шаблоном этикетки: %2").arg(what, error));
    reset(xml.serialize());
    // New numbers follow the decimal separator the file already uses.
    separator_ = QLatin1Char('.');
    for (pugi::xml_node page : pageNodes_) {
        for (const char* a : {"PaperWidth", "PaperHeight", "LeftMargin", "TopMargin"}) {
            if (std::strchr(page.attribute(a).value(), ','))
                separator_ = QLatin1Char(',');
        }
        for (pugi::xml_node n = page.first_child(); n; n = n.next_sibling()) {
            for (const char* a : {"Left", "Top", "Width", "Height"}) {
                if (std::strchr(n.attribute(a).value(), ','))
                    separator_ = QLatin1Char(',');
            }
        }
    }
    undo_.clear();
    redo_.clear();
    saved_ = this->bytes();
}

void DesignDocument::newDesign() {
    separator_ = QLatin1Char('.');
    const QString now = delphiNow(separator_);
    const QString xml =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n"
            "<TfrxReport Version=\"6.9.0\" DotMatrixReport=\"False\" IniFile=\"\\Software\\Fast Reports\" "
            "PreviewOptions.Buttons=\"4095\" PreviewOptions.Zoom=\"1\" PrintOptions.Printer=\"Default\" "
            "PrintOptions.PrintOnSheet=\"0\" ReportOptions.CreateDate=\"%1\" "
            "ReportOptions.Description.Text=\"\" "
            "ReportOptions.LastChange=\"%1\" ScriptLanguage=\"PascalScript\" "
            "ScriptText.Text=\"begin&#13;&#10;&#13;&#10;end.\">\r\n"
            "  <TfrxDataPage Name=\"Data\" Height=\"1000\" Left=\"0\" Top=\"0\" Width=\"1000\"/>\r\n"
            "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" "
            "LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\" ColumnWidth=\"0\" "
            "ColumnPositions.Text=\"\" Frame.Typ=\"0\" MirrorMode=\"0\" HGuides.Text=\"\" "
            "VGuides.Text=\"\"/>\r\n"
            "</TfrxReport>\r\n")
            .arg(now);
    reset(xml.toUtf8());
    undo_.clear();
    redo_.clear();
    saved_ = bytes();
}

void DesignDocument::reset(const QByteArray& bytes) {
    QString error;
    if (!xml_.parse(bytes, &error))
        throw platform::AppError(error);
    lastMergeKey_.clear();
    pending_ = false;
    rebuild();
    emit changed();
}

void DesignDocument::rebuild() {
    view_.load(xml_.serialize(), QStringLiteral("шаблона"));
    pageNodes_.clear();
    for (pugi::xml_node n : xml_.root().children("TfrxReportPage"))
        pageNodes_.push_back(n);
    page_ = qBound(0, page_, qMax(0, int(pageNodes_.size()) - 1));
    collectItems();
}

void DesignDocument::collectItems() {
    items_.clear();
    if (pageNodes_.empty() || size_t(page_) >= view_.pages().size())
        return;
    const ReportPage& page = view_.pages()[size_t(page_)];
    const pugi::xml_node pageXml = pageNodes_[size_t(page_)];
    const QPointF origin = unitsFromMm(QPointF(page.leftMargin, page.topMargin));
    // The typed view lists the objects on the page first, then each band's, in file order.
    std::vector<pugi::xml_node> direct;
    std::vector<std::pair<pugi::xml_node, std::vector<pugi::xml_node>>> bands;
    for (pugi::xml_node child : pageXml.children()) {
        if (child.type() != pugi::node_element || std::strncmp(child.name(), "Tfrx", 4) != 0)
            continue;
        if (isBandClass(child.name())) {
            std::vector<pugi::xml_node> inner;
            for (pugi::xml_node o : child.children()) {
                if (o.type() == pugi::node_element && std::strncmp(o.name(), "Tfrx", 4) == 0)
                    inner.push_back(o);
            }
            bands.emplace_back(child, std::move(inner));
        } else {
            direct.push_back(child);
        }
    }
    auto add = [&](pugi::xml_node node, const ReportObject& o, QPointF at) {
        DesignItem item;
        item.node = node;
        item.origin = at;
        item.object = o;
        item.key = o.name.isEmpty() ? QStringLiteral("#%1").arg(items_.size()) : o.name;
        items_.push_back(std::move(item));
    };
    for (size_t i = 0; i < direct.size() && i < page.objects.size(); ++i)
        add(direct[i], page.objects[i], origin);
    for (size_t b = 0; b < bands.size() && b < page.bands.size(); ++b) {
        const double top = xml_.number(bands[b].first, "Top", 0);
        const auto& inner = bands[b].second;
        for (size_t i = 0; i < inner.size() && i < page.bands[b].objects.size(); ++i)
            add(inner[i], page.bands[b].objects[i], origin + QPointF(0, top));
    }
}

void DesignDocument::setCurrentPage(int page) {
    if (page == page_ || page < 0 || page >= pageCount())
        return;
    page_ = page;
    collectItems();
    emit changed();
}

pugi::xml_node DesignDocument::pageNode() const {
    return pageNodes_.empty() ? pugi::xml_node() : pageNodes_[size_t(page_)];
}

PaperSettings DesignDocument::paper() const {
    PaperSettings s;
    if (size_t(page_) >= view_.pages().size())
        return s;
    const ReportPage& p = view_.pages()[size_t(page_)];
    s.width = p.paperWidth;
    s.height = p.paperHeight;
    s.paperSize = p.paperSize;
    s.landscape = p.landscape;
    s.left = p.leftMargin;
    s.top = p.topMargin;
    s.right = p.rightMargin;
    s.bottom = p.bottomMargin;
    return s;
}

QRectF DesignDocument::printableArea() const {
    const PaperSettings p = paper();
    return unitsFromMm(QRectF(p.left, p.top, p.width - p.left - p.right, p.height - p.top - p.bottom));
}

const DesignItem* DesignDocument::item(const QString& key) const {
    for (const DesignItem& i : items_) {
        if (i.key == key)
            return &i;
    }
    return nullptr;
}

QStringList DesignDocument::templateVariables() const {
    QStringList out;
    for (const ReportVariable& v : view_.variables()) {
        if (!v.isCategory() && !v.name.isEmpty())
            out << v.name;
    }
    return out;
}

std::vector<pugi::xml_node> DesignDocument::nodes(const QStringList& keys) const {
    std::vector<pugi::xml_node> out;
    for (const DesignItem& i : items_) {
        if (keys.contains(i.key))
            out.push_back(i.node);
    }
    return out;
}

void DesignDocument::checkpoint(const QString& mergeKey) {
    if (pending_)
        return;
    pending_ = true;
    if (mergeKey.isEmpty() || mergeKey != lastMergeKey_ || undo_.empty())
        undo_.push_back(bytes());
    redo_.clear();
    lastMergeKey_ = mergeKey;
}

void DesignDocument::commit() {
    if (!pending_)
        return;
    pending_ = false;
    rebuild();
    emit changed();
}

void DesignDocument::setAttr(pugi::xml_node node, const char* name, const QString& value,
                             const QString& mergeKey, const char* absentDefault) {
    pugi::xml_attribute a = node.attribute(name);
    const QByteArray raw = Fr3Document::escape(value);
    if (a.empty() && absentDefault && value == QLatin1String(absentDefault))
        return;
    if (!a.empty() && raw == a.value())
        return;
    checkpoint(mergeKey);
    if (a.empty()) {
        // The designer writes a text object's text last and a page's orientation before its paper.
        pugi::xml_attribute before;
        if (std::strcmp(name, "Orientation") == 0)
            before = node.attribute("PaperWidth");
        else if (std::strcmp(name, "Text") != 0 && std::strcmp(name, "Memo.Text") != 0)
            before = node.attribute("Text") ? node.attribute("Text") : node.attribute("Memo.Text");
        a = before ? node.insert_attribute_before(name, before) : node.append_attribute(name);
    }
    a.set_value(raw.constData());
}

void DesignDocument::setNumber(pugi::xml_node node, const char* name, double value, const QString& mergeKey) {
    const pugi::xml_attribute a = node.attribute(name);
    double current = 0;
    if (!a.empty() && parseFrNumber(QString::fromLatin1(a.value()), &current) &&
        std::abs(current - value) < 1e-6)
        return;
    setAttr(node, name, formatNumber(value, separator_), mergeKey);
}

void DesignDocument::setPaper(const PaperSettings& p) {
    const pugi::xml_node page = pageNode();
    if (!page)
        return;
    setAttr(page, "Orientation", p.landscape ? QStringLiteral("poLandscape") : QStringLiteral("poPortrait"),
            {}, "poPortrait");
    setNumber(page, "PaperWidth", p.width, {});
    setNumber(page, "PaperHeight", p.height, {});
    setAttr(page, "PaperSize", QString::number(p.paperSize), {}, "9");
    setNumber(page, "LeftMargin", p.left, {});
    setNumber(page, "RightMargin", p.right, {});
    setNumber(page, "TopMargin", p.top, {});
    setNumber(page, "BottomMargin", p.bottom, {});
    commit();
}

bool DesignDocument::canEditVariables() const {
    const pugi::xml_node root = xml_.root();
    return root && (root.child("Variables") || root.attribute("PropData").empty());
}

void DesignDocument::setVariables(const std::vector<ReportVariable>& variables) {
    if (!canEditVariables() || variables == view_.variables())
        return;
    checkpoint({});
    pugi::xml_node root = xml_.root();
    pugi::xml_node list = root.child("Variables");
    if (variables.empty()) {
        root.remove_child(list); // an empty list is not written at all
    } else {
        if (!list) {
            // After the data sets, before the pages, as the designer writes it.
            pugi::xml_node before = root.first_child();
            while (before && std::strcmp(before.name(), "Datasets") == 0)
                before = before.next_sibling();
            list = before ? root.insert_child_before("Variables", before) : root.append_child("Variables");
        }
        while (list.first_child())
            list.remove_child(list.first_child());
        for (const ReportVariable& v : variables) {
            pugi::xml_node item = list.append_child("item");
            item.append_attribute("Name").set_value(Fr3Document::escape(v.name).constData());
            if (v.value)
                item.append_attribute("Value").set_value(Fr3Document::escape(*v.value).constData());
        }
    }
    commit();
}

void DesignDocument::setPrintOptions(const PrintOptions& o) {
    const pugi::xml_node root = xml_.root();
    setAttr(root, "PrintOptions.Printer", o.printer, {}, "Default");
    setAttr(root, "PrintOptions.Copies", QString::number(qMax(1, o.copies)), {}, "1");
    setAttr(root, "PrintOptions.ShowDialog", o.showDialog ? QStringLiteral("True") : QStringLiteral("False"),
            {}, "True");
    commit();
}

bool DesignDocument::nameTaken(const QString& name) const {
    bool taken = false;
    struct Walker : pugi::xml_tree_walker {
        QString name;
        bool* taken;
        bool for_each(pugi::xml_node& n) override {
            if (QString::fromUtf8(n.attribute("Name").value()).compare(name, Qt::CaseInsensitive) == 0) {
                *taken = true;
                return false;
            }
            return true;
        }
    } walker;
    walker.name = name;
    walker.taken = &taken;
    xml_.root().traverse(walker);
    return taken;
}

QString DesignDocument::freeName(const QString& prefix) const {
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!nameTaken(name))
            return name;
    }
}

QString DesignDocument::addObject(NewObjectKind kind, const QRectF& rectMm) {
    pugi::xml_node page = pageNode();
    if (!page)
        return {};
    const PaperSettings p = paper();
    const char* cls = "TfrxMemoView";
    QString prefix = QStringLiteral("Memo");
    switch (kind) {
    case NewObjectKind::Text:
        break;
    case NewObjectKind::Picture:
        cls = "TfrxPictureView", prefix = QStringLiteral("Picture");
        break;
    case NewObjectKind::Line:
        cls = "TfrxLineView", prefix = QStringLiteral("Line");
        break;
    case NewObjectKind::Rectangle:
    case NewObjectKind::Ellipse:
        cls = "TfrxShapeView", prefix = QStringLiteral("Shape");
        break;
    case NewObjectKind::Barcode:
        cls = "TfrxBarCodeView", prefix = QStringLiteral("BarCode");
        break;
    case NewObjectKind::Barcode2D:
        cls = "TfrxBarcode2DView", prefix = QStringLiteral("Barcode2D");
        break;
    }
    checkpoint({});
    const QString name = freeName(prefix);
    pugi::xml_node n = page.append_child(cls);
    auto set = [&](const char* attr, const QString& v) {
        n.append_attribute(attr).set_value(Fr3Document::escape(v).constData());
    };
    auto num = [&](const char* attr, double mm) {
        set(attr, formatNumber(unitsFromMm(roundMm(mm)), separator_));
    };
    set("Name", name);
    num("Left", rectMm.x() - p.left);
    num("Top", rectMm.y() - p.top);
    num("Width", rectMm.width());
    num("Height", kind == NewObjectKind::Line ? 0 : rectMm.height());
    switch (kind) {
    case NewObjectKind::Text:
        set("Font.Charset", QStringLiteral("1"));
        set("Font.Color", QStringLiteral("0"));
        set("Font.Height", QStringLiteral("-13"));
        set("Font.Name", QStringLiteral("Arial"));
        set("Font.Style", QStringLiteral("0"));
        set("Frame.Typ", QStringLiteral("0"));
        set("ParentFont", QStringLiteral("False"));
        set("Text", QString());
        break;
    case NewObjectKind::Picture:
        set("Frame.Typ", QStringLiteral("0"));
        set("HightQuality", QStringLiteral("False"));
        set("Transparent", QStringLiteral("False"));
        set("TransparentColor", QStringLiteral("16777215"));
        break;
    case NewObjectKind::Line:
        set("Color", QStringLiteral("0"));
        set("Frame.Typ", QStringLiteral("4"));
        break;
    case NewObjectKind::Rectangle:
        set("Frame.Typ", QStringLiteral("0"));
        break;
    case NewObjectKind::Ellipse:
        set("Frame.Typ", QStringLiteral("0"));
        set("Shape", QStringLiteral("skEllipse"));
        break;
    case NewObjectKind::Barcode: // a product barcode, Code 128 until another kind is chosen
        set("BarType", QStringLiteral("bcCode128"));
        set("Expression", QString());
        set("HAlign", QStringLiteral("haCenter"));
        set("Rotation", QStringLiteral("0"));
        set("ShowText", QStringLiteral("True"));
        set("Text", QString());
        set("Zoom", QStringLiteral("1"));
        set("Font.Charset", QStringLiteral("1"));
        set("Font.Color", QStringLiteral("0"));
        set("Font.Height", QStringLiteral("-11"));
        set("Font.Name", QStringLiteral("Arial"));
        set("Font.Style", QStringLiteral("0"));
        break;
    case NewObjectKind::Barcode2D: // the marking code: GS1 DataMatrix from its (AI)value text
        set("BarType", QStringLiteral("bcCodeDataMatrix"));
        set("BarProperties.CodePage", QStringLiteral("1251"));
        set("BarProperties.SymbolSize", QStringLiteral("AutoSize"));
        set("BarProperties.Encoding", QStringLiteral("Auto"));
        set("BarProperties.GS1Rule", QStringLiteral("True"));
        set("Expression", QString());
        set("Rotation", QStringLiteral("0"));
        set("ShowText", QStringLiteral("False"));
        set("Text", QString());
        set("Zoom", QStringLiteral("1"));
        set("QuietZone", QStringLiteral("1"));
        break;
    }
    commit();
    return name;
}

void DesignDocument::setRectMm(const QStringList& keys, const QRectF& r, bool x, bool y, bool w, bool h,
                               const QString& mergeKey) {
    for (const DesignItem& i : items_) {
        if (!keys.contains(i.key))
            continue;
        const QPointF originMm = mmFromUnits(i.origin);
        if (x)
            setNumber(i.node, "Left", unitsFromMm(roundMm(r.x()) - roundMm(originMm.x())), mergeKey);
        if (y)
            setNumber(i.node, "Top", unitsFromMm(roundMm(r.y()) - roundMm(originMm.y())), mergeKey);
        if (w)
            setNumber(i.node, "Width", unitsFromMm(roundMm(r.width())), mergeKey);
        if (h)
            setNumber(i.node, "Height", unitsFromMm(roundMm(r.height())), mergeKey);
    }
    commit();
}

void DesignDocument::moveBy(const QStringList& keys, double dx, double dy, const QString& mergeKey) {
    for (const DesignItem& i : items_) {
        if (!keys.contains(i.key))
            continue;
        const QRectF r = i.object.rect;
        if (dx != 0)
            setNumber(i.node, "Left", unitsFromMm(roundMm(mmFromUnits(r.x()) + dx)), mergeKey);
        if (dy != 0)
            setNumber(i.node, "Top", unitsFromMm(roundMm(mmFromUnits(r.y()) + dy)), mergeKey);
    }
    commit();
}

void DesignDocument::resizeBy(const QStringList& keys, double dw, double dh, const QString& mergeKey) {
    for (const DesignItem& i : items_) {
        if (!keys.contains(i.key))
            continue;
        const QRectF r = i.object.rect;
        const bool line = i.object.kind == ObjectKind::Line;
        // A line may run backwards; other objects keep a size of at least 0.1 mm.
        const double minimum = line ? -1e9 : 0.1;
        if (dw != 0)
            setNumber(i.node, "Width", unitsFromMm(roundMm(qMax(minimum, mmFromUnits(r.width()) + dw))),
                      mergeKey);
        if (dh != 0)
            setNumber(i.node, "Height", unitsFromMm(roundMm(qMax(minimum, mmFromUnits(r.height()) + dh))),
                      mergeKey);
    }
    commit();
}

void DesignDocument::snapToGrid(const QStringList& keys) {
    for (const DesignItem& i : items_) {
        if (!keys.contains(i.key))
            continue;
        const QRectF mm = i.rectMm();
        const QPointF originMm = mmFromUnits(i.origin);
        setNumber(i.node, "Left", unitsFromMm(std::round(mm.x()) - originMm.x()), {});
        setNumber(i.node, "Top", unitsFromMm(std::round(mm.y()) - originMm.y()), {});
    }
    commit();
}

void DesignDocument::remove(const QStringList& keys) {
    const std::vector<pugi::xml_node> list = nodes(keys);
    if (list.empty())
        return;
    checkpoint({});
    for (pugi::xml_node n : list)
        n.parent().remove_child(n);
    commit();
}

QByteArray DesignDocument::copy(const QStringList& keys) const {
    const std::vector<pugi::xml_node> list = nodes(keys);
    if (list.empty())
        return {};
    Fr3Document fragment;
    pugi::xml_node root = fragment.doc().append_child(kRootPrefix);
    for (pugi::xml_node n : list) {
        pugi::xml_node c = root.append_copy(n);
        // Objects from a band land directly on the page: keep where they were on the paper.
        const DesignItem* it = nullptr;
        for (const DesignItem& i : items_) {
            if (i.node == n)
                it = &i;
        }
        if (it && it->origin != printableArea().topLeft()) {
            const QPointF shift = it->origin - printableArea().topLeft();
            c.attribute("Left").set_value(
                formatNumber(it->object.rect.x() + shift.x(), separator_).toLatin1().constData());
            c.attribute("Top").set_value(
                formatNumber(it->object.rect.y() + shift.y(), separator_).toLatin1().constData());
        }
    }
    return fragment.serialize();
}

QStringList DesignDocument::paste(const QByteArray& fragmentBytes, double offsetMm) {
    Fr3Document fragment;
    QString error;
    pugi::xml_node page = pageNode();
    if (!page || !fragmentBytes.startsWith('<') || !fragment.parse(fragmentBytes, &error) ||
        std::strcmp(fragment.root().name(), kRootPrefix) != 0)
        return {};
    QStringList added;
    for (pugi::xml_node n : fragment.root().children()) {
        if (n.type() != pugi::node_element || !isObjectClass(n.name()))
            continue;
        checkpoint({});
        pugi::xml_node c = page.append_copy(n);
        QString name = Fr3Document::unescape(c.attribute("Name").value());
        if (name.isEmpty() || nameTaken(name) || added.contains(name)) {
            QString prefix = name;
            while (!prefix.isEmpty() && prefix.back().isDigit())
                prefix.chop(1);
            if (prefix.isEmpty())
                prefix = QString::fromLatin1(c.name()).mid(4).remove(QStringLiteral("View"));
            // The copy itself carries the name now; look for one nobody else has.
            if (!c.attribute("Name"))
                c.prepend_attribute("Name");
            c.attribute("Name").set_value("");
            name = freeName(prefix);
            c.attribute("Name").set_value(Fr3Document::escape(name).constData());
        }
        added << name;
        for (const char* a : {"Left", "Top"}) {
            double v = 0;
            parseFrNumber(QString::fromLatin1(c.attribute(a).value()), &v);
            c.attribute(a).set_value(formatNumber(unitsFromMm(roundMm(mmFromUnits(v) + offsetMm)), separator_)
                                         .toLatin1()
                                         .constData());
        }
    }
    commit();
    return added;
}

namespace {
// Neighbours in drawing order: bands between objects do not count, they are drawn apart.
pugi::xml_node nextObject(pugi::xml_node n) {
    for (pugi::xml_node s = n.next_sibling(); s; s = s.next_sibling()) {
        if (s.type() == pugi::node_element && isObjectClass(s.name()))
            return s;
    }
    return {};
}
pugi::xml_node previousObject(pugi::xml_node n) {
    for (pugi::xml_node s = n.previous_sibling(); s; s = s.previous_sibling()) {
        if (s.type() == pugi::node_element && isObjectClass(s.name()))
            return s;
    }
    return {};
}
} // namespace

void DesignDocument::bringForward(const QStringList& keys) {
    std::vector<pugi::xml_node> list = nodes(keys);
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        pugi::xml_node next = nextObject(*it);
        if (!next || std::find(list.begin(), list.end(), next) != list.end())
            continue;
        checkpoint({});
        it->parent().insert_move_after(*it, next);
    }
    commit();
}

void DesignDocument::sendBackward(const QStringList& keys) {
    std::vector<pugi::xml_node> list = nodes(keys);
    for (pugi::xml_node n : list) {
        pugi::xml_node previous = previousObject(n);
        // Objects never go behind the page's non-object children (such as the data page).
        if (!previous || std::find(list.begin(), list.end(), previous) != list.end())
            continue;
        checkpoint({});
        n.parent().insert_move_before(n, previous);
    }
    commit();
}

void DesignDocument::bringToFront(const QStringList& keys) {
    for (pugi::xml_node n : nodes(keys)) {
        pugi::xml_node last = n.parent().last_child();
        while (last && last.type() != pugi::node_element)
            last = last.previous_sibling();
        if (last == n)
            continue;
        checkpoint({});
        n.parent().insert_move_after(n, last);
    }
    commit();
}

void DesignDocument::sendToBack(const QStringList& keys) {
    std::vector<pugi::xml_node> list = nodes(keys);
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        pugi::xml_node first = it->parent().first_child();
        while (first && (first.type() != pugi::node_element || !isObjectClass(first.name())))
            first = first.next_sibling();
        if (!first || first == *it)
            continue;
        checkpoint({});
        it->parent().insert_move_before(*it, first);
    }
    commit();
}

void DesignDocument::setText(const QStringList& keys, const QString& text) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    for (const DesignItem& i : items_) {
        if (!keys.contains(i.key) || i.object.kind != ObjectKind::Memo)
            continue;
        const char* attr = i.node.attribute("Memo.Text") && !i.node.attribute("Text") ? "Memo.Text" : "Text";
        setAttr(i.node, attr, t, QStringLiteral("text:") + i.key);
    }
    commit();
}

void DesignDocument::setFont(const QStringList& keys, const FontSpec& f) {
    const QString merge = QStringLiteral("font:") + keys.join(QLatin1Char(','));
    for (const DesignItem& i : items_) {
        if (!keys.contains(i.key) || i.object.kind != ObjectKind::Memo)
            continue;
        if (!i.node.attribute("Font.Charset"))
            setAttr(i.node, "Font.Charset", QStringLiteral("1"), merge);
        setAttr(i.node, "Font.Color", QString::number(toTColor(f.color)), merge);
        setAttr(i.node, "Font.Height", QString::number(f.height), merge);
        setAttr(i.node, "Font.Name", f.name, merge);
        setAttr(i.node, "Font.Style", QString::number(f.style.toInt()), merge);
        setAttr(i.node, "ParentFont", QStringLiteral("False"), merge);
    }
    commit();
}

void DesignDocument::setHAlign(const QStringList& keys, HAlign align) {
    static const char* const names[] = {"haLeft", "haRight", "haCenter", "haBlock"};
    for (pugi::xml_node n : nodes(keys)) {
        if (std::strcmp(n.name(), "TfrxMemoView") == 0 || std::strcmp(n.name(), "TfrxSysMemoView") == 0)
            setAttr(n, "HAlign", QString::fromLatin1(names[int(align)]), {}, "haLeft");
    }
    commit();
}

void DesignDocument::setVAlign(const QStringList& keys, VAlign align) {
    static const char* const names[] = {"vaTop", "vaBottom", "vaCenter"};
    for (pugi::xml_node n : nodes(keys)) {
        if (std::strcmp(n.name(), "TfrxMemoView") == 0 || std::strcmp(n.name(), "TfrxSysMemoView") == 0)
            setAttr(n, "VAlign", QString::fromLatin1(names[int(align)]), {}, "vaTop");
    }
    commit();
}

void DesignDocument::setWordWrap(const QStringList& keys, bool wrap) {
    for (pugi::xml_node n : nodes(keys)) {
        if (std::strcmp(n.name(), "TfrxMemoView") == 0 || std::strcmp(n.name(), "TfrxSysMemoView") == 0)
            setAttr(n, "WordWrap", wrap ? QStringLiteral("True") : QStringLiteral("False"), {}, "True");
    }
    commit();
}

void DesignDocument::setRotation(const QStringList& keys, int degrees) {
    for (const DesignItem& i : items_) {
        if (keys.contains(i.key) &&
            (i.object.kind == ObjectKind::Memo || i.object.kind == ObjectKind::Barcode))
            setAttr(i.node, "Rotation", QString::number(((degrees % 360) + 360) % 360), {}, "0");
    }
    commit();
}

void DesignDocument::setBarType(const QStringList& keys, const QString& barType) {
    const bool twoD = barType == QLatin1String("bcCodeDataMatrix") || barType == QLatin1String("bcCodeQR") ||
                      barType == QLatin1String("bcCodePDF417") || barType == QLatin1String("bcCodeAztec");
    for (const DesignItem& i : items_) {
        if (keys.contains(i.key) && i.object.kind == ObjectKind::Barcode && i.object.barcode.twoD == twoD)
            setAttr(i.node, "BarType", barType, {});
    }
    commit();
}

void DesignDocument::setBarcodeData(const QStringList& keys, const QString& expression, const QString& text) {
    for (const DesignItem& i : items_) {
        if (!keys.contains(i.key) || i.object.kind != ObjectKind::Barcode)
            continue;
        const QString merge = QStringLiteral("barcode-data:") + i.key;
        setAttr(i.node, "Expression", expression, merge, "");
        if (i.node.attribute("HexData")) {
            QByteArray hex(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
            setAttr(i.node, "HexData", QString::fromLatin1(hex.toHex().toUpper()), merge);
        } else {
            setAttr(i.node, "Text", text, merge, "");
        }
    }
    commit();
}

void DesignDocument::setBarcodeShowText(const QStringList& keys, bool show) {
    for (const DesignItem& i : items_) {
        if (keys.contains(i.key) && i.object.kind == ObjectKind::Barcode)
            setAttr(i.node, "ShowText", show ? QStringLiteral("True") : QStringLiteral("False"), {}, "True");
    }
    commit();
}

void DesignDocument::setBarcodeGs1(const QStringList& keys, bool gs1) {
    for (const DesignItem& i : items_) {
        if (keys.contains(i.key) && i.object.kind == ObjectKind::Barcode && i.object.barcode.twoD)
            setAttr(i.node, "BarProperties.GS1Rule", gs1 ? QStringLiteral("True") : QStringLiteral("False"),
                    {}, "False");
    }
    commit();
}

void DesignDocument::setFrame(const QStringList& keys, const FrameSpec& f) {
    const QString merge = QStringLiteral("frame:") + keys.join(QLatin1Char(','));
    for (const DesignItem& i : items_) {
        if (!keys.contains(i.key) || i.object.kind == ObjectKind::Other)
            continue;
        // Shapes draw their whole outline from the frame's colour and width; their sides mean nothing.
        if (i.object.kind != ObjectKind::Shape && i.object.kind != ObjectKind::Line)
            setAttr(i.node, "Frame.Typ", QString::number(f.sides.toInt()), merge);
        setAttr(i.node, "Frame.Color", QString::number(toTColor(f.color)), merge, "0");
        if (std::abs(f.width - 1) > 1e-9 || i.node.attribute("Frame.Width"))
            setNumber(i.node, "Frame.Width", f.width, merge);
    }
    commit();
}

void DesignDocument::setFill(const QStringList& keys, const QColor& fill) {
    const QString value = QString::number(toTColor(fill));
    for (const DesignItem& i : items_) {
        if (!keys.contains(i.key) || i.object.kind == ObjectKind::Line || i.object.kind == ObjectKind::Other)
            continue;
        // Newer files keep the fill in Fill.BackColor, older ones in Color; both read the same.
        const char* attr = i.node.attribute("Fill.BackColor") ? "Fill.BackColor" : "Color";
        setAttr(i.node, attr, value, {}, "536870911");
    }
    commit();
}

void DesignDocument::setPicture(const QStringList& keys, const QByteArray& fileBytes) {
    const PictureData picture = PictureData::fromFileBytes(fileBytes);
    if (picture.isEmpty())
        throw platform::AppError(QStringLiteral("Файл не является изображением"));
    const QByteArray hex = picture.toPropData();
    for (const DesignItem& i : items_) {
        if (!keys.contains(i.key) || i.object.kind != ObjectKind::Picture)
            continue;
        pugi::xml_attribute a = i.node.attribute("Picture.PropData");
        if (!a.empty() && hex == a.value())
            continue;
        checkpoint({});
        if (a.empty()) {
            pugi::xml_node node = i.node;
            pugi::xml_attribute after = node.attribute("Frame.Typ");
            a = after ? node.insert_attribute_after("Picture.PropData", after)
                      : node.append_attribute("Picture.PropData");
        }
        a.set_value(hex.constData());
    }
    commit();
}

void DesignDocument::setPictureFlags(const QStringList& keys, bool stretched, bool keepAspect, bool center) {
    for (pugi::xml_node n : nodes(keys)) {
        if (std::strcmp(n.name(), "TfrxPictureView") != 0)
            continue;
        setAttr(n, "Stretched", stretched ? QStringLiteral("True") : QStringLiteral("False"), {}, "True");
        setAttr(n, "KeepAspectRatio", keepAspect ? QStringLiteral("True") : QStringLiteral("False"), {},
                "True");
        setAttr(n, "Center", center ? QStringLiteral("True") : QStringLiteral("False"), {}, "False");
    }
    commit();
}

void DesignDocument::setShape(const QStringList& keys, ShapeKind shape) {
    static const char* const names[] = {"skRectangle", "skRoundRectangle", "skEllipse",  "skTriangle",
                                        "skDiamond",   "skDiagonal1",      "skDiagonal2"};
    for (pugi::xml_node n : nodes(keys)) {
        if (std::strcmp(n.name(), "TfrxShapeView") == 0)
            setAttr(n, "Shape", QString::fromLatin1(names[int(shape)]), {}, "skRectangle");
    }
    commit();
}

void DesignDocument::setDiagonal(const QStringList& keys, bool diagonal) {
    for (pugi::xml_node n : nodes(keys)) {
        if (std::strcmp(n.name(), "TfrxLineView") == 0)
            setAttr(n, "Diagonal", diagonal ? QStringLiteral("True") : QStringLiteral("False"), {}, "False");
    }
    commit();
}

bool DesignDocument::rename(const QString& key, const QString& name, QString* why) {
    const DesignItem* it = item(key);
    if (!it)
        return false;
    if (it->object.name == name)
        return true;
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(name).hasMatch()) {
        *why =
            QStringLiteral("Имя объекта «%1» недопустимо: нужны латинские буквы, цифры и знак подчёркивания, "
                           "первой не может быть цифра")
                .arg(name);
        return false;
    }
    if (it->object.name.compare(name, Qt::CaseInsensitive) != 0 && nameTaken(name)) {
        *why = QStringLiteral("Имя «%1» уже носит другой объект шаблона").arg(name);
        return false;
    }
    setAttr(it->node, "Name", name, {});
    commit();
    return true;
}

void DesignDocument::undo() {
    if (undo_.empty())
        return;
    redo_.push_back(bytes());
    const QByteArray previous = undo_.back();
    undo_.pop_back();
    reset(previous);
}

void DesignDocument::redo() {
    if (redo_.empty())
        return;
    undo_.push_back(bytes());
    const QByteArray next = redo_.back();
    redo_.pop_back();
    reset(next);
}

} // namespace tavrel::report
