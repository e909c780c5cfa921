#include "FakeDialogs.h"
#include "FileSizeLimit.h"
#include "TestDir.h"
#include "platform/AppError.h"
#include "platform/Codepage.h"
#include "table/TableFile.h"
#include "table/WorkingTable.h"
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavrel::platform;
using namespace tavrel::table;

TEST(TableFile, FreshTableIs22Bytes) {
    TestDir dir;
    FakeDialogs dialogs;
    WorkingTable table;
    ASSERT_TRUE(tablefile::save(table, dir.path("table.db"), dialogs));
    const QByteArray expected = QByteArray(10, '\0') + '\x01' + QByteArray(10, '\0') + '\x01';
    EXPECT_EQ(TestDir::read(dir.path("table.db")), expected);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST(TableFile, RoundTripKeepsCyrillicMultiLineTextsAndPrintedMarks) {
    TestDir dir;
    FakeDialogs dialogs;
    WorkingTable table;
    table.setRows(4);
    const QString sticker =
        QStringLiteral("Ботинки мужские\r\nАрт. 123-45\r\nКожа натуральная\r\nРазмер 42\r\nСделано в России");
    table.setCell(0, 0, QStringLiteral("Имя КИЗ файла"));
    table.setCell(8, 0, QStringLiteral("Распечатано"));
    table.setCell(3, 1,
                  QStringLiteral("0104601234567890211abcDEF\x1d"
                                 "9123"));
    table.setCell(7, 1, sticker);
    table.setCell(8, 1, QStringLiteral("12.12.26 10:00:01"));
    table.setCell(8, 2, QStringLiteral(" ")); // a blank is a printed mark too
    table.setCell(10, 3, QStringLiteral("ёЁ№€"));
    ASSERT_TRUE(tablefile::save(table, dir.path("table.db"), dialogs));

    WorkingTable loaded;
    tablefile::load(loaded, dir.path("table.db"));
    ASSERT_EQ(loaded.rows(), 4);
    ASSERT_EQ(loaded.columns(), 11);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 11; ++c)
            EXPECT_EQ(loaded.cell(c, r), table.cell(c, r)) << "row " << r << " column " << c;
    // Windows-1251 on disk: one byte per Cyrillic letter.
    EXPECT_TRUE(TestDir::read(dir.path("table.db")).contains(QByteArray("\xC8\xEC\xFF", 3))); // "Имя"
}

struct LoadCase {
    const char* name;
    int startRows; // rows of the table before the load, cells "old r c"
    QByteArray file;
    int expectRows;
    int expectColumns;
    std::vector<std::tuple<int, int, QString>> cells; // column, row, text after the load
};

class TableFileLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(TableFileLoad, FollowsTheGridRules) {
    const LoadCase& c = GetParam();
    WorkingTable table;
    table.setRows(c.startRows);
    for (int r = 0; r < c.startRows; ++r)
        for (int col = 0; col < 11; ++col)
            table.setCell(col, r, QStringLiteral("old %1 %2").arg(r).arg(col));
    tablefile::decodeInto(table, c.file);
    EXPECT_EQ(table.rows(), c.expectRows);
    EXPECT_EQ(table.columns(), c.expectColumns);
    for (const auto& [col, row, text] : c.cells)
        EXPECT_EQ(table.cell(col, row), text) << "column " << col << " row " << row;
}

const QByteArray kRow11 = QByteArray("h0") + QByteArray(10, '\0') + '\x01';

