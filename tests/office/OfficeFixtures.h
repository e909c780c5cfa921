#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

// The test files of the office layer, written once per test run by fixtures/make_fixtures.py
// with openpyxl and python-docx (Debian's python3-openpyxl and python3-docx).
namespace officefixtures {

// The folder holding the generated files; the first call generates them.
QString dir();
QString file(const QString& name);
// A copy in a fresh scratch folder that the test may change.
QString scratchCopy(const QString& name);
// expected.json's entry for a fixture.
QJsonValue expected(const QString& key);
// Runs a python snippet with the interpreter that has openpyxl; returns its standard output.
QByteArray runPython(const QString& script, const QStringList& args = {});
// Every cell of every sheet as openpyxl reads it back: {"sheet": {"A1": value}}.
QJsonObject readBackWithOpenpyxl(const QString& path);
// The inflated content of every entry of a zip archive, by name.
QMap<QString, QByteArray> zipEntries(const QString& path);

} // namespace officefixtures
