#pragma once
#include <QString>

namespace tavrel::platform {

// The system's sound service: plays a sound file named without a path and returns at once.
class Sound {
  public:
    virtual ~Sound() = default;
    // Starts playing and does not wait for the end. Never fails: without the file, a player or a
    // sound device the operator simply hears nothing (or the system's bell).
    virtual void play(const QString& name) = 0;
};

} // namespace tavrel::platform
