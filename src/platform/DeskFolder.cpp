#include "platform/DeskFolder.h"
#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel::platform {

namespace {

const QString kDeskOption = QStringLiteral("--desk");

bool isHelp(const QString& a) {
    return a == QStringLiteral("--help") || a == QStringLiteral("-h");
}
bool isVersion(const QString& a) {
    return a == QStringLiteral("--version");
}
QString helpText() {
    return QStringLiteral("Использование: tavrel [--desk ПАПКА] [--check-desk]\n"
                          "\n"
                          "  --desk ПАПКА   папка рабочего места: настройки tavrel.ini, таблица table.db,\n"
                          "                 журнал печати, kiz.bmp и шаблоны этикеток\n"
                          "  --check-desk   подготовить папку рабочего места, вывести её и выйти\n"
                          "  --help         эта справка\n"
                          "  --version      версия программы\n"
                          "\n"
                          "Без --desk программа хранит файлы рядом с собой, если в эту папку можно писать\n"
                          "и программа не установлена в систему; иначе в $XDG_DATA_HOME/tavrel\n"
                          "(обычно ~/.local/share/tavrel).\n");
}

QString systemReason(int error) {
    return systemErrorText(error);
}

QString withSeparator(const QString& folder) {
    return QDir::toNativeSeparators(QDir::cleanPath(folder) + QLatin1Char('/'));
}

QString absoluteClean(const QString& folder) {
    return QDir::cleanPath(QDir(folder).absolutePath());
}

AppError unusableFolder(const QString& folder, const QString& reason) {
    return AppError(QStringLiteral("Папка рабочего места %1 недоступна: %2")
                        .arg(QDir::toNativeSeparators(folder), reason));
}

// Creates the folder and any missing parents; on failure tells why.
bool makeFolder(const QString& folder, QString* reason) {
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    if (info.exists() || info.isSymLink()) {
        *reason = QStringLiteral("%1 — не папка").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    const QString parent = info.path();
    if (parent != folder && !makeFolder(parent, reason))
        return false;
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0 && errno != EEXIST) {
        *reason = systemReason(errno);
        return false;
    }
    return true;
}

// Copies one default file into the desk folder through a temporary file beside the target, so
// a cut-off copy never takes the file's name. Returns false when the target already exists.
bool copyIfMissing(const QString& source, const QString& target) {
    const QByteArray targetName = QFile::encodeName(target);
    struct stat st;
    if (::lstat(targetName.constData(), &st) == 0)
        return false;

    const QString name = QFileInfo(target).fileName();
    const auto fail = [&](const QString& reason) {
        return AppError(
            QStringLiteral("Не удалось скопировать файл %1 в папку рабочего места: %2").arg(name, reason));
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw fail(in.errorString());
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        throw fail(in.errorString());

    try {
        return writeNewFileAtomically(target, bytes); // false: another start of the program was quicker
    } catch (const FileWriteError& e) {
        throw fail(e.reason());
    }
}

QString chooseFolder(const DeskInputs& in, bool* isExecutableDir) {
    const QString exeDir = absoluteClean(in.executableDir);
    *isExecutableDir = false;
    if (!in.deskOption.isEmpty()) {
        const QString desk = absoluteClean(in.deskOption);
        *isExecutableDir = desk == exeDir;
        return desk;
    }
    const bool installed = !in.installedDataDir.isEmpty() && QFileInfo(in.installedDataDir).isDir();
    if (!installed && in.writable(exeDir)) {
        *isExecutableDir = true;
        return exeDir;
    }
    // freedesktop.org base directories: a relative XDG_DATA_HOME is invalid and ignored.
    if (!in.xdgDataHome.isEmpty() && QDir::isAbsolutePath(in.xdgDataHome))
        return QDir::cleanPath(in.xdgDataHome + QStringLiteral("/tavrel"));
    if (in.home.isEmpty() || !QDir::isAbsolutePath(in.home))
        throw AppError(QStringLiteral("Не найдена домашняя папка пользователя: укажите папку рабочего места "
                                      "параметром --desk"));
    return QDir::cleanPath(in.home + QStringLiteral("/.local/share/tavrel"));
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    CommandLine result;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == kDeskOption) {
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty())
                throw AppError(QStringLiteral("После параметра --desk нужна папка рабочего места"));
            result.desk = arguments[++i];
        } else if (a.startsWith(kDeskOption + QLatin1Char('='))) {
            result.desk = a.mid(kDeskOption.size() + 1);
            if (result.desk.isEmpty())
                throw AppError(QStringLiteral("После параметра --desk нужна папка рабочего места"));
        } else if (a == QStringLiteral("--check-desk")) {
            result.checkDesk = true;
        } else if (isHelp(a) || isVersion(a)) {
            continue;
        } else {
            throw AppError(QStringLiteral("Неизвестный параметр командной строки: %1").arg(a));
        }
    }
    return result;
}

std::optional<QString> immediateAnswer(const QStringList& arguments, const QString& version) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == kDeskOption) {
            ++i; // a folder may be called anything
        } else if (isHelp(arguments[i])) {
            return helpText();
        } else if (isVersion(arguments[i])) {
            return QStringLiteral("tavrel %1\n").arg(version);
        }
    }
    return std::nullopt;
}

bool isWritableFolder(const QString& folder) {
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

DeskFolder prepareDeskFolder(const DeskInputs& inputs) {
    DeskInputs in = inputs;
    if (!in.writable)
        in.writable = isWritableFolder;

    DeskFolder desk;
    const QString folder = chooseFolder(in, &desk.isExecutableDir);
    desk.path = withSeparator(folder);

    QString reason;
    if (!makeFolder(folder, &reason))
        throw unusableFolder(folder, reason);
    if (!in.writable(folder))
        throw unusableFolder(folder, QStringLiteral("нет права записи"));

    if (in.installedDataDir.isEmpty())
        return desk;
    const QDir data(in.installedDataDir);
    if (!data.exists() || absoluteClean(data.path()) == folder)
        return desk;
    for (const QFileInfo& f : data.entryInfoList(QDir::Files, QDir::Name)) {
        if (copyIfMissing(f.filePath(), folder + QLatin1Char('/') + f.fileName()))
            desk.copiedFiles.append(f.fileName());
    }
    return desk;
}

QString deskFolderLogLine(const DeskFolder& desk) {
    return QStringLiteral("Папка рабочего места: %1").arg(desk.path);
}

QString copiedFilesLogLine(const DeskFolder& desk) {
    if (desk.copiedFiles.isEmpty())
        return QString();
    return QStringLiteral("В папку рабочего места скопированы: %1")
        .arg(desk.copiedFiles.join(QStringLiteral(", ")));
}

} // namespace tavrel::platform