INSTANTIATE_TEST_SUITE_P(
    Cases, TableFileLoad,
    ::testing::Values(
        LoadCase{"HeaderOnlyIntoFresh", 2, kRow11, 1, 11, {{0, 0, "h0"}, {1, 0, ""}}},
        LoadCase{"EmptyFileIntoFresh", 2, QByteArray(), 1, 11, {{0, 0, "old 0 0"}}},
        LoadCase{
            "TwoRowsIntoLargerTableKeepsTail",
            6,
            kRow11 + QByteArray("d1") + QByteArray(10, '\0') + '\x01',
            5,
            11,
            {{0, 0, "h0"}, {0, 1, "d1"}, {1, 1, ""}, {0, 2, "old 2 0"}, {10, 4, "old 4 10"}, {0, 5, ""}}},
        LoadCase{"WiderRowWidensTable",
                 2,
                 QByteArray("a") + QByteArray(12, '\0') + "m" + '\x01',
                 1,
                 13,
                 {{0, 0, "a"}, {12, 0, "m"}, {11, 0, ""}}},
        LoadCase{"ShorterRowKeepsRemainingCells",
                 3,
                 QByteArray("x\0y\x01", 4),
                 2,
                 11,
                 {{0, 0, "x"}, {1, 0, "y"}, {2, 0, "old 0 2"}, {0, 1, "old 1 0"}}},
        LoadCase{"TextAfterLastSeparatorIsDropped", 2, kRow11 + QByteArray("p\0q", 3), 1, 11, {{0, 0, "h0"}}},
        LoadCase{
            "Cp1251Decoded", 2, QByteArray("\xCA\xC8\xC7\x01", 4), 1, 11, {{0, 0, QStringLiteral("КИЗ")}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every byte a cell can hold comes back from a load and a save as it was, in rows kept in the code
// page and in a row turned to UTF-8 by a character the code page lacks.
TEST(TableFile, EveryCellByteSurvivesLoadAndSave) {
    QByteArray all;
    for (int b = 2; b < 256; ++b)
        all += char(b);
    QByteArray file;
    for (int r = 0; r < 3; ++r)
        file +=
            all + '\0' + QByteArray("\xCA\xC8\xC7 ") + QByteArray::number(r) + QByteArray(9, '\0') + '\x01';
    TestDir dir;
    ASSERT_TRUE(TestDir::write(dir.path("table.db"), file));
    WorkingTable table;
    tablefile::load(table, dir.path("table.db"));
    ASSERT_EQ(table.rows(), 3);
    EXPECT_EQ(table.cell(0, 1), ansi::decode(all));
    EXPECT_EQ(table.cell(1, 2), QStringLiteral("КИЗ 2"));
    FakeDialogs dialogs;
    ASSERT_TRUE(tablefile::save(table, dir.path("table.db"), dialogs));
    EXPECT_EQ(TestDir::read(dir.path("table.db")), file);

    table.setCell(5, 1, QStringLiteral("✓"));
    ASSERT_FALSE(table.stored(0, 1).codepage);
    EXPECT_EQ(table.cell(0, 1), ansi::decode(all));
    dialogs.answers = {true};
    ASSERT_TRUE(tablefile::save(table, dir.path("table.db"), dialogs));
    QByteArray expected = file;
    const qsizetype row1 = file.indexOf('\x01') + 1;
    const qsizetype cell5 = row1 + all.size() + 1 + 5 + 4; // past cells 0 and 1 and 3 empty cells
    expected.insert(cell5, '?');
    EXPECT_EQ(TestDir::read(dir.path("table.db")), expected);
}

TEST(TableFile, LoadingTheSameFileTwiceGivesTheSameTable) {
    WorkingTable table;
    const QByteArray file = kRow11 + QByteArray("d1") + QByteArray(10, '\0') + '\x01';
    tablefile::decodeInto(table, file);
    tablefile::decodeInto(table, file);
    EXPECT_EQ(table.rows(), 2);
    EXPECT_EQ(table.cell(0, 1), QStringLiteral("d1"));
}

TEST(TableFile, RefusesCellsTheFormatCannotHoldAndKeepsTheOldFile) {
    for (const QChar bad : {QChar(0), QChar(1)}) {
        TestDir dir;
        FakeDialogs dialogs;
        ASSERT_TRUE(TestDir::write(dir.path("table.db"), "previous"));
        WorkingTable table;
        table.setCell(5, 1, QStringLiteral("46012") + bad + QStringLiteral("34"));
        try {
            tablefile::save(table, dir.path("table.db"), dialogs);
            FAIL() << "saved a cell holding U+000" << int(bad.unicode());
        } catch (const AppError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("строке 1, колонке 5"))) << e.what();
        }
        EXPECT_EQ(TestDir::read(dir.path("table.db")), QByteArray("previous"));
    }
}

TEST(TableFile, CharactersOutsideTheCodePageNeedTheOperatorsConsent) {
    TestDir dir;
    FakeDialogs dialogs;
    WorkingTable table;
    table.setCell(7, 1, QStringLiteral("Größe 42 ✓"));
    ASSERT_TRUE(TestDir::write(dir.path("table.db"), "previous"));

    dialogs.answers = {false};
    EXPECT_FALSE(tablefile::save(table, dir.path("table.db"), dialogs));
    EXPECT_EQ(TestDir::read(dir.path("table.db")), QByteArray("previous"));
    ASSERT_EQ(dialogs.texts("question").size(), 1);
    const QString asked = dialogs.texts("question").first();
    EXPECT_TRUE(asked.contains(QStringLiteral("«ö»"))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("строке 1, колонке 7"))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("таблице: 3"))) << asked.toStdString();

    dialogs.answers = {true};
    EXPECT_TRUE(tablefile::save(table, dir.path("table.db"), dialogs));
    EXPECT_TRUE(TestDir::read(dir.path("table.db")).contains("Gr??e 42 ?"));
}

