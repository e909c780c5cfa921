#pragma once
#include "platform/Dialogs.h"
#include <functional>
#include <utility>

namespace tavrel::platform {

// Dialogs that run a step before every box or file dialog they show: the window shows the log
// lines still waiting, so the operator reads a scan's line before the scan's message.
class DialogsAfter : public Dialogs {
  public:
    DialogsAfter(Dialogs& dialogs, std::function<void()> before)
        : dialogs_(dialogs), before_(std::move(before)) {}

    void message(const QString& text) override {
        before_();
        dialogs_.message(text);
    }
    void error(const QString& text) override {
        before_();
        dialogs_.error(text);
    }
    void warning(const QString& text) override {
        before_();
        dialogs_.warning(text);
    }
    bool question(const QString& text, const QString& caption) override {
        before_();
        return dialogs_.question(text, caption);
    }
    bool questionDefaultNo(const QString& text) override {
        before_();
        return dialogs_.questionDefaultNo(text);
    }
    void notify(const QString& text) override {
        before_();
        dialogs_.notify(text);
    }
    QString openFile(const QString& filter, const QString& startDir) override {
        before_();
        return dialogs_.openFile(filter, startDir);
    }
    QString saveFile(const QString& filter, const QString& startDir) override {
        before_();
        return dialogs_.saveFile(filter, startDir);
    }
    QString chooseDirectory(const QString& startDir) override {
        before_();
        return dialogs_.chooseDirectory(startDir);
    }
    SaveChoice askSaveChanges(const QString& text) override {
        before_();
        return dialogs_.askSaveChanges(text);
    }
    std::optional<QColor> chooseColor(const QColor& initial, const QString& title) override {
        before_();
        return dialogs_.chooseColor(initial, title);
    }

  private:
    Dialogs& dialogs_;
    std::function<void()> before_;
};

} // namespace tavrel::platform
