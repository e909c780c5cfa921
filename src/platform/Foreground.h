#pragma once

namespace tavrel::platform {

// Shows the program's main window and makes it the foreground window, in front of a document
// window that has just opened over it.
class Foreground {
  public:
    virtual ~Foreground() = default;
    virtual void bringToFront() = 0;
};

} // namespace tavrel::platform
