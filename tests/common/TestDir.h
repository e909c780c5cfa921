#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A scratch program directory for one test, with helpers to read and write whole files.
struct TestDir {
    QTemporaryDir dir;
    QString path(const QString& name = QString()) const {
        return QDir::toNativeSeparators(dir.path() + QLatin1Char('/') + name);
    }
    // The program directory as the window takes it: with a trailing separator.
    QString myDir() const { return path(); }
    static QByteArray read(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool write(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
};
