#include "OfficeFixtures.h"
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace officefixtures {
namespace {

// Debian's interpreter first: a python of one's own (pyenv and the like) lacks the packages.
QString python() {
    static const QString found = [] {
        for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
            QProcess p;
            p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import openpyxl, docx")});
            if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                return candidate;
        }
        return QString();
    }();
    return found;
}

QTemporaryDir& generated() {
    static QTemporaryDir d;
    static const bool made = [] {
        const QString script = QStringLiteral(TAVREL_SOURCE_DIR "/tests/office/fixtures/make_fixtures.py");
        QProcess p;
        p.start(python(), {script, d.path()});
        const bool ok = p.waitForFinished(120000) && p.exitCode() == 0;
        if (!ok)
            ADD_FAILURE() << "make_fixtures.py failed: " << p.readAllStandardError().toStdString();
        return ok;
    }();
    (void)made;
    return d;
}

std::vector<std::unique_ptr<QTemporaryDir>>& scratchDirs() {
    static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    return dirs;
}

} // namespace

QString dir() {
    return generated().path();
}

QString file(const QString& name) {
    return dir() + QLatin1Char('/') + name;
}

QString scratchCopy(const QString& name) {
    scratchDirs().push_back(std::make_unique<QTemporaryDir>());
    const QString copy = scratchDirs().back()->filePath(name);
    QFile::copy(file(name), copy);
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

QJsonValue expected(const QString& key) {
    static const QJsonObject all = [] {
        QFile f(file(QStringLiteral("expected.json")));
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).object();
    }();
    return all.value(key);
}

QByteArray runPython(const QString& script, const QStringList& args) {
    QProcess p;
    p.start(python(), QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        ADD_FAILURE() << "python failed: " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

QJsonObject readBackWithOpenpyxl(const QString& path) {
    const QString script = QStringLiteral(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {}
for ws in wb.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None:
                cells[c.coordinate] = c.value if isinstance(c.value, (int, float, str, bool)) else str(c.value)
    out[ws.title] = cells
sys.stdout.write(json.dumps(out, ensure_ascii=False))
)");
    return QJsonDocument::fromJson(runPython(script, {path})).object();
}

QMap<QString, QByteArray> zipEntries(const QString& path) {
    const QString script = QStringLiteral(R"(
import base64, json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    sys.stdout.write(json.dumps({n: base64.b64encode(z.read(n)).decode() for n in z.namelist()}))
)");
    QMap<QString, QByteArray> out;
    const QJsonObject o = QJsonDocument::fromJson(runPython(script, {path})).object();
    for (auto it = o.begin(); it != o.end(); ++it)
        out.insert(it.key(), QByteArray::fromBase64(it.value().toString().toLatin1()));
    return out;
}

} // namespace officefixtures
