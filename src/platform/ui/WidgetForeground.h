#pragma once
#include "platform/Foreground.h"
#include <QPointer>
#include <QWidget>

namespace tavrel::platform {

// Brings a top-level window back in front: shown (restored when minimised), raised and
// activated. The window manager may still decline to move the keyboard focus.
class WidgetForeground : public Foreground {
  public:
    explicit WidgetForeground(QWidget* window) : window_(window) {}
    void bringToFront() override;

  private:
    QPointer<QWidget> window_;
};

} // namespace tavrel::platform
