// Every box and file dialog of the window shows the log lines still waiting first: whichever
// kind it is, the step runs before the box.
#include "FakeDialogs.h"
#include "platform/DialogsAfter.h"
#include <functional>
#include <gtest/gtest.h>

using tavrel::platform::DialogsAfter;

TEST(DialogsAfter, EveryKindOfBoxRunsTheStepFirst) {
    const std::pair<const char*, std::function<void(tavrel::platform::Dialogs&)>> calls[] = {
        {"message", [](auto& d) { d.message("m"); }},
        {"error", [](auto& d) { d.error("e"); }},
        {"warning", [](auto& d) { d.warning("w"); }},
        {"question", [](auto& d) { d.question("q", "c"); }},
        {"questionDefaultNo", [](auto& d) { d.questionDefaultNo("q"); }},
        {"notify", [](auto& d) { d.notify("n"); }},
        {"openFile", [](auto& d) { d.openFile("f", "s"); }},
        {"saveFile", [](auto& d) { d.saveFile("f", "s"); }},
        {"directory", [](auto& d) { d.chooseDirectory("s"); }},
        {"saveChanges", [](auto& d) { d.askSaveChanges("s"); }},
        {"color", [](auto& d) { d.chooseColor(Qt::red, "t"); }},
    };
    for (const auto& [kind, call] : calls) {
        SCOPED_TRACE(kind);
        FakeDialogs inner;
        size_t boxesAtStep = 99;
        DialogsAfter dialogs(inner, [&] { boxesAtStep = inner.shown.size(); });
        call(dialogs);
        EXPECT_EQ(boxesAtStep, 0u) << "the step ran before the box";
        ASSERT_EQ(inner.shown.size(), 1u);
        EXPECT_EQ(inner.shown[0].kind, QString::fromLatin1(kind));
    }
}
