#include "LibreOfficeFixtures.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace lofixtures {
namespace {

const QString kSources = QStringLiteral(TAVREL_SOURCE_DIR "/tests/fixtures/libreoffice");
const QString kOut = QStringLiteral(TAVREL_BINARY_DIR "/libreoffice-fixtures");

// A private profile that says ru-RU, so that CSV dates and decimal commas read as in Russia.
QString profile() {
    const QString dir = kOut + QStringLiteral("/profile");
    const QString xcu = dir + QStringLiteral("/user/registrymodifications.xcu");
    if (!QFileInfo::exists(xcu)) {
        QDir().mkpath(dir + QStringLiteral("/user"));
        QFile f(xcu);
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the LibreOffice profile");
        f.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse"><value>ru-RU</value></prop></item>
<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooLocale" oor:op="fuse"><value>ru-RU</value></prop></item>
</oor:items>
)");
    }
    return QUrl::fromLocalFile(dir).toString();
}

// One soffice run converting every file given.
void soffice(const QStringList& arguments, const QString& outDir) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (program.isEmpty())
        throw std::runtime_error("soffice not found: scripts/setup.sh installs libreoffice-calc-nogui");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, QStringList{QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                 QStringLiteral("-env:UserInstallation=") + profile()} +
                         arguments + QStringList{QStringLiteral("--outdir"), outDir});
    if (!p.waitForFinished(180'000) || p.exitCode() != 0)
        throw std::runtime_error("soffice failed: " + p.readAll().toStdString());
}

// Every source of one kind converted in one run when any output is missing or older than it.
void convertAll(const QString& pattern, const QString& inFilter) {
    const QFileInfoList sources = QDir(kSources).entryInfoList({pattern}, QDir::Files, QDir::Name);
    QStringList stale;
    for (const QFileInfo& s : sources) {
        const QFileInfo out(kOut + u'/' + s.completeBaseName() + QStringLiteral(".xlsx"));
        if (!out.exists() || out.lastModified() < s.lastModified())
            stale << s.absoluteFilePath();
    }
    if (stale.isEmpty())
        return;
    QStringList args{QStringLiteral("--infilter=") + inFilter, QStringLiteral("--convert-to"),
                     QStringLiteral("xlsx:Calc Office Open XML")};
    soffice(args + stale, kOut);
}

// The folder and its profile are used by one soffice at a time, across test programs.
struct Lock {
    int fd = -1;
    Lock() {
        QDir().mkpath(kOut);
        fd = ::open(QFile::encodeName(kOut + QStringLiteral("/.lock")).constData(),
                    O_CREAT | O_RDWR | O_CLOEXEC, 0644);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            throw std::runtime_error("cannot lock the LibreOffice fixture folder");
    }
    ~Lock() { ::close(fd); }
};

} // namespace

QString file(const QString& baseName) {
    {
        Lock lock;
        // ';' separated, '"' quoted, UTF-8, from line 1, Russian (1049) for dates and numbers
        // (formulas are evaluated by default).
        convertAll(QStringLiteral("*.csv"),
                   QStringLiteral("CSV:59,34,76,1,,1049,false,false,false,false,false,-1"));
        convertAll(QStringLiteral("*.html"), QStringLiteral("HTML (StarCalc)"));
    }
    const QString path = kOut + u'/' + baseName + QStringLiteral(".xlsx");
    if (!QFileInfo::exists(path))
        throw std::runtime_error("LibreOffice made no " + path.toStdString());
    return path;
}

QStringList shownRows(const QString& xlsxPath) {
    QTemporaryDir out;
    Lock lock;
    soffice({QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):59,34,76,1"),
             xlsxPath},
            out.path());
    QFile csv(out.filePath(QFileInfo(xlsxPath).completeBaseName() + QStringLiteral(".csv")));
    if (!csv.open(QIODevice::ReadOnly))
        throw std::runtime_error("LibreOffice wrote no CSV for " + xlsxPath.toStdString());
    QString text = QString::fromUtf8(csv.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace lofixtures
