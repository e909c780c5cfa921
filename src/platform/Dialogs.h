#pragma once
#include <QColor>
#include <QString>
#include <optional>

namespace tavrel::platform {

// Every box and file dialog the program shows goes through this, so tests can answer them.
class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // Information box: application title as caption, one OK button.
    virtual void message(const QString& text) = 0;
    // Standard error box: application title, error icon, one OK button; text shown as given.
    virtual void error(const QString& text) = 0;
    // Warning box with one OK button.
    virtual void warning(const QString& text) = 0;
    // Yes/No question without icon, Yes the default button. True for Yes.
    virtual bool question(const QString& text, const QString& caption) = 0;
    // Yes/No question with the application title as caption and No the default button, for a
    // step that is hard to take back. True for Yes.
    virtual bool questionDefaultNo(const QString& text) = 0;
    // Warning box that does not hold up the window: the operator reads it while going on working
    // (the scanner keeps typing into its field).
    virtual void notify(const QString& text) = 0;
    // File dialogs return the chosen full path, or an empty text when cancelled.
    virtual QString openFile(const QString& filter, const QString& startDir) = 0;
    virtual QString saveFile(const QString& filter, const QString& startDir) = 0;
    // Directory picker that lets the operator create a new directory.
    virtual QString chooseDirectory(const QString& startDir) = 0;

    // Yes/No/Cancel question on closing a document with unsaved changes, Yes the default.
    enum class SaveChoice { Save, Discard, Cancel };
    virtual SaveChoice askSaveChanges(const QString& text) = 0;
    // Colour chooser; none when cancelled.
    virtual std::optional<QColor> chooseColor(const QColor& initial, const QString& title) = 0;
};

} // namespace tavrel::platform
