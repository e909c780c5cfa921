#pragma once
#include "platform/Dialogs.h"
#include <QStringList>
#include <deque>

// Dialogs answered by the test: every box shown is recorded; questions and file dialogs take
// their answers from queues (an empty queue answers No / cancel).
class FakeDialogs : public tavrel::platform::Dialogs {
  public:
    struct Shown {
        // "message", "error", "warning", "question", "openFile", "saveFile", "directory",
        // "saveChanges", "color", "questionDefaultNo", "notify"
        QString kind;
        QString text;
        QString caption;
    };

    void message(const QString& text) override { shown.push_back({QStringLiteral("message"), text, {}}); }
    void error(const QString& text) override { shown.push_back({QStringLiteral("error"), text, {}}); }
    void warning(const QString& text) override { shown.push_back({QStringLiteral("warning"), text, {}}); }
    bool question(const QString& text, const QString& caption) override {
        shown.push_back({QStringLiteral("question"), text, caption});
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    bool questionDefaultNo(const QString& text) override {
        shown.push_back({QStringLiteral("questionDefaultNo"), text, {}});
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void notify(const QString& text) override { shown.push_back({QStringLiteral("notify"), text, {}}); }
    QString openFile(const QString& filter, const QString& startDir) override {
        shown.push_back({QStringLiteral("openFile"), filter, startDir});
        return nextPath();
    }
    QString saveFile(const QString& filter, const QString& startDir) override {
        shown.push_back({QStringLiteral("saveFile"), filter, startDir});
        return nextPath();
    }
    QString chooseDirectory(const QString& startDir) override {
        shown.push_back({QStringLiteral("directory"), {}, startDir});
        return nextPath();
    }

    SaveChoice askSaveChanges(const QString& text) override {
        shown.push_back({QStringLiteral("saveChanges"), text, {}});
        if (saveChoices.empty())
            return SaveChoice::Cancel;
        const SaveChoice c = saveChoices.front();
        saveChoices.pop_front();
        return c;
    }
    std::optional<QColor> chooseColor(const QColor&, const QString& title) override {
        shown.push_back({QStringLiteral("color"), title, {}});
        return color;
    }

    QStringList texts(const QString& kind) const {
        QStringList out;
        for (const Shown& s : shown)
            if (s.kind == kind)
                out << s.text;
        return out;
    }
    void clear() { shown.clear(); }

    std::vector<Shown> shown;
    std::deque<bool> answers;
    std::deque<QString> paths;
    std::deque<SaveChoice> saveChoices; // an empty queue answers Cancel
    std::optional<QColor> color;        // the colour chosen; none: cancelled

  private:
    QString nextPath() {
        if (paths.empty())
            return {};
        QString p = paths.front();
        paths.pop_front();
        return p;
    }
};
