// The whole chain, without the window and its pauses, on a desk made by samples/make_sample_desk.py.
#include "ImportHarness.h"
#include <QDir>
#include <gtest/gtest.h>

using namespace importtest;

TEST(SampleDesk, TheChainBuildsTheTableTheGeneratorExpects) {
    Harness h;
    const QString desk = h.dir.path("desk");
    // The generator is asked for three workbooks, seven codes and five articles, and expected()
    // reads back from the same desk folder the file names and rows that the generator promises.
    ASSERT_TRUE(sampledesk::make(desk, {"--workbooks", "3", "--codes", "7", "--articles", "5"}));
    const sampledesk::Expected e = sampledesk::expected(desk);
    // The expected names are relative to the desk folder, so each is joined to it with a forward
    // slash before being handed to the options.
    h.options.kizFolder = desk + QLatin1Char('/') + e.kizFolder;
    h.options.kizReportFile = desk + QLatin1Char('/') + e.report;
    h.options.stickerTextFile = desk + QLatin1Char('/') + e.stickers;
    ASSERT_TRUE(h.guarded([&] { h.chain.openAllFiles(h.options); }));

    // With three workbooks the chain takes one FindKis step per workbook, then the report lookup
    // (Nom), then the sticker texts (TextSticker).
    EXPECT_EQ(h.runChain(),
              std::vector<Next>({Next::FindKis, Next::FindKis, Next::FindKis, Next::Nom, Next::TextSticker}));
    EXPECT_TRUE(h.dialogs.texts("error").isEmpty()) << h.dialogs.texts("error").join(' ').toStdString();
    // Row 0 is the header row, so the table holds one more row than the generator's list of data
    // rows.
    ASSERT_EQ(h.table.rows(), int(e.rows.size()) + 1);
    for (size_t r = 0; r < e.rows.size(); ++r) {
        QStringList expected = e.rows[r];
        // The generator names only the file in the first column; the table holds that name joined
        // to the KIZ folder with the native separator.
        expected[0] = h.options.kizFolder + QDir::separator() + expected[0];
        EXPECT_EQ(h.row(int(r) + 1), expected) << "row " << r + 1;
    }
    QStringList logExpected = {"Открыли тексты стикеров", "Открыли отчет по КИЗ", "Загрузили список КИЗ"};
    for (const QString& f : e.files)
        logExpected << QStringLiteral("Загружаем  файл КИЗ ") + h.options.kizFolder + QDir::separator() + f;
    logExpected << "Загружаем   данные из последнего файла КИЗ"
                << "Заполнили штрих коды в таблицу из отчета по КИЗ"
                << "Загружаем тексты стикеров";
    EXPECT_EQ(h.log, logExpected);
    EXPECT_EQ(h.view.loadedRows, QStringLiteral("Загрузили 21строк"));
    EXPECT_EQ(h.dialogs.texts("message"), QStringList{"Загрузка  текста стикеров в таблицу завершена"});
}