TEST(TableFile, OneCharacterOutsideTheCodePageIsAskedAboutToo) {
    TestDir dir;
    FakeDialogs dialogs;
    WorkingTable table;
    table.setCell(7, 1, QStringLiteral("Размер 42 ✓"));
    EXPECT_FALSE(tablefile::save(table, dir.path("table.db"), dialogs));
    EXPECT_FALSE(QFileInfo::exists(dir.path("table.db")));
    ASSERT_EQ(dialogs.texts("question").size(), 1);
    EXPECT_TRUE(dialogs.texts("question").first().contains(QStringLiteral("таблице: 1")));
}

// The save fails after part of the table has reached the disk (the size limit cuts the file at
// 4,096 bytes): the error names the file and the reason, and no part of the table is left behind.
TEST(TableFile, FailedSaveReportsAndLeavesNoHalfFile) {
    TestDir dir;
    const QString path = dir.path("table.db");
    WorkingTable table;
    table.setRows(1000);
    for (int r = 1; r < 1000; ++r)
        table.setCell(3, r, QStringLiteral("0104601234567890215'abcdefghijkl"));
    const QString shown = inChildWithFileSizeLimit(4096, [&] {
        FakeDialogs dialogs;
        try {
            tablefile::save(table, path, dialogs);
        } catch (const AppError& e) {
            return e.message();
        }
        return QStringLiteral("reported saved");
    });
    EXPECT_EQ(shown,
              QStringLiteral("Не удалось записать файл %1: Файл больше допустимого размера").arg(path));
    EXPECT_TRUE(
        QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

// A damaged file is refused before the table changes, with the file and the fault named.
TEST(TableFile, DamagedFileIsRefusedAndTheTableKept) {
    const struct {
        const char* name;
        QByteArray file;
        const char* says;
    } cases[] = {
        {"zero bytes only", QByteArray(2 * 1024 * 1024, '\0'), "в строке 0 больше 1024 ячеек"},
        {"one huge cell", QByteArray(1024 * 1024 + 1, 'a') + '\x01',
         "ячейка в строке 0, колонке 0 длиной 1048577 байт (допустимо не больше 1048576)"},
        {"huge cell cut short at the end", "a\x01" + QByteArray(1024 * 1024 + 1, 'b'),
         "ячейка в строке 1, колонке 0 длиной 1048577 байт (допустимо не больше 1048576)"},
        {"row terminators only", QByteArray(200'000, '\x01'),
         "больше 25000 строк в файле размером 200000 байт"},
    };
    for (const auto& c : cases) {
        TestDir dir;
        const QString path = dir.path("table.db");
        ASSERT_TRUE(TestDir::write(path, c.file));
        WorkingTable table;
        table.setCell(3, 1, QStringLiteral("код"));
        try {
            tablefile::load(table, path);
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message().toStdString(), QStringLiteral("Файл таблицы %1 повреждён и не загружен: %2")
                                                     .arg(path, QString::fromUtf8(c.says))
                                                     .toStdString())
                << c.name;
        }
        EXPECT_EQ(table.rows(), 2) << c.name;
        EXPECT_EQ(table.columns(), 11) << c.name;
        EXPECT_EQ(table.cell(3, 1), QStringLiteral("код")) << c.name;
    }
}

// Files at the limits still load: a desk's widest and fullest files stay far inside them.
TEST(TableFile, FilesAtTheLimitsLoad) {
    const struct {
        const char* name;
        QByteArray file;
        int rows, columns;
    } cases[] = {
        {"1024 cells in a row", QByteArray(1023, '\0') + '\x01', 1, 1024},
        {"a cell of 1 MiB", QByteArray(1024 * 1024, 'a') + '\x01', 1, 11},
        {"10,000 empty rows in a small file", QByteArray(10'000, '\x01'), 10'000, 11},
        {"a row for every 8 bytes", QByteArray(QByteArray(7, 'a') + '\x01').repeated(20'000), 20'000, 11},
    };
    for (const auto& c : cases) {
        TestDir dir;
        ASSERT_TRUE(TestDir::write(dir.path("table.db"), c.file));
        WorkingTable table;
        ASSERT_NO_THROW(tablefile::load(table, dir.path("table.db"))) << c.name;
        EXPECT_EQ(table.rows(), c.rows) << c.name;
        EXPECT_EQ(table.columns(), c.columns) << c.name;
    }
}

#include <csignal>
#include <sys/resource.h>

// A write the system cuts short (a full disk, a size limit) must fail the save, not leave a
// shortened table behind as if it had been saved.
TEST(TableFile, ShortWriteFailsAndKeepsThePreviousFile) {
    TestDir dir;
    FakeDialogs dialogs;
    ASSERT_TRUE(TestDir::write(dir.path("table.db"), "previous"));
    WorkingTable table;
    table.setRows(20000);
    for (int r = 1; r < 20000; ++r)
        table.setCell(3, r, QStringLiteral("0104601234567890215'abcdefghijkl"));
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    try {
        tablefile::save(table, dir.path("table.db"), dialogs);
    } catch (const AppError&) {
        threw = true;
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_TRUE(threw);
    EXPECT_EQ(TestDir::read(dir.path("table.db")), QByteArray("previous"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("table.db")});
}

// The file is read in pieces of a few megabytes: cells that straddle the pieces come back whole,
// and damage beyond the first piece still refuses the file before the table changes.
TEST(TableFile, LargeFilesReadInPiecesComeBackWholeAndDamageAnywhereKeepsTheTable) {
    TestDir dir;
    FakeDialogs dialogs;
    WorkingTable table;
    const int rows = 30'000; // about 9 MB
    table.setRows(rows + 1);
    for (int r = 1; r <= rows; ++r) {
        table.setCell(3, r, QStringLiteral("0104601234%1215Код").arg(r, 7, 10, QLatin1Char('0')));
        table.setCell(7, r, QStringLiteral("Стикер %1\r\n").repeated(1 + r % 37).arg(r));
    }
    const QString path = dir.path("table.db");
    ASSERT_TRUE(tablefile::save(table, path, dialogs));
    ASSERT_GT(QFileInfo(path).size(), 8 << 20);
    WorkingTable loaded;
    tablefile::load(loaded, path);
    ASSERT_EQ(loaded.rows(), table.rows());
    int differing = 0;
    for (int r = 0; r < table.rows(); ++r)
        for (int c = 0; c < table.columns(); ++c)
            differing += loaded.cellUtf8(c, r) != table.cellUtf8(c, r);
    EXPECT_EQ(differing, 0);

    QByteArray damaged = TestDir::read(path);
    damaged += QByteArray(1024 * 1024 + 1, 'x') + '\x01';
    ASSERT_TRUE(TestDir::write(path, damaged));
    WorkingTable kept;
    kept.setCell(3, 1, QStringLiteral("код"));
    EXPECT_THROW(tablefile::load(kept, path), AppError);
    EXPECT_EQ(kept.rows(), 2);
    EXPECT_EQ(kept.cell(3, 1), QStringLiteral("код"));
}
