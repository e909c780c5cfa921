#include "log/OperationLog.h"
#include "platform/AppError.h"
#include "platform/Codepage.h"
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSaveFile>

OperationLog::OperationLog(QPlainTextEdit* box, QLineEdit* statusLine, Clock clock)
    : box_(box), status_(statusLine), clock_(clock ? std::move(clock) : Clock(&QDateTime::currentDateTime)) {}

QString OperationLog::line(const QString& message, const QDateTime& when) {
    return message + u' ' + when.toString(QStringLiteral("dd.MM.yy hh:mm:ss"));
}

void OperationLog::write(const QString& message) {
    const QString text = line(message, clock_());
    if (box_)
        box_->appendPlainText(text);
    if (status_)
        status_->setText(text);
}

QByteArray OperationLog::fileBytes(const QString& boxText) {
    if (boxText.isEmpty())
        return {};
    QString text = boxText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QByteArray out;
    for (const QString& l : text.split(u'\n'))
        out += ansi::encode(l) + "\r\n";
    return out;
}

void OperationLog::saveTo(const QString& path) const {
    const QByteArray bytes = fileBytes(box_ ? box_->toPlainText() : QString());
    QSaveFile f(path);
    const auto fail = [&](const QString& reason) {
        throw AppError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
    };
    if (!f.open(QIODevice::WriteOnly))
        fail(f.errorString());
    if (f.write(bytes) != bytes.size())
        fail(f.errorString());
    if (!f.commit())
        fail(f.errorString());
}
