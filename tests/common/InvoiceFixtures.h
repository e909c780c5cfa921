#pragma once
#include <QJsonObject>
#include <QString>

// Invoice workbooks for the counting tests, written by tests/fixtures/make_invoices.py with
// openpyxl (Debian's python3-openpyxl); the script's header describes every row.
namespace invoicefixtures {

// invoice.xlsx, generated once per test program into a temporary folder.
QString invoice();
// A fresh copy of invoice.xlsx in a scratch folder of its own, for tests that save it.
QString scratchInvoice();
// formatted.xlsx: quantities shown through number formats ("3,00", "1 200"), in a scratch folder.
QString formattedQuantities();
// formulas.xlsx: barcodes, quantities and totals computed by formulas saved with their results,
// in a scratch folder.
QString formulas();
// wide.xlsx: a title merged across A1:Z1, over the counting's probe cell U1, in a scratch folder.
QString wideTitle();
// A plain invoice of `rows` product rows written to `path`.
bool writeRows(int rows, const QString& path);
// Every sheet as openpyxl reads it back: {"sheet": {"cells": {"A1": [value, format, bold]},
// "merged": [...], "widths": {...}, "freeze": "..."}}.
QJsonObject dump(const QString& path);

} // namespace invoicefixtures
