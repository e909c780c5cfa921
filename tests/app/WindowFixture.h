#pragma once
#include "FakeDialogs.h"
#include "TestDir.h"
#include "app/Unit_main.h"
#include <memory>

// A main window over a scratch program directory with scripted dialogs.
struct WindowFixture {
    TestDir dir;
    FakeDialogs dialogs;
    std::unique_ptr<Tmainform> window;

    QString ini() const { return dir.path("tavrel.ini"); }
    Tmainform& start() {
        Tmainform::Setup setup;
        setup.myDir = dir.myDir();
        setup.settingsFile = ini();
        setup.dialogs = &dialogs;
        window = std::make_unique<Tmainform>(setup);
        return *window;
    }
};
