#include "WindowFixture.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

struct StartCase {
    const char* name;
    QByteArray ini;
    int cb_shkod, cb_check, cb_kol, se_list;
    bool autoChecked;
    const char* shkodText;
};

class StartUpSettings : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartUpSettings, AreAppliedToTheControls) {
    const StartCase& c = GetParam();
    WindowFixture f;
    if (!c.ini.isNull()) {
        ASSERT_TRUE(TestDir::write(f.ini(), c.ini));
    }
    Tmainform& w = f.start();
    EXPECT_EQ(w.cb_shkod->currentIndex(), c.cb_shkod);
    EXPECT_EQ(w.cb_shkod->currentText(), QString::fromUtf8(c.shkodText));
    EXPECT_EQ(w.cb_check->currentIndex(), c.cb_check);
    EXPECT_EQ(w.cb_kol->currentIndex(), c.cb_kol);
    EXPECT_EQ(w.se_list->value(), c.se_list);
    EXPECT_EQ(w.chbx_auto->isChecked(), c.autoChecked);
    EXPECT_TRUE(f.dialogs.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpSettings,
    ::testing::Values(
        StartCase{"NoFile", QByteArray(), 7, 13, 10, 1, true, "H/8"},
        StartCase{"AutoZero", "[Options]\r\nauto=0\r\n", 7, 13, 10, 1, false, "H/8"},
        StartCase{"AutoOne", "[Options]\r\nauto=1\r\n", 7, 13, 10, 1, true, "H/8"},
        StartCase{"AutoOther", "[Options]\r\nauto=yes\r\n", 7, 13, 10, 1, false, "H/8"},
        StartCase{"SheetBelowRange", "[Options]\r\nse_list=0\r\n", 7, 13, 10, 1, true, "H/8"},
        StartCase{"SheetAboveRange", "[Options]\r\nse_list=15\r\n", 7, 13, 10, 9, true, "H/8"},
        StartCase{"BlanksAroundDigits", "[Options]\r\ncb_shkod= 7 \r\ncb_kol=3\r\n", 7, 13, 3, 1, true,
                  "H/8"},
        StartCase{"IndexOutOfRange", "[Options]\r\ncb_shkod=-1\r\ncb_check=52\r\n", -1, -1, 10, 1, true, ""},
        StartCase{"EmptyValueKeepsDesign", "[Options]\r\ncb_shkod=\r\n", 7, 13, 10, 1, true, "H/8"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartUpSettings, ABadValueIsReportedAndCostsNoOtherKey) {
    WindowFixture f;
    ASSERT_TRUE(TestDir::write(f.ini(), "[Options]\r\ncb_shkod=abc\r\ncb_check=2\r\nauto=0\r\nse_list=x5\r\n"
                                        "[Files]\r\ne_file_doc= /srv/\xD2\xE5\xEA\xF1\xF2.docx \r\n"));
    Tmainform& w = f.start();
    EXPECT_EQ(f.dialogs.texts("error"), QStringList({QStringLiteral("'abc' is not a valid integer value."),
                                                     QStringLiteral("'x5' is not a valid integer value.")}));
    EXPECT_EQ(w.cb_shkod->currentIndex(), 7); // designed value kept
    EXPECT_EQ(w.cb_check->currentIndex(), 2);
    EXPECT_FALSE(w.chbx_auto->isChecked());
    EXPECT_EQ(w.se_list->value(), 1);
    EXPECT_EQ(w.e_file_doc->text(), QStringLiteral("/srv/Текст.docx"));
    EXPECT_TRUE(w.e_file_doc->toolTip().isEmpty()); // hints are not set at start
}

TEST(SettingsCommands, WriteTheirKeysInOrder) {
    WindowFixture f;
    Tmainform& w = f.start();
    w.cb_art->setCurrentIndex(2);
    w.se_list->setValue(3);
    w.chbx_auto->setChecked(false);
    w.cb_nom->setEditText(QStringLiteral("typed")); // a typed text chooses no item
    w.e_kis_dir->setText(QStringLiteral("/srv/КИЗ"));
    w.BitBtn9->click();
    EXPECT_EQ(
        TestDir::read(f.ini()),
        QByteArray("[Options]\r\ncb_shkod=7\r\nse_list=3\r\ncb_check=13\r\ncb_art=2\r\ncb_nom=-1\r\n"
                   "cb_kis_shkod=10\r\nauto=0\r\n[Files]\r\ne_file_inv=\r\ne_file_doc=\r\ne_file_otch=\r\n"
                   "e_kis_dir=/srv/\xCA\xC8\xC7\r\n"));
    EXPECT_EQ(f.dialogs.texts("message"), QStringList{QStringLiteral("Записано")});

    w.cb_kol->setCurrentIndex(4);
    w.btn_save_options->click();
    // The GS1 switch is written by this command only, a new key at the section's end.
    EXPECT_TRUE(TestDir::read(f.ini()).contains("auto=0\r\ncb_kol=4\r\ngs1=0\r\n[Files]"));

    WindowFixture again;
    QFile::copy(f.ini(), again.ini());
    Tmainform& w2 = again.start();
    EXPECT_EQ(w2.cb_kol->currentIndex(), 4);
    EXPECT_EQ(w2.cb_nom->currentIndex(), -1);
    EXPECT_EQ(w2.e_kis_dir->text(), QStringLiteral("/srv/КИЗ"));
    EXPECT_TRUE(w2.e_file_inv->text().isEmpty());
}

TEST(SettingsCommands, RefusedWriteStopsWithoutRecorded) {
    WindowFixture f;
    Tmainform& w = f.start();
    ASSERT_TRUE(QDir(f.dir.path()).mkdir("tavrel.ini"));
    w.btn_save_options->click();
    EXPECT_EQ(f.dialogs.texts("error"),
              QStringList{QStringLiteral("Unable to write to %1. Это папка, а не файл.").arg(f.ini())});
    EXPECT_TRUE(f.dialogs.texts("message").isEmpty());
}

TEST(Pickers, FillTheFieldAndSetItsHintEvenWhenCancelled) {
    WindowFixture f;
    Tmainform& w = f.start();
    w.e_file_otch->setText(QStringLiteral("old.xlsx"));
    w.BitBtn7->click(); // cancelled
    EXPECT_EQ(w.e_file_otch->text(), QStringLiteral("old.xlsx"));
    EXPECT_EQ(w.e_file_otch->toolTip(), QStringLiteral("old.xlsx"));
    EXPECT_EQ(f.dialogs.shown.back().caption, f.dir.myDir()); // starts in the program directory

    f.dialogs.paths = {QStringLiteral("/srv/in/Инвойс 12.xlsx")};
    w.BitBtn5->click();
    EXPECT_EQ(w.e_file_inv->text(), QStringLiteral("/srv/in/Инвойс 12.xlsx"));
    EXPECT_EQ(w.e_file_inv->toolTip(), w.e_file_inv->text());

    f.dialogs.paths = {QStringLiteral("/srv/kiz")};
    w.BitBtn8->click();
    EXPECT_EQ(w.e_kis_dir->text(), QStringLiteral("/srv/kiz"));
    EXPECT_TRUE(TestDir::read(f.ini()).isEmpty()); // picking writes no settings
}

TEST(DeskOptionsFromTheWindow, AreTheDesignedValuesThenWhatTheControlsHold) {
    WindowFixture f;
    Tmainform& w = f.start();
    // The designed values of the selectors and the spin field.
    EXPECT_EQ(w.deskOptions(), tavrel::settings::DeskOptions());

    w.se_list->setValue(3);
    w.cb_check->setCurrentIndex(0);  // "A/1": column 1
    w.cb_kol->setCurrentIndex(51);   // "AZ/52": column 52
    w.cb_nom->setCurrentIndex(4);    // column 5
    w.cb_kis_shkod->setCurrentIndex(2);
    w.cb_shkod->setEditText(QStringLiteral("H")); // a typed text chooses no column
    w.chbx_auto->setChecked(false);
    w.e_file_otch->setText(QStringLiteral("/srv/Отчёт КИЗ.xlsx"));
    w.e_kis_dir->setText(QStringLiteral("/srv/КИЗ"));
    w.e_file_doc->setText(QStringLiteral("/srv/стикеры.docx"));
    w.e_file_inv->setText(QStringLiteral("/srv/инвойс.xlsx"));
    const tavrel::settings::DeskOptions o = w.deskOptions();
    EXPECT_EQ(o.sheet, 3);
    EXPECT_EQ(o.invoiceCountColumn, 1);
    EXPECT_EQ(o.invoiceQuantityColumn, 52);
    EXPECT_EQ(o.reportBarcodeColumn, 5);
    EXPECT_EQ(o.reportKizColumn, 3);
    EXPECT_EQ(o.invoiceBarcodeColumn, 0);
    EXPECT_EQ(o.invoiceArticleColumn, 7);
    EXPECT_FALSE(o.autoCount);
    EXPECT_EQ(o.kizReportFile, QStringLiteral("/srv/Отчёт КИЗ.xlsx"));
    EXPECT_EQ(o.kizFolder, QStringLiteral("/srv/КИЗ"));
    EXPECT_EQ(o.stickerTextFile, QStringLiteral("/srv/стикеры.docx"));
    EXPECT_EQ(o.invoiceFile, QStringLiteral("/srv/инвойс.xlsx"));
}
