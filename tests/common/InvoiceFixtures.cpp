#include "InvoiceFixtures.h"
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace invoicefixtures {
namespace {

const QString kScript = QStringLiteral(TAVREL_SOURCE_DIR "/tests/fixtures/make_invoices.py");

// Debian's interpreter first: a python of one's own (pyenv and the like) may lack openpyxl.
QString python() {
    static const QString found = [] {
        for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
            QProcess p;
            p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
            if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                return candidate;
        }
        return QString();
    }();
    return found;
}

QByteArray runScript(const QStringList& args, bool* ok = nullptr) {
    QProcess p;
    p.start(python(), QStringList{kScript} + args);
    const bool done =
        p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!done)
        ADD_FAILURE() << "make_invoices.py " << args.join(u' ').toStdString()
                      << " failed: " << p.readAllStandardError().toStdString();
    if (ok)
        *ok = done;
    return p.readAllStandardOutput();
}

QTemporaryDir& generated() {
    static QTemporaryDir d;
    static const bool made = [] {
        bool ok = false;
        runScript({d.path()}, &ok);
        return ok;
    }();
    (void)made;
    return d;
}

} // namespace

QString invoice() {
    return generated().filePath(QStringLiteral("invoice.xlsx"));
}

QString scratchInvoice() {
    static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    dirs.push_back(std::make_unique<QTemporaryDir>());
    const QString copy = dirs.back()->filePath(QStringLiteral("invoice.xlsx"));
    QFile::copy(invoice(), copy);
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

// A workbook the script writes with `option`, in a scratch folder of its own.
QString madeBy(const QString& option, const QString& name) {
    static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    dirs.push_back(std::make_unique<QTemporaryDir>());
    const QString path = dirs.back()->filePath(name);
    runScript({option, path});
    return path;
}

QString formattedQuantities() {
    return madeBy(QStringLiteral("--formatted"), QStringLiteral("formatted.xlsx"));
}

QString formulas() {
    return madeBy(QStringLiteral("--formulas"), QStringLiteral("formulas.xlsx"));
}

QString wideTitle() {
    return madeBy(QStringLiteral("--wide-title"), QStringLiteral("wide.xlsx"));
}

bool writeRows(int rows, const QString& path) {
    bool ok = false;
    runScript({QStringLiteral("--rows"), QString::number(rows), path}, &ok);
    return ok;
}

QJsonObject dump(const QString& path) {
    return QJsonDocument::fromJson(runScript({QStringLiteral("--dump"), path})).object();
}

} // namespace invoicefixtures
