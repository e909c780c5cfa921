#pragma once
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <functional>

class QPlainTextEdit;
class QLineEdit;

// The operator's record of events: each line goes to the log box and the status line.
class OperationLog {
  public:
    using Clock = std::function<QDateTime()>;

    OperationLog(QPlainTextEdit* box, QLineEdit* statusLine, Clock clock = {});

    // Appends "message stamp" to the log box and shows it in the status line.
    void write(const QString& message);

    // Writes the whole text of the log box, edits included, in the ANSI code page with CR LF
    // after every line. Throws AppError "Cannot create file "<path>". <reason>".
    void saveTo(const QString& path) const;

    static QString line(const QString& message, const QDateTime& when);
    // Bytes of a saved log for the box's text.
    static QByteArray fileBytes(const QString& boxText);

  private:
    QPointer<QPlainTextEdit> box_;
    QPointer<QLineEdit> status_;
    Clock clock_;
};
