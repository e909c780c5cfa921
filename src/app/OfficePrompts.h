#pragma once
#include "office/embedded/ui/WindowPrompts.h"
#include "platform/Dialogs.h"
#include "platform/ErrorBox.h"
#include <QFileInfo>

// The questions and boxes of the Office documents' windows, asked through the program's dialogs.
class OfficePrompts : public tavrel::office::embedded::ui::WindowPrompts {
  public:
    explicit OfficePrompts(tavrel::platform::Dialogs& dialogs) : dialogs_(dialogs) {}

    // "Сохранить изменения в <file>?" with Да, Нет and Отмена.
    tavrel::office::embedded::SaveAnswer askSave(const QString& workbookPath) override {
        using tavrel::office::embedded::SaveAnswer;
        using Choice = tavrel::platform::Dialogs::SaveChoice;
        switch (dialogs_.askSaveChanges(tavrel::office::embedded::saveQuestionText(workbookPath))) {
        case Choice::Save:
            return SaveAnswer::Save;
        case Choice::Discard:
            return SaveAnswer::Discard;
        case Choice::Cancel:
            break;
        }
        return SaveAnswer::Cancel;
    }
    QString chooseSaveAsPath(const QString& currentPath) override {
        return dialogs_.saveFile(QStringLiteral("Excel (*.xlsx);;Все (*)"),
                                 QFileInfo(currentPath).absolutePath());
    }
    void showError(const QString& text) override { dialogs_.error(tavrel::platform::errorBoxText(text)); }

  private:
    tavrel::platform::Dialogs& dialogs_;
};
