#include "TestDir.h"
#include "platform/AppError.h"
#include "settings/ProfileString.h"
#include "settings/SettingValue.h"
#include <gtest/gtest.h>

using namespace tavrel::platform;
using namespace tavrel::settings;

TEST(ProfileString, ReadsLikeTheDeskAlwaysHas) {
    TestDir dir;
    const QString ini = dir.path("tavrel.ini");
    EXPECT_EQ(readProfileString(ini, "Options", "cb_art", "dflt"), QString()); // no file: empty, not default
    ASSERT_TRUE(TestDir::write(ini, "; comment\r\n[options]\r\n  CB_ART =  6  \r\nquoted=\"a b\"\r\n"
                                    "path=C:\\\xCA\xC8\xC7\r\n[Files]\r\ncb_art=99\r\n"));
    EXPECT_EQ(readProfileString(ini, "Options", "cb_art", ""), QStringLiteral("6"));
    EXPECT_EQ(readProfileString(ini, "Options", "quoted", ""), QStringLiteral("a b"));
    EXPECT_EQ(readProfileString(ini, "Options", "path", ""), QStringLiteral("C:\\КИЗ"));
    EXPECT_EQ(readProfileString(ini, "Options", "missing", "dflt"), QStringLiteral("dflt"));
    EXPECT_EQ(readProfileString(ini, "Nosection", "cb_art", "dflt"), QStringLiteral("dflt"));
    EXPECT_EQ(readProfileString(ini, "Files", "cb_art", ""), QStringLiteral("99"));
}

TEST(ProfileString, LongValuesAreCutAt2047Characters) {
    TestDir dir;
    const QString ini = dir.path("t.ini");
    ASSERT_TRUE(TestDir::write(ini, "[Files]\r\ne_kis_dir=" + QByteArray(3000, 'x') + "\r\n"));
    EXPECT_EQ(readProfileString(ini, "Files", "e_kis_dir", "").size(), 2047);
}

TEST(ProfileString, NewFileIsWrittenInTheCodePage) {
    TestDir dir;
    const QString ini = dir.path("t.ini");
    writeProfileString(ini, "Options", "cb_shkod", "7");
    writeProfileString(ini, "Files", "e_kis_dir", QStringLiteral("/home/склад/КИЗ"));
    writeProfileString(ini, "Options", "se_list", "2");
    EXPECT_EQ(TestDir::read(ini), QByteArray("[Options]\r\ncb_shkod=7\r\nse_list=2\r\n[Files]\r\n"
                                             "e_kis_dir=/home/\xF1\xEA\xEB\xE0\xE4/\xCA\xC8\xC7\r\n"));
    EXPECT_EQ(readProfileString(ini, "Files", "e_kis_dir", ""), QStringLiteral("/home/склад/КИЗ"));
}

TEST(ProfileString, RewritingAKeyLeavesEveryOtherLineAsItWas) {
    TestDir dir;
    const QString ini = dir.path("t.ini");
    const QByteArray before =
        "; settings of the desk\n[Options]\ncb_shkod = 7\n\n[Files]\ne_file_doc=a.docx\n";
    ASSERT_TRUE(TestDir::write(ini, before));
    writeProfileString(ini, "OPTIONS", "Cb_Shkod", "9");
    writeProfileString(ini, "Options", "auto", "0");
    EXPECT_EQ(TestDir::read(ini), QByteArray("; settings of the desk\n[Options]\nCb_Shkod=9\nauto=0\r\n\n"
                                             "[Files]\ne_file_doc=a.docx\n"));
}

TEST(ProfileString, RefusedWriteNamesTheFile) {
    TestDir dir;
    const QString ini = dir.path("sub");
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub")); // a directory cannot be written as a file
    try {
        writeProfileString(ini, "Options", "auto", "1");
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unable to write to ") + ini);
    }
}

TEST(ProfileString, SettingsFileNameFollowsTheExecutable) {
    const std::pair<const char*, const char*> cases[] = {
        {"tavrel", "tavrel.ini"},
        {"tavrel.exe", "tavrel.ini"},
        {"Tavrel.EXE", "Tavrel.EXE.ini"},
        {"my.exe.old.exe", "my.ini"},
    };
    for (const auto& [exe, ini] : cases)
        EXPECT_EQ(settingsFileNameFor(QString::fromLatin1(exe)), QString::fromLatin1(ini)) << exe;
}

TEST(SettingValue, WholeDecimalNumbersOnly) {
    EXPECT_EQ(settingToInt("7"), 7);
    EXPECT_EQ(settingToInt("-1"), -1);
    EXPECT_EQ(settingToInt(trimControls(QStringLiteral(" \t7 \r"))), 7);
    for (const char* bad : {"abc", "7a", "0x10", "", "1 2", "99999999999"}) {
        try {
            settingToInt(QString::fromLatin1(bad));
            FAIL() << bad;
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("'%1' is not a valid integer value").arg(QLatin1String(bad)));
        }
    }
}

TEST(ProfileString, AUnicodeFileStaysUnicode) {
    TestDir dir;
    const QString ini = dir.path("t.ini");
    const QString before = QStringLiteral("[Files]\r\ne_kis_dir=/srv/КИЗ\r\n");
    ASSERT_TRUE(
        TestDir::write(ini, QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(before.utf16()),
                                                                before.size() * 2)));
    writeProfileString(ini, "Options", "auto", "1");
    EXPECT_EQ(readProfileString(ini, "Options", "auto", ""), QStringLiteral("1"));
    EXPECT_EQ(readProfileString(ini, "Files", "e_kis_dir", ""), QStringLiteral("/srv/КИЗ"));
    EXPECT_TRUE(TestDir::read(ini).startsWith(QByteArrayView("\xFF\xFE[\0F\0", 6)));
}

TEST(ProfileString, NewKeyAfterALastLineWithoutLineFeed) {
    for (const QByteArray& tail : {QByteArray(""), QByteArray("\r")}) {
        TestDir dir;
        const QString ini = dir.path("t.ini");
        ASSERT_TRUE(TestDir::write(ini, "[Options]\r\nauto=1" + tail));
        writeProfileString(ini, "Options", "cb_shkod", "7");
        EXPECT_EQ(readProfileString(ini, "Options", "cb_shkod", ""), QStringLiteral("7"));
        EXPECT_EQ(readProfileString(ini, "Options", "auto", ""), QStringLiteral("1"));
    }
}

TEST(ProfileString, AValueTheCodePageCannotHoldIsRefusedNotMangled) {
    TestDir dir;
    const QString ini = dir.path("t.ini");
    writeProfileString(ini, "Files", "e_kis_dir", QStringLiteral("/srv/КИЗ"));
    try {
        writeProfileString(ini, "Files", "e_file_doc", QStringLiteral("/srv/Größe.docx"));
        FAIL();
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("«ö»"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("e_file_doc"))) << e.what();
    }
    EXPECT_EQ(readProfileString(ini, "Files", "e_file_doc", "none"), QStringLiteral("none"));
    EXPECT_EQ(readProfileString(ini, "Files", "e_kis_dir", ""), QStringLiteral("/srv/КИЗ"));
}
