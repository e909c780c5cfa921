#pragma once
#include "office/OfficeError.h"
#include <QString>

// The texts of the errors the embedded backend raises; every one names the file concerned.
namespace tavrel::office::embedded::messages {

QString fileName(const QString& path);
Error fileMissing(const QString& path);
Error fileUnreadable(const QString& path, const QString& reason);
Error fileTooLarge(const QString& path);
Error notZip(const QString& path, const QString& kind);
Error encrypted(const QString& path);
Error partMissing(const QString& path, const QString& kind, const QString& part);
Error partTooLarge(const QString& path, const QString& part, long long limitBytes);
Error partInflatesTooMuch(const QString& path, const QString& part, long long ratio);
Error tooManyCells(const QString& path, const QString& sheet, long long limit);
Error partUnreadable(const QString& path, const QString& part, const QString& reason);
Error badXml(const QString& path, const QString& part, const QString& reason, long long offset);
Error notWorkbook(const QString& path);
Error notDocument(const QString& path);
Error noSuchSheet(const QString& path, int position, int count);
Error notWorksheet(const QString& path, int position);
Error cellOutside(const QString& path, int row, int column);
Error formulaCell(const QString& path, int row, int column);
Error mergedSheetCell(const QString& path, const QString& sheet, int row, int column, const QString& area);
// The log line for a formula cell read without a saved result: not an error, the text is empty.
QString uncalculatedFormula(const QString& path, const QString& sheet, int row, int column);
Error noSuchTable(const QString& path, int table, int count);
Error noSuchCell(const QString& path, int table, int row, int column);
Error mergedCell(const QString& path, int table, int row, int column);
Error saveFailed(const QString& path, const QString& reason);
Error noWorkbook(const QString& application);
Error closedFile(const QString& path, const QString& application);
// The operator closed the workbook's window.
Error closedInWindow(const QString& path);
Error noClipboard();

} // namespace tavrel::office::embedded::messages
