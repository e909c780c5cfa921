#include "SampleDesk.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace sampledesk {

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

bool runScript(const QString& script, const QStringList& args) {
    QProcess p;
    p.start(python(), QStringList{script} + args);
    const bool ok = p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        ADD_FAILURE() << script.toStdString() << " failed: " << p.readAllStandardError().toStdString();
    return ok;
}

bool make(const QString& dir, const QStringList& options) {
    return runScript(QStringLiteral(TAVREL_SOURCE_DIR "/samples/make_sample_desk.py"),
                     QStringList{dir} + options);
}

Expected expected(const QString& dir) {
    QFile f(dir + QStringLiteral("/expected.json"));
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no expected.json in " << dir.toStdString();
        return {};
    }
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    Expected e;
    e.kizFolder = o.value(QStringLiteral("kiz_folder")).toString();
    e.report = o.value(QStringLiteral("report")).toString();
    e.stickers = o.value(QStringLiteral("stickers")).toString();
    e.invoice = o.value(QStringLiteral("invoice")).toString();
    for (const QJsonValue& v : o.value(QStringLiteral("files")).toArray())
        e.files << v.toString();
    for (const QJsonValue& row : o.value(QStringLiteral("rows")).toArray()) {
        QStringList cells;
        for (const QJsonValue& c : row.toArray())
            cells << c.toString();
        e.rows.push_back(cells);
    }
    return e;
}

QString importFixtures() {
    static QTemporaryDir dir;
    static const bool made = runScript(
        QStringLiteral(TAVREL_SOURCE_DIR "/tests/import/fixtures/make_import_fixtures.py"), {dir.path()});
    (void)made;
    return dir.path();
}

} // namespace sampledesk
