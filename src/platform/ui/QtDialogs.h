#pragma once
#include "platform/Dialogs.h"
#include <QPointer>
#include <QWidget>

namespace tavrel::platform {

// The real dialogs: Qt's message boxes and file dialogs over the given window.
class QtDialogs : public Dialogs {
  public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    void message(const QString& text) override;
    void error(const QString& text) override;
    void warning(const QString& text) override;
    bool question(const QString& text, const QString& caption) override;
    bool questionDefaultNo(const QString& text) override;
    void notify(const QString& text) override;
    QString openFile(const QString& filter, const QString& startDir) override;
    QString saveFile(const QString& filter, const QString& startDir) override;
    QString chooseDirectory(const QString& startDir) override;
    SaveChoice askSaveChanges(const QString& text) override;
    std::optional<QColor> chooseColor(const QColor& initial, const QString& title) override;

  private:
    QPointer<QWidget> parent_;
};

} // namespace tavrel::platform
