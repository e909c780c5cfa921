#pragma once
#include "FakeDialogs.h"
#include "platform/Foreground.h"
#include "platform/Sound.h"
#include <QStringList>
#include <vector>

// The sound service and the foreground call, recorded. Each remembers how many boxes the
// dialogs had shown at that moment, so a test can tell whether it came before a message.
class RecordingSound : public tavrel::platform::Sound {
  public:
    explicit RecordingSound(const FakeDialogs* dialogs = nullptr) : dialogs_(dialogs) {}
    void play(const QString& name) override {
        played << name;
        boxesBefore.push_back(dialogs_ ? int(dialogs_->shown.size()) : 0);
    }
    QStringList played;
    std::vector<int> boxesBefore;

  private:
    const FakeDialogs* dialogs_;
};

class RecordingForeground : public tavrel::platform::Foreground {
  public:
    void bringToFront() override { ++raised; }
    int raised = 0;
};
