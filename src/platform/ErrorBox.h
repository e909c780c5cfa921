#pragma once
#include "platform/Dialogs.h"
#include <QString>
#include <functional>

namespace tavrel::platform {

// The standard error box's text: the message and a full stop, unless its last character's
// code is at most that of the full stop (46), as with ".", ")" or a blank.
QString errorBoxText(const QString& message);

// Runs one handler or timer step. An error ends the step, is shown in the standard error box
// and the program goes on; nothing crosses the event loop. Returns false when the step failed.
bool runGuarded(Dialogs& dialogs, const std::function<void()>& step);

} // namespace tavrel::platform
