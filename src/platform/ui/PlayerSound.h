#pragma once
#include "platform/Sound.h"
#include <QStringList>
#include <vector>

namespace tavrel::platform {

// Plays a sound file through a command-line player of the desktop (PulseAudio's paplay,
// PipeWire's pw-play, ALSA's aplay), started detached so the program never waits for it and
// never learns whether a sound device exists. The file is looked for in the given folders in
// turn, the program directory first; without the file or a player the system's bell rings.
class PlayerSound : public Sound {
  public:
    struct Player {
        QString program;       // a name looked up on PATH, or an absolute path
        QStringList arguments; // before the file's path
    };

    explicit PlayerSound(QStringList folders, std::vector<Player> players = defaultPlayers());
    void play(const QString& name) override;

    // The file a bare name stands for: the first folder that holds it; empty when none does.
    QString locate(const QString& name) const;
    static std::vector<Player> defaultPlayers();

  private:
    QStringList folders_;
    std::vector<Player> players_;
};

} // namespace tavrel::platform
