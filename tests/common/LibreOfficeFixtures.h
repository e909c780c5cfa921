#pragma once
#include <QString>
#include <QStringList>

// Workbooks written by LibreOffice (headless, Russian regional settings), an office suite
// independent of our writer: tests/fixtures/libreoffice/*.csv and *.html converted to .xlsx.
// They are made once per build folder (one soffice run per kind of source, under a lock, so test
// programs running side by side share them) and remade when a source changes. LibreOffice is
// installed by scripts/setup.sh; without it the calls throw, failing the test, not skipping it.
namespace lofixtures {

// The .xlsx LibreOffice made from the source of this base name ("dates" → dates.xlsx).
QString file(const QString& baseName);
// The first sheet of a workbook as LibreOffice shows it after opening it, saved as CSV: one line a
// row, cells separated by ';', texts as shown.
QStringList shownRows(const QString& xlsxPath);

} // namespace lofixtures
