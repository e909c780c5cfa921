#pragma once
#include <QString>
#include <exception>

namespace tavrel::platform {

// A failing operation throws this with the text the operator sees; the handler guard shows it
// in the standard error box.
class AppError : public std::exception {
  public:
    explicit AppError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

  private:
    QString message_;
    QByteArray utf8_;
};

} // namespace tavrel::platform
