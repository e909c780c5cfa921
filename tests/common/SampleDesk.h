#pragma once
#include <QString>
#include <QStringList>
#include <vector>

// Documents written by Python's openpyxl and python-docx (Debian's python3-openpyxl and
// python3-docx), writers independent of the program's reader: the sample desk of
// samples/make_sample_desk.py and the import's test files of tests/import/fixtures.
namespace sampledesk {

// The interpreter that has both packages; empty when none has.
QString python();
// Runs a Python script file; a failure fails the test and returns false.
bool runScript(const QString& script, const QStringList& args);

// Writes a desk into `dir` (options as the generator takes them, e.g. {"--workbooks", "2"}).
bool make(const QString& dir, const QStringList& options = {});

// What an import of a desk must give: expected.json of the generator.
struct Expected {
    QString kizFolder, report, stickers, invoice; // names inside the desk's folder
    QStringList files;                            // KIZ workbooks in list order
    std::vector<QStringList> rows;                // data rows, column 0 the workbook's name
};
Expected expected(const QString& dir);

// The import's test files, written once per test program; the folder that holds them.
QString importFixtures();

} // namespace sampledesk
