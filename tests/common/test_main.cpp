#include "platform/Fonts.h"
#include <QApplication>
#include <csignal>
#include <gtest/gtest.h>

using namespace tavrel::platform;

// Every test program runs inside one QApplication, headless unless a display is given.
int main(int argc, char** argv) {
    // As in the program: a file-size limit fails the write instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerProgramFonts();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
