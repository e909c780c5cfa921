/*
 * Tests the designer's barcode, object-list, drawing and variables features end to end. Each test
 * opens a LabelDesignerWindow through DesignerFixture and edits it through its panels, canvas or
 * actions. It then checks the document, the saved template reloaded by Report, or a rendered page
 * decoded back to barcode text. The choose helper picks a combo entry by its item data, not by its
 * shown text.
 */
#include "DesignerFixture.h"
#include "ReportTestSupport.h"
#include "report/Report.h"
#include "report/ui/designer/PagePanel.h"
#include "report/ui/designer/PropertiesPanel.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void choose(QComboBox* box, const QString& data) {
    // An ASSERT inside a void helper returns only from choose. A missing entry still fails the
    // test, leaves the box unchanged, and lets the caller go on.
    const int at = box->findData(data);
    ASSERT_GE(at, 0) << data.toStdString();
    box->setCurrentIndex(at);
}

} // namespace

TEST(BarcodeDesigner, ALabelWithCodesAndTurnedTextMadeFromScratchPrintsReadableCodes) {
    DesignerFixture f;
    auto w = f.open(QStringLiteral("kiz_sticker.fr3"));
    QComboBox* paper = w->pagePanel()->paperBox();
    // With zero margins, the page's millimetre coordinates start at the paper edge, so the rects
    // set below are where the codes print.
    paper->setCurrentIndex(paper->findText(QStringLiteral("58 × 40 мм")));
    for (int i = 0; i < 4; ++i)
        w->pagePanel()->margin(i)->setValue(0);
    PropertiesPanel* props = w->properties();

    // The marking code: a GS1 DataMatrix from the full KIZ text, picked among the label variables.
    const QString dm = w->addObject(NewObjectKind::Barcode2D);
    // The DataMatrix spans x 30 to 55 mm and the EAN-13 spans 2 to 28 mm. On the 58 mm wide page
    // each lies wholly in one half of the render, and the decoding below relies on that split.
    w->document().setRectMm({dm}, QRectF(30, 5, 25, 25), true, true, true, true);
    // A new 2D barcode starts with the GS1 box ticked, which is what makes the decoded marking
    // below GS1 data.
    EXPECT_TRUE(props->barGs1()->isChecked());
    const int fullKiz = props->barExpression()->findText(QStringLiteral("<MyFullKiz>"));
    ASSERT_GE(fullKiz, 0);
    props->barExpression()->setCurrentIndex(fullKiz);

    // The product barcode: EAN-13 from the short KIZ, typed in.
    const QString ean = w->addObject(NewObjectKind::Barcode);
    w->document().setRectMm({ean}, QRectF(2, 22, 26, 15), true, true, true, true);
    choose(props->barType(), QStringLiteral("bcCodeEAN13"));
    // setEditText types the expression instead of picking an entry from the list.
    props->barExpression()->setEditText(QStringLiteral("<MyMiniKiz>"));

    // The article, turned to read upwards.
    const QString memo = w->addObject(NewObjectKind::Text);
    props->textEdit()->setPlainText(QStringLiteral("[MyArtKiz]"));
    props->rotation()->setEditText(QStringLiteral("90"));

    f.dialogs.paths = {f.dir.path(QStringLiteral("kiz_sticker.fr3"))};
    ASSERT_TRUE(w->save());

    Report r;
    r.loadFromFile(f.dir.path(QStringLiteral("kiz_sticker.fr3")));
    // Objects come back in the order they were added: the DataMatrix, the EAN-13, then the memo.
    const std::vector<ReportObject>& objects = r.model().pages()[0].objects;
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].barcode.expression, QStringLiteral("<MyFullKiz>"));
    EXPECT_EQ(objects[1].barcode.barType, QStringLiteral("bcCodeEAN13"));
    EXPECT_EQ(objects[2].rotation, 90);
    r.setValueCallback([](const QString& name) -> std::optional<QString> {
        if (name == QLatin1String("MyFullKiz"))
            return QStringLiteral("(01)04601662000016(21)5NkNhZ+D9U5&X(93)dGVz");
        if (name == QLatin1String("MyMiniKiz"))
            return QStringLiteral("4601662000016");
        if (name == QLatin1String("MyArtKiz"))
            return QStringLiteral("АРТ-1");
        return std::nullopt;
    });
    // The page is rendered at 203 dpi. The halves are cut at width / 2, which matches the
    // positions set above.
    const QImage page = r.renderPage(0, 203);
    const std::optional<DecodedBarcode> code =
        decodeBarcode(page.copy(0, 0, page.width() / 2, page.height()));
    const std::optional<DecodedBarcode> marking =
        decodeBarcode(page.copy(page.width() / 2, 0, page.width() / 2, page.height()));
    ASSERT_TRUE(code && marking);
    EXPECT_EQ(code->text, QStringLiteral("4601662000016"));
    EXPECT_EQ(marking->symbologyId, QStringLiteral("]d2"));
    // The decoded text drops the parentheses from the value given for MyFullKiz and puts a 0x1D
    // separator after the field that followed (21), just before 93. The literal is split in two
    // because \x1D93d would otherwise be read as one longer hex escape.
    EXPECT_EQ(marking->text, QStringLiteral("0104601662000016215NkNhZ+D9U5&X\x1D"
                                            "93dGVz"));
    (void)memo;
}

