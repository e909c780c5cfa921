#pragma once
#include "platform/AppError.h"

namespace tavrel::office {
// Every failing call of the office layer throws this; the handler guard shows its text.
using Error = tavrel::platform::AppError;
} // namespace tavrel::office
