#pragma once
#include "office/embedded/Limits.h"
#include <QString>
#include <functional>

namespace tavrel::office::embedded {

class Clipboard;
class SaveQuestion;
class WindowFactory;

// What the embedded instances are given: all optional, all outliving the instances.
struct EmbeddedServices {
    WindowFactory* windows = nullptr; // null: visible instances show no window
    SaveQuestion* question = nullptr; // null: Quit drops unsaved changes without asking
    Clipboard* clipboard = nullptr;   // null: the system clipboard
    Limits limits;
    // Lines for the operation log (a formula read without its saved result); empty: none.
    std::function<void(const QString& line)> notice;
};

} // namespace tavrel::office::embedded
