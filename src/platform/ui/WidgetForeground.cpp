#include "platform/ui/WidgetForeground.h"

namespace tavrel::platform {

void WidgetForeground::bringToFront() {
    if (!window_)
        return;
    if (window_->isMinimized())
        window_->showNormal();
    else
        window_->show();
    window_->raise();
    window_->activateWindow();
}

} // namespace tavrel::platform
