#include "office/embedded/XlsxSheet.h"
#include "office/embedded/CellAddress.h"
#include "office/embedded/Messages.h"
#include "office/embedded/NumberFormat.h"
#include "office/embedded/TypedInput.h"
#include "office/embedded/XlsxWorkbook.h"
#include <algorithm>
#include <cmath>

namespace tavrel::office::embedded {
namespace {

// Excel with a Russian interface shows error values by their Russian names.
QString russianErrorText(const QString& code) {
    static const QHash<QString, QString> names = {
        {QStringLiteral("#N/A"), QStringLiteral("#Н/Д")},
        {QStringLiteral("#DIV/0!"), QStringLiteral("#ДЕЛ/0!")},
        {QStringLiteral("#VALUE!"), QStringLiteral("#ЗНАЧ!")},
        {QStringLiteral("#REF!"), QStringLiteral("#ССЫЛКА!")},
        {QStringLiteral("#NAME?"), QStringLiteral("#ИМЯ?")},
        {QStringLiteral("#NUM!"), QStringLiteral("#ЧИСЛО!")},
        {QStringLiteral("#NULL!"), QStringLiteral("#ПУСТО!")},
        {QStringLiteral("#GETTING_DATA"), QStringLiteral("#ПОЛУЧЕНИЕ_ДАННЫХ")},
        {QStringLiteral("#SPILL!"), QStringLiteral("#ПЕРЕНОС!")},
        {QStringLiteral("#CALC!"), QStringLiteral("#ВЫЧИСЛ!")},
    };
    return names.value(code.trimmed(), code);
}

} // namespace

XlsxSheet::XlsxSheet(XlsxWorkbook& book, int position, std::unique_ptr<SheetData> data)
    : book_(book), position_(position), data_(std::move(data)) {}

XlsxSheet::~XlsxSheet() = default;

void XlsxSheet::checkCell(int row, int column) const {
    book_.checkOpen();
    if (!insideSheet(row, column))
        throw messages::cellOutside(book_.path(), row, column);
}

QString XlsxSheet::displayText(const CellEntry& cell) const {
    const NumberFormat& format = book_.styles().format(cell.style);
    switch (cell.kind) {
    case CellKind::Empty:
        return {};
    case CellKind::Number:
        return format.formatNumber(cell.number, book_.date1904());
    case CellKind::SharedString:
        return format.formatText(book_.sharedString(cell.sharedString));
    case CellKind::Text:
        return format.formatText(cell.text);
    case CellKind::Boolean:
        return cell.number != 0 ? QStringLiteral("ИСТИНА") : QStringLiteral("ЛОЖЬ");
    case CellKind::Error:
        return russianErrorText(cell.text);
    }
    return {};
}

// A whole number the General format turns into d,dddddE+xx keeps its digits as a code; 15
// digits is all a workbook number holds exactly.
QString XlsxSheet::codeText(const CellEntry& cell) const {
    const QString shown = displayText(cell);
    if (cell.kind != CellKind::Number || !shown.contains(QLatin1Char('E')) || cell.number < 0 ||
        cell.number >= 1e15 || std::floor(cell.number) != cell.number ||
        !book_.styles().format(cell.style).isGeneralFor(cell.number))
        return shown;
    return numberValueText(cell.number);
}

void XlsxSheet::noteRead(int row, const CellEntry* cell) const {
    if (cell && cell->uncalculated)
        book_.noteUncalculated(position_, row, cell->column);
}

QString XlsxSheet::text(int row, int column) const {
    checkCell(row, column);
    const CellEntry* cell = data_->cell(row, column);
    noteRead(row, cell);
    return cell ? displayText(*cell) : QString();
}

QString XlsxSheet::shownText(int row, int column) const {
    checkCell(row, column);
    const CellEntry* cell = data_->cell(row, column);
    return cell ? displayText(*cell) : QString();
}

QString XlsxSheet::codeText(int row, int column) const {
    checkCell(row, column);
    const CellEntry* cell = data_->cell(row, column);
    noteRead(row, cell);
    return cell ? codeText(*cell) : QString();
}

QString XlsxSheet::valueText(int row, int column) const {
    checkCell(row, column);
    const CellEntry* cell = data_->cell(row, column);
    noteRead(row, cell);
    if (!cell)
        return {};
    switch (cell->kind) {
    case CellKind::Number:
        return book_.styles().format(cell->style).isDateTime() ? dateValueText(cell->number, book_.date1904())
                                                               : numberValueText(cell->number);
    case CellKind::SharedString:
        return book_.sharedString(cell->sharedString);
    case CellKind::Boolean:
        return cell->number != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case CellKind::Error:
        return russianErrorText(cell->text);
    default:
        return cell->text;
    }
}

void XlsxSheet::checkWritable(int row, int column, const CellEntry* cell) const {
    if (cell && cell->formula)
        throw messages::formulaCell(book_.path(), row, column);
    const QString area = data_->mergedAreaCovering(row, column);
    if (!area.isEmpty())
        throw messages::mergedSheetCell(book_.path(), book_.sheetName(position_), row, column, area);
}

void XlsxSheet::setValue(int row, int column, const QString& text) {
    checkCell(row, column);
    const CellEntry* cell = data_->cell(row, column);
    checkWritable(row, column, cell);
    const QString oldText = cell ? displayText(*cell) : QString();
    const std::optional<double> number =
        cell && book_.styles().format(cell->style).isText() ? std::nullopt : typedNumber(text);
    if (number)
        data_->setNumber(row, column, *number);
    else
        data_->setText(row, column, text);
    afterWrite(row, column, oldText);
}

void XlsxSheet::setNumber(int row, int column, double number) {
    checkCell(row, column);
    const CellEntry* cell = data_->cell(row, column);
    checkWritable(row, column, cell);
    const QString oldText = cell ? displayText(*cell) : QString();
    data_->setNumber(row, column, number);
    afterWrite(row, column, oldText);
}

void XlsxSheet::setProbe(int row, int column, double number) {
    checkCell(row, column);
    if (!data_->mergedAreaCovering(row, column).isEmpty())
        return;
    setNumber(row, column, number);
}

void XlsxSheet::afterWrite(int row, int column, const QString& oldText) {
    changed_ = true;
    codeIndexes_.erase(column);
    const auto found = indexes_.find(column);
    if (found != indexes_.end()) {
        ColumnIndex& index = found->second;
        auto old = index.find(oldText);
        if (old != index.end()) {
            auto& rows = old.value();
            rows.erase(std::remove(rows.begin(), rows.end(), row), rows.end());
            if (rows.empty())
                index.erase(old);
        }
        const CellEntry* cell = data_->cell(row, column);
        const QString now = cell ? displayText(*cell) : QString();
        if (!now.isEmpty()) {
            auto& rows = index[now];
            rows.insert(std::lower_bound(rows.begin(), rows.end(), row), row);
        }
    }
    book_.noteChange(position_, row, column);
}

XlsxSheet::ColumnIndex& XlsxSheet::columnIndex(int column) {
    auto found = indexes_.find(column);
    if (found != indexes_.end())
        return found->second;
    ColumnIndex& index = indexes_[column];
    data_->forEachInColumn(column, [&](int row, const CellEntry& cell) {
        const QString shown = displayText(cell);
        if (!shown.isEmpty())
            index[shown].push_back(row); // rows come in ascending order
    });
    return index;
}

XlsxSheet::ColumnIndex& XlsxSheet::codeIndex(int column) {
    auto found = codeIndexes_.find(column);
    if (found != codeIndexes_.end())
        return found->second;
    ColumnIndex& index = codeIndexes_[column];
    data_->forEachInColumn(column, [&](int row, const CellEntry& cell) {
        const QString code = codeText(cell);
        if (!code.isEmpty())
            index[code].push_back(row);
    });
    return index;
}

std::optional<FoundCell> XlsxSheet::findInColumn(int column, const QString& what) {
    checkCell(1, column);
    if (what.isEmpty())
        return std::nullopt;
    return findIn(columnIndex(column), column, what);
}

std::optional<FoundCell> XlsxSheet::findCodeInColumn(int column, const QString& what) {
    checkCell(1, column);
    if (what.isEmpty())
        return std::nullopt;
    return findIn(codeIndex(column), column, what);
}

std::optional<FoundCell> XlsxSheet::findIn(const ColumnIndex& index, int column, const QString& what) const {
    const auto found = index.constFind(what);
    if (found == index.constEnd() || found->empty())
        return std::nullopt;
    // Excel starts after the range's first cell and comes back to it last.
    const std::vector<int>& rows = *found;
    const int row = rows.front() == 1 && rows.size() > 1 ? rows[1] : rows.front();
    return FoundCell{row, column};
}

} // namespace tavrel::office::embedded
