#pragma once
#include "office/embedded/WindowFactory.h"
#include <QString>

namespace tavrel::office::embedded::ui {

// The questions and boxes the instance windows need; the program answers them through its
// dialogs, the tests by script.
class WindowPrompts : public SaveQuestion {
  public:
    // The file to save a workbook as; empty when the operator cancels.
    virtual QString chooseSaveAsPath(const QString& currentPath) = 0;
    virtual void showError(const QString& text) = 0;
};

} // namespace tavrel::office::embedded::ui