TEST(BarcodeDesigner, TheObjectListNamesEveryObjectOfThePageAndSelectsIt) {
    DesignerFixture f;
    auto w = f.openFixture();
    QListWidget* list = w->objectList();
    // Rows read "name — class", except the 2D barcode, which shows its BarType. The PageFooter1
    // band has no row, but Gauge1 inside it does.
    EXPECT_EQ(list->accessibleName(), QStringLiteral("Объекты страницы"));
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Memo1 — TfrxMemoView"),
                                 QStringLiteral("Barcode2D1 — bcCodeDataMatrix"),
                                 QStringLiteral("Gauge1 — TfrxGaugeView")}));
    // The unknown object in the page footer is reached by its name.
    list->item(2)->setSelected(true);
    EXPECT_EQ(w->canvas()->selection(), QStringList{QStringLiteral("Gauge1")});
    // And a selection made on the page shows in the list.
    w->canvas()->setSelection({QStringLiteral("Memo1")});
    EXPECT_TRUE(list->item(0)->isSelected());
    EXPECT_FALSE(list->item(2)->isSelected());
}

TEST(BarcodeDesigner, ThePreviewShowsTheDataMatrixPictureOfTheLastPrintNotTheStoredOne) {
    DesignerFixture f;
    TestDir::write(f.dir.path(QStringLiteral("super_sticker.fr3")), builtInLabelDesign());
    // writeKizBmp puts this code into kiz.bmp beside the template, and the preview must decode to
    // that code.
    const QString code = QStringLiteral("0104601662000016215PreviewCode93abcd");
    writeKizBmp(f.dir.path(QStringLiteral("kiz.bmp")), code);
    auto w = f.open(QStringLiteral("super_sticker.fr3"));
    const PreparedReport pages = w->preparePreview();
    EXPECT_EQ(decodeDataMatrix(pages.renderImage(0, 300)), code);
}

TEST(BarcodeDesigner, WithDrawingOnTheAddButtonsArmThePageAndTheObjectIsDrawnWithTheMouse) {
    DesignerFixture f;
    auto w = f.openFixture();
    w->show();
    DesignCanvas* canvas = w->canvas();
    QAction* add2D = nullptr;
    for (QAction* a : w->actions()) {
        if (a->text() == QStringLiteral("Двумерный штрихкод"))
            add2D = a;
    }
    ASSERT_NE(add2D, nullptr);
    const size_t before = w->document().items().size();

    w->drawWithMouseAction()->setChecked(true);
    add2D->trigger();
    EXPECT_EQ(w->document().items().size(), before); // nothing yet: the page waits for the mouse
    // toScreen maps millimetres to canvas pixels. The drag therefore runs from (4, 6) to (24, 26)
    // mm and should draw a 20 × 20 mm object at (4, 6).
    const QPoint from = canvas->toScreen(QPointF(4, 6)).toPoint();
    const QPoint to = canvas->toScreen(QPointF(24, 26)).toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    QTest::mouseMove(canvas, (from + to) / 2);
    QTest::mouseMove(canvas, to);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);

    ASSERT_EQ(w->document().items().size(), before + 1);
    ASSERT_EQ(canvas->selection().size(), 1);
    const DesignItem* drawn = w->document().item(canvas->selection().front());
    ASSERT_NE(drawn, nullptr);
    // twoD shows the drawn item is the 2D barcode that the armed action asked for.
    EXPECT_TRUE(drawn->object.barcode.twoD);
    const QRectF r = drawn->rectMm();
    EXPECT_NEAR(r.x(), 4, 0.01);
    EXPECT_NEAR(r.y(), 6, 0.01);
    EXPECT_NEAR(r.width(), 20, 0.01);
    EXPECT_NEAR(r.height(), 20, 0.01);
    // Drawing one object disarms the page.
    EXPECT_FALSE(canvas->isDrawingArmed());

    // Without drawing, a button inserts at once, as before.
    w->drawWithMouseAction()->setChecked(false);
    add2D->trigger();
    EXPECT_EQ(w->document().items().size(), before + 2);
}

TEST(BarcodeDesigner, TheTemplatesVariablesListIsEditedAndUndone) {
    DesignerFixture f;
    auto w = f.openFixture();
    QPlainTextEdit* edit = w->pagePanel()->variablesEdit();
    // The edit shows one variable per line as "name = value". A variable without a value shows its
    // name alone, and " MyVar" keeps its leading space.
    EXPECT_EQ(edit->toPlainText(), QStringLiteral(" MyVar\nShopName = 'Лавка'"));
    const QByteArray before = w->document().bytes();

    edit->setPlainText(QStringLiteral(" MyVar\nShopName = 'Лавка'\nPrice = '100 & 1'\n Other\nEmpty"));
    w->pagePanel()->applyVariables();
    const std::vector<ReportVariable>& v = w->document().view().variables();
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[2], (ReportVariable{QStringLiteral("Price"), QStringLiteral("'100 & 1'")}));
    // A leading space, as in " Other", makes the entry a category. "Empty" has no "=", so it gets
    // no value.
    EXPECT_TRUE(v[3].isCategory());
    EXPECT_EQ(v[4], (ReportVariable{QStringLiteral("Empty"), std::nullopt}));
    // The & in the value is written as &#38;, and the line keeps the file's four-space indent and
    // its CRLF ending.
    EXPECT_TRUE(w->document().bytes().contains("    <item Name=\"Price\" Value=\"'100 &#38; 1'\"/>\r\n"));

    w->document().undo();
    // Applying the list is one undo step, so a single undo restores every byte.
    EXPECT_EQ(w->document().bytes(), before);
}
