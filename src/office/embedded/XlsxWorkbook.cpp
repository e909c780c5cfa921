#include "office/embedded/XlsxWorkbook.h"
#include "office/embedded/Messages.h"
#include "office/embedded/OoxmlText.h"
#include "office/embedded/SheetData.h"
#include "office/embedded/XlsxSheet.h"
#include "platform/AtomicFile.h"
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cerrno>
#include <cstring>

namespace tavrel::office::embedded {
namespace {

const QString kKind = QStringLiteral("книгой Excel");

bool isTrue(const pugi::xml_attribute& a) {
    const QString v = QString::fromUtf8(a.value()).trimmed();
    return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

XlsxWorkbook::XlsxWorkbook(const QString& path, const Limits& limits)
    : path_(path), limits_(limits), bytes_(readPackageFile(path, limits)) {
    package_ = std::make_unique<Package>(bytes_, path_, kKind, limits_);
    workbookPart_ = package_->mainPart(messages::notWorkbook(path_));
    readWorkbookPart();
}

XlsxWorkbook::~XlsxWorkbook() = default;

void XlsxWorkbook::readWorkbookPart() {
    XmlPart xml;
    package_->readXml(xml, workbookPart_);
    const pugi::xml_node root = xml.doc.document_element();
    if (!isElement(root, "workbook"))
        throw messages::notWorkbook(path_);
    date1904_ = isTrue(childElement(root, "workbookPr").attribute("date1904"));
    const std::vector<Relationship> rels = package_->relationships(workbookPart_);
    QHash<QString, const Relationship*> byId;
    for (const Relationship& r : rels)
        byId.insert(r.id, &r);
    for (pugi::xml_node s = childElement(root, "sheets").first_child(); s; s = s.next_sibling()) {
        if (!isElement(s, "sheet"))
            continue;
        SheetInfo info;
        info.name = decodeXstring(QString::fromUtf8(s.attribute("name").value()));
        if (const Relationship* r = byId.value(QString::fromUtf8(attributeByLocalName(s, "id").value()))) {
            info.part = r->target;
            info.worksheet = relationshipKind(r->type) == QLatin1String("worksheet");
        }
        sheets_.push_back(std::move(info));
    }
    readSharedStrings(rels);
    readStyles(rels);
}

void XlsxWorkbook::readSharedStrings(const std::vector<Relationship>& rels) {
    for (const Relationship& r : rels) {
        if (relationshipKind(r.type) != QLatin1String("sharedStrings") ||
            package_->zip().findPart(r.target).isEmpty())
            continue;
        XmlPart xml;
        package_->readXml(xml, r.target);
        for (pugi::xml_node si = xml.doc.document_element().first_child(); si; si = si.next_sibling())
            if (isElement(si, "si"))
                sharedStrings_ << stringItemText(si);
        return;
    }
}

void XlsxWorkbook::readStyles(const std::vector<Relationship>& rels) {
    for (const Relationship& r : rels) {
        if (relationshipKind(r.type) != QLatin1String("styles") ||
            package_->zip().findPart(r.target).isEmpty())
            continue;
        XmlPart xml;
        package_->readXml(xml, r.target);
        styles_ = CellStyles(xml.doc.document_element());
        return;
    }
}

const QString& XlsxWorkbook::sharedString(int index) const {
    static const QString none;
    return index >= 0 && index < sharedStrings_.size() ? sharedStrings_[index] : none;
}

void XlsxWorkbook::checkOpen() const {
    if (closedInWindow_)
        throw messages::closedInWindow(path_);
    if (!closedBy_.isEmpty())
        throw messages::closedFile(path_, closedBy_);
}

void XlsxWorkbook::close(const QString& application) {
    closedBy_ = application;
}

void XlsxWorkbook::closeInWindow() {
    closedInWindow_ = true;
}

QString XlsxWorkbook::sheetName(int position) const {
    return position >= 1 && position <= sheetCount() ? sheets_[size_t(position - 1)].name : QString();
}

bool XlsxWorkbook::isWorksheet(int position) const {
    return position >= 1 && position <= sheetCount() && sheets_[size_t(position - 1)].worksheet;
}

Worksheet& XlsxWorkbook::sheet(int position) {
    return worksheet(position);
}

XlsxSheet& XlsxWorkbook::worksheet(int position) {
    checkOpen();
    if (position < 1 || position > sheetCount())
        throw messages::noSuchSheet(path_, position, sheetCount());
    SheetInfo& info = sheets_[size_t(position - 1)];
    if (!info.worksheet)
        throw messages::notWorksheet(path_, position);
    if (!info.loaded) {
        auto data = std::make_unique<SheetData>(package_->zip(), info.part, path_, info.name,
                                                limits_.maxCellsPerSheet);
        info.loaded = std::make_unique<XlsxSheet>(*this, position, std::move(data));
    }
    return *info.loaded;
}

void XlsxWorkbook::setSaved(bool value) {
    checkOpen();
    if (saved_ == value)
        return;
    saved_ = value;
    emit savedChanged(saved_);
}

bool XlsxWorkbook::hasChanges() const {
    for (const SheetInfo& s : sheets_)
        if (s.loaded && s.loaded->changed())
            return true;
    return false;
}

void XlsxWorkbook::noteChange(int sheetPosition, int row, int column) {
    if (saved_) {
        saved_ = false;
        emit savedChanged(false);
    }
    emit cellChanged(sheetPosition, row, column);
}

void XlsxWorkbook::noteUncalculated(int sheetPosition, int row, int column) {
    if (notice_ && reportedUncalculated_.insert({sheetPosition, row, column}).second)
        notice_(messages::uncalculatedFormula(path_, sheetName(sheetPosition), row, column));
}

namespace {

// Children of <workbook> that follow <calcPr> in the schema's order.
bool comesAfterCalcPr(const pugi::xml_node& node) {
    static const char* const after[] = {"oleSize",        "customWorkbookViews", "pivotCaches",
                                        "smartTagPr",     "smartTagTypes",       "webPublishing",
                                        "fileRecoveryPr", "webPublishObjects",   "extLst"};
    for (const char* name : after)
        if (isElement(node, name))
            return true;
    return false;
}

struct BytesWriter : pugi::xml_writer {
    QByteArray out;
    void write(const void* data, size_t size) override {
        out.append(static_cast<const char*>(data), qsizetype(size));
    }
};

} // namespace

// Counts change the cells that totals are computed from, and the saved results of those formulas
// would go stale: LibreOffice and every reader of saved results would show the old total.
QByteArray XlsxWorkbook::workbookPartForSave() {
    XmlPart xml;
    package_->readXml(xml, workbookPart_);
    pugi::xml_node root = xml.doc.document_element();
    pugi::xml_node calcPr = childElement(root, "calcPr");
    if (!calcPr) {
        const char* name = root.name();
        const char* colon = std::strrchr(name, ':');
        const std::string element = colon ? std::string(name, size_t(colon - name + 1)) + "calcPr" : "calcPr";
        pugi::xml_node before;
        for (pugi::xml_node child = root.first_child(); child && !before; child = child.next_sibling())
            if (comesAfterCalcPr(child))
                before = child;
        calcPr =
            before ? root.insert_child_before(element.c_str(), before) : root.append_child(element.c_str());
    } else if (isTrue(calcPr.attribute("fullCalcOnLoad"))) {
        return {};
    }
    pugi::xml_attribute full = calcPr.attribute("fullCalcOnLoad");
    (full ? full : calcPr.append_attribute("fullCalcOnLoad")).set_value("1");
    BytesWriter writer;
    xml.doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.out;
}

void XlsxWorkbook::writeTo(const QString& path) {
    checkOpen();
    std::vector<ZipArchive::Entry> entries;
    // Totals over the counted cells are computed again when the workbook is opened: Excel by the
    // workbook's mark, LibreOffice (which keeps saved results of files it wrote itself) because
    // the formulas over the written columns are saved without results. The desk computes no
    // formulas: in memory every formula keeps the result it was read with.
    for (const SheetInfo& s : sheets_) {
        if (s.loaded && s.loaded->changed()) {
            entries.push_back({package_->zip().findPart(s.part), s.loaded->data().serialize()});
        }
    }
    if (QByteArray workbook = workbookPartForSave(); !workbook.isEmpty())
        entries.push_back({package_->zip().findPart(workbookPart_), std::move(workbook)});
    QByteArray archive;
    try {
        platform::writeFileAtomically(path, [&](const QString& temporary) {
            ZipArchive::writeReplaced(bytes_, entries, temporary, path);
            QFile written(temporary);
            if (!written.open(QIODevice::ReadOnly))
                platform::throwWriteError(path, EIO);
            archive = written.readAll();
            if (written.error() != QFileDevice::NoError)
                platform::throwWriteError(path, EIO);
        });
    } catch (const platform::FileWriteError& e) {
        throw messages::saveFailed(path, e.reason());
    }
    bytes_ = archive;
    for (SheetInfo& s : sheets_)
        if (s.loaded)
            s.loaded->markUnchanged();
    if (!saved_) {
        saved_ = true;
        emit savedChanged(true);
    }
}

void XlsxWorkbook::save() {
    writeTo(path_);
}

void XlsxWorkbook::saveAs(const QString& path) {
    writeTo(path);
    if (path != path_) {
        path_ = path;
        emit pathChanged(path_);
    }
}

} // namespace tavrel::office::embedded
