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

TEST(ProfileString, StripsOnlyAMatchingPairOfQuotes) {
    const std::pair<const char*, const char*> cases[] = {
        {R"("a b")", "a b"},    {"'a b'", "a b"},         {R"("abc)", R"("abc)"},
        {R"(abc")", R"(abc")"}, {R"("abc')", R"("abc')"}, {R"(")", R"(")"},
        {R"("")", ""},          {R"("a"b")", R"(a"b)"},   {R"(  "x"  )", "x"},
    };
    TestDir dir;
    const QString ini = dir.path("t.ini");
    for (const auto& [stored, read] : cases) {
        ASSERT_TRUE(TestDir::write(ini, QByteArray("[Files]\r\ne_kis_dir=") + stored + "\r\n"));
        EXPECT_EQ(readProfileString(ini, "Files", "e_kis_dir", ""), QString::fromUtf8(read)) << stored;
    }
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
        EXPECT_EQ(e.message(), QStringLiteral("Unable to write to %1. Это папка, а не файл").arg(ini));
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

// Start-up reads every key from one reading of the file; each answer is the one a single read
// of that key gives, in files with repeated sections and keys, odd case, quotes and long values.
TEST(ProfileString, OneReadingAnswersEveryKeyAsSingleReadsDo) {
    const QByteArray files[] = {
        "; comment\r\nauto=9\r\n[options]\r\n  CB_ART =  6  \r\ncb_art=7\r\nquoted=\"a b\"\r\nhalf=\"abc\r\n"
        "[Files]\r\ne_kis_dir=C:\\\xCA\xC8\xC7\r\n[Options]\r\nauto=1\r\nse_list=3\r\n",
        "[Options]\nauto = 0\n[ Files ]\ne_file_doc='doc.docx'\ne_file_inv=" + QByteArray(5000, 'x') + "\n",
        "\xEF\xBB\xBF[Files]\r\ne_kis_dir=/склад/КИЗ\r\n[options]\r\ncb_kol=4\r\n",
        "[Options\r\nauto=1\r\n[]\r\ncb_art=2\r\n=3\r\nnoequals\r\n",
        "",
    };
    const QString keys[] = {"auto",   "cb_art",    "CB_Art",     "quoted",     "half",    "se_list",
                            "cb_kol", "e_kis_dir", "e_file_doc", "e_file_inv", "missing", ""};
    for (const QByteArray& content : files) {
        TestDir dir;
        const QString ini = dir.path("tavrel.ini");
        ASSERT_TRUE(TestDir::write(ini, content));
        const ProfileSnapshot all = ProfileSnapshot::read(ini);
        for (const char* section : {"Options", "OPTIONS", "Files", "Nosection"})
            for (const QString& key : keys)
                EXPECT_EQ(all.value(section, key, "dflt"), readProfileString(ini, section, key, "dflt"))
                    << section << '/' << key.toStdString() << " in " << content.left(40).toStdString();
    }
    TestDir dir;
    EXPECT_EQ(ProfileSnapshot::read(dir.path("none.ini")).value("Options", "auto", "dflt"), QString());
}

// An administrator's editor on Linux writes UTF-8 without a byte order mark; the desk's own tools
// write Windows-1251. Each file is read in its encoding and written back in it, every other line
// byte for byte.
TEST(ProfileString, AFileInUtf8OrInTheCodePageIsReadAndWrittenBackInItsOwnEncoding) {
    struct Case {
        const char* what;
        QByteArray before; // "desk=Стол 2" in [Journal], among other lines
        QString newDesk;
        QByteArray after;
    };
    const Case cases[] = {
        {"UTF-8",
         "; настройки стола\r\n[Journal]\r\nurl=postgresql://desk@journal-host/tavrel\r\n"
         "desk=\xD0\xA1\xD1\x82\xD0\xBE\xD0\xBB 2\r\n[Files]\r\ne_kis_dir=/склад/КИЗ  \r\nlast=без перевода",
         QStringLiteral("Стол №3 ✓"),
         "; настройки стола\r\n[Journal]\r\nurl=postgresql://desk@journal-host/tavrel\r\n"
         "desk=Стол №3 ✓\r\n[Files]\r\ne_kis_dir=/склад/КИЗ  \r\nlast=без перевода"},
        {"Windows-1251",
         "; \xED\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8\n[Journal]\r\ndesk=\xD1\xF2\xEE\xEB 2\r\n[Files]\r\n"
         "e_kis_dir=C:\\\xCA\xC8\xC7\r\n",
         QStringLiteral("Стол 3"),
         "; \xED\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8\n[Journal]\r\ndesk=\xD1\xF2\xEE\xEB 3\r\n[Files]\r\n"
         "e_kis_dir=C:\\\xCA\xC8\xC7\r\n"},
    };
    for (const Case& c : cases) {
        TestDir dir;
        const QString ini = dir.path("tavrel.ini");
        ASSERT_TRUE(TestDir::write(ini, c.before));
        EXPECT_EQ(readProfileString(ini, "Journal", "desk", ""), QStringLiteral("Стол 2")) << c.what;
        EXPECT_EQ(ProfileSnapshot::read(ini).value("Journal", "desk", ""), QStringLiteral("Стол 2"))
            << c.what;
        EXPECT_EQ(readProfileString(ini, "Files", "e_kis_dir", ""),
                  c.before.startsWith("; \xED") ? QStringLiteral("C:\\КИЗ") : QStringLiteral("/склад/КИЗ"))
            << c.what;
        writeProfileString(ini, "Journal", "desk", c.newDesk);
        EXPECT_EQ(TestDir::read(ini), c.after) << c.what;
        EXPECT_EQ(readProfileString(ini, "Journal", "desk", ""), c.newDesk) << c.what;
    }
}

TEST(ProfileString, BytesThatAreNotWhollyUtf8AreTheCodePage) {
    TestDir dir;
    const QString ini = dir.path("tavrel.ini");
    // Valid UTF-8 in one line, a Windows-1251 "Ё" (a lone continuation byte) in another.
    const QByteArray bytes = "[Journal]\r\ndesk=\xD0\xA1\r\nnote=\xA8\r\n";
    ASSERT_TRUE(TestDir::write(ini, bytes));
    EXPECT_EQ(readProfileString(ini, "Journal", "note", ""), QStringLiteral("Ё"));
    EXPECT_EQ(readProfileString(ini, "Journal", "desk", ""), QStringLiteral("РЎ"));
    writeProfileString(ini, "Journal", "x", "1");
    EXPECT_EQ(TestDir::read(ini), bytes + "x=1\r\n");
}

// What is not UTF-8 never reads as UTF-8: each of these keeps the file in the code page.
TEST(ProfileString, OnlyWhollyValidUtf8IsUtf8) {
    const std::pair<const char*, QByteArray> cases[] = {
        {"an overlong form of '/'", "v=\xC0\xAF\r\n"}, {"a surrogate", "v=\xED\xA0\x80\r\n"},
        {"beyond U+10FFFF", "v=\xF4\x90\x80\x80\r\n"}, {"a sequence cut by the end", "v=\xD0"},
        {"a lead byte before ASCII", "v=\xD0z\r\n"},
    };
    TestDir dir;
    const QString ini = dir.path("tavrel.ini");
    for (const auto& [what, bytes] : cases) {
        ASSERT_TRUE(TestDir::write(ini, "[S]\r\n" + bytes));
        writeProfileString(ini, "S", "w", "Стол");
        EXPECT_TRUE(TestDir::read(ini).endsWith("w=\xD1\xF2\xEE\xEB\r\n")) << what; // Windows-1251
    }
    // Four-byte characters are UTF-8 too.
    ASSERT_TRUE(TestDir::write(ini, "[S]\r\nv=\xF0\x9F\x93\xA6\r\n"));
    EXPECT_EQ(readProfileString(ini, "S", "v", ""), QString::fromUtf8("\xF0\x9F\x93\xA6"));
}
