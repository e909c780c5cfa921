#pragma once
#include "platform/Dialogs.h"
#include <cstdio>

namespace tavrel::platform {

// Dialogs for a run that shows no window (the desk check): every box goes to standard error as a
// line, every question is answered No, every file dialog is cancelled. Nothing waits for anyone.
class ConsoleDialogs : public Dialogs {
  public:
    explicit ConsoleDialogs(std::FILE* out = stderr) : out_(out) {}

    // How many error boxes the run would have shown.
    int errors() const { return errors_; }

    void message(const QString& text) override { say(text); }
    void error(const QString& text) override {
        ++errors_;
        say(text);
    }
    void warning(const QString& text) override { say(text); }
    bool question(const QString& text, const QString&) override {
        say(text);
        return false;
    }
    bool questionDefaultNo(const QString& text) override {
        say(text);
        return false;
    }
    void notify(const QString& text) override { say(text); }
    QString openFile(const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&) override { return {}; }
    QString chooseDirectory(const QString&) override { return {}; }
    SaveChoice askSaveChanges(const QString& text) override {
        say(text);
        return SaveChoice::Cancel;
    }
    std::optional<QColor> chooseColor(const QColor&, const QString&) override { return std::nullopt; }

  private:
    void say(const QString& text) {
        std::fprintf(out_, "tavrel: %s\n", text.toLocal8Bit().constData());
        std::fflush(out_);
    }
    std::FILE* out_;
    int errors_ = 0;
};

} // namespace tavrel::platform
