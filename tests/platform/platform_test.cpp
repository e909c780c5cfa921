#include "FakeDialogs.h"
#include "platform/AppError.h"
#include "platform/Codepage.h"
#include "platform/ErrorBox.h"
#include <gtest/gtest.h>

using namespace tavrel::platform;

TEST(ErrorBox, AddsAFullStopOnlyAfterCharactersAboveIt) {
    const std::pair<QString, QString> cases[] = {
        {"Файл занят", "Файл занят."},
        {"Готово.", "Готово."},
        {"(код 5)", "(код 5)"},
        {"пробел ", "пробел "},
        {"тире-", "тире-"},  // '-' is 45
        {"слэш/", "слэш/."}, // '/' is 47
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(errorBoxText(in), out) << in.toStdString();
}

TEST(ErrorBox, GuardShowsTheErrorAndGoesOn) {
    FakeDialogs dialogs;
    EXPECT_FALSE(runGuarded(dialogs, [] { throw AppError(QStringLiteral("Нет данных")); }));
    EXPECT_TRUE(runGuarded(dialogs, [] {}));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, QStringLiteral("error"));
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Нет данных."));
}

TEST(Codepage, Windows1251BothWays) {
    QString all;
    for (int b = 1; b < 256; ++b) {
        const char c = char(b);
        all += ansi::decode(QByteArrayView(&c, 1));
    }
    ansi::Unmappable report;
    const QByteArray back = ansi::encode(all, &report);
    EXPECT_EQ(report.count, 0);
    ASSERT_EQ(back.size(), 255);
    for (int b = 1; b < 256; ++b)
        EXPECT_EQ(static_cast<unsigned char>(back[b - 1]), b);
    EXPECT_EQ(ansi::decode("\xC0\xFF\xA8\xB9"), QStringLiteral("АяЁ№"));

    QByteArray out;
    char32_t first = 0;
    EXPECT_EQ(ansi::appendEncodedFromUtf8(out,
                                          "a\xC3\xB6"
                                          "b\xF0\x9F\x98\x80",
                                          &first),
              2); // ö and an emoji
    EXPECT_EQ(out, QByteArray("a?b?"));
    EXPECT_EQ(first, char32_t(0xF6));
}
