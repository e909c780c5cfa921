/*
 * Tests the label designer as a whole: new designs, key and mouse moves and resizes, undo and
 * redo, clipboard and drawing order, property and name edits, the save and close prompts, and XML
 * escaping. Most tests open the fixture template through DesignerFixture and act through the
 * window's panels, canvas or document. They then check the document's bytes, the saved file
 * reloaded with ReportTemplate or Report, or the texts the fake dialogs recorded. The helpers turn
 * engine rects into millimetres, compare rects within 0.001, find a saved line by element name and
 * build a small PNG.
 */
#include "DesignerFixture.h"
#include "report/LabelPreparer.h"
#include "report/Report.h"
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace tavrel::report;

namespace {

using Choice = tavrel::platform::Dialogs::SaveChoice;

ReportTemplate loadTemplate(const QString& path) {
    ReportTemplate t;
    t.load(TestDir::read(path), path);
    return t;
}

QRectF rectMm(const ReportObject& o) {
    // Each coordinate is divided by kFrPxPerMm, which turns the template's units into millimetres.
    // Positions stay relative to the printable area, not the paper edge.
    return QRectF(o.rect.x() / kFrPxPerMm, o.rect.y() / kFrPxPerMm, o.rect.width() / kFrPxPerMm,
                  o.rect.height() / kFrPxPerMm);
}

void expectRect(const QRectF& actual, const QRectF& expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-3);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-3);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-3);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-3);
}

// The line of the file that holds the element with this name.
QByteArray lineOf(const QByteArray& file, const QByteArray& name) {
    // Returns the first line that holds Name="name" with its quotes, so "Memo1" does not match
    // "Memo10". Returns an empty array when no line matches. Lines split at '\n' keep their
    // trailing '\r'.
    for (const QByteArray& line : file.split('\n')) {
        if (line.contains("Name=\"" + name + "\""))
            return line;
    }
    return {};
}

void choosePaper(LabelDesignerWindow& w, const QString& title) {
    QComboBox* paper = w.pagePanel()->paperBox();
    // findText gives -1 for an unknown title, and that index leaves the box with no current entry
    // instead of failing here.
    paper->setCurrentIndex(paper->findText(title));
}

QByteArray pngBytes() {
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The black diagonal dots make the image non-uniform, so a fresh call yields the same bytes
    // that the saved picture must match.
    for (int i = 0; i < 20; i += 2)
        image.setPixel(i, i, qRgb(0, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(LabelDesigner, TextWithVariableMovedAndResizedByKeysIsSavedWhereItWasPut) {
    DesignerFixture f;
    auto w = f.open(QStringLiteral("super_sticker.fr3"));
    ASSERT_TRUE(w->isNewDesign());
    // A new design is A4 portrait with margins of 10 mm.
    EXPECT_EQ(w->document().paper(), PaperSettings());

    const QString key = w->addObject(NewObjectKind::Text);
    // The first text object in an empty design is named Memo1.
    EXPECT_EQ(key, QStringLiteral("Memo1"));
    const QRectF placed = w->document().item(key)->rectMm();
    ASSERT_TRUE(insertVariableFromMenu(*w, QStringLiteral("MyArtStick")));
    EXPECT_EQ(w->document().item(key)->object.text, QStringLiteral("[MyArtStick]"));

    DesignCanvas* c = w->canvas();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(c, Qt::Key_Right);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(c, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(c, Qt::Key_Down);
    QTest::keyClick(c, Qt::Key_Up, Qt::ControlModifier);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(c, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(c, Qt::Key_Down, Qt::ShiftModifier | Qt::ControlModifier);
    // Plain arrows move 1 mm and Ctrl+arrows move 0.1 mm, while Shift resizes instead of moving.
    // That gives x 3 × 1 + 5 × 0.1 = 3.5, y 1 − 0.1 = 0.9, width +4 and height 0.1.
    const QRectF expected(placed.x() + 3.5, placed.y() + 0.9, placed.width() + 4, placed.height() + 0.1);
    expectRect(w->document().item(key)->rectMm(), expected);

    // The template was missing: saving asks for a name, starting with the template's path.
    f.dialogs.paths.push_back(f.dir.path(QStringLiteral("super_sticker")));
    ASSERT_TRUE(w->save());
    // The fake records each dialog it showed by kind, and exactly one save-file dialog was asked
    // for.
    ASSERT_EQ(f.dialogs.texts(QStringLiteral("saveFile")).size(), 1);
    EXPECT_EQ(f.dialogs.shown.back().caption, f.dir.path(QStringLiteral("super_sticker.fr3")));
    // The path was given without an extension and is saved with .fr3 added.
    const QString saved = f.dir.path(QStringLiteral("super_sticker.fr3"));
    EXPECT_EQ(w->path(), saved);

    ReportTemplate t = loadTemplate(saved);
    ReportObject* memo = t.findObject(QStringLiteral("Memo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->text, QStringLiteral("[MyArtStick]"));
    // A new text gets Arial with height -13 unless it is changed.
    EXPECT_EQ(memo->font.name, QStringLiteral("Arial"));
    EXPECT_EQ(memo->font.height, -13);
    // Positions in the file are relative to the printable area (10 mm margins).
    expectRect(rectMm(*memo).translated(10, 10), expected);

    // A second save goes to the same file without asking.
    QTest::keyClick(c, Qt::Key_Left);
    ASSERT_TRUE(w->save());
    EXPECT_EQ(f.dialogs.texts(QStringLiteral("saveFile")).size(), 1);
    auto again = f.open(QStringLiteral("super_sticker.fr3"));
    EXPECT_FALSE(again->isNewDesign());
    // The Left press before the second save moved Memo1 by 1 mm, so the reopened design shows it
    // shifted by -1 in x.
    expectRect(again->document().item(key)->rectMm(), expected.translated(-1, 0));
}

TEST(LabelDesigner, UndoAndRedoRestoreEveryStepExactly) {
    DesignerFixture f;
    auto w = f.openFixture();
    DesignDocument& d = w->document();
    // states[0] is the file as opened, and each step pushes the bytes after its edit.
    std::vector<QByteArray> states{d.bytes()};
    auto step = [&](const std::function<void()>& edit) {
        edit();
        // An ASSERT here returns only from the lambda and skips push_back, so the test goes on
        // with one state fewer.
        ASSERT_NE(d.bytes(), states.back());
        states.push_back(d.bytes());
    };
    step([&] {
        w->canvas()->setSelection({QStringLiteral("Memo1")});
        QTest::keyClick(w->canvas(), Qt::Key_Down);
    });
    step([&] {
        // Typing three characters must make a single undo step, because the loops below count one
        // state per step.
        QTest::keyClicks(w->properties()->textEdit(), QStringLiteral("abc"));
    }); // one step for the typing
    step([&] { w->properties()->bold()->setChecked(true); });
    step([&] { w->addObject(NewObjectKind::Ellipse); });
    step([&] {
        w->copy();
        w->paste();
    });
    step([&] {
        w->canvas()->setSelection({QStringLiteral("Memo1")});
        w->document().bringToFront({QStringLiteral("Memo1")});
    });
    step([&] { w->deleteSelection(); });
    step([&] { choosePaper(*w, QStringLiteral("43 × 25 мм")); });

    // Walks back from the last state. i stops at 1 so the size_t never wraps below zero, and
    // states[i - 1] is the state expected after each undo.
    for (size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(d.canUndo());
        d.undo();
        EXPECT_EQ(d.bytes(), states[i - 1]) << "undo to state " << i - 1;
    }
    EXPECT_FALSE(d.canUndo());
    // Undoing every step leaves the document unmodified again.
    EXPECT_FALSE(d.isModified());
    for (size_t i = 1; i < states.size(); ++i) {
        d.redo();
        EXPECT_EQ(d.bytes(), states[i]) << "redo to state " << i;
    }
    EXPECT_FALSE(d.canRedo());
    // A new edit after undo drops what could have been redone.
    d.undo();
    w->canvas()->setSelection({QStringLiteral("Barcode2D1")});
    QTest::keyClick(w->canvas(), Qt::Key_Right);
    EXPECT_FALSE(d.canRedo());
}

TEST(LabelDesigner, ObjectsTheEngineDoesNotDrawSurviveEditsAndSaveByteForByte) {
    DesignerFixture f;
    auto w = f.openFixture();
    const QByteArray original = fixtureTemplate();
    // Both unknown objects are on the page as named placeholders.
    ASSERT_NE(w->document().item(QStringLiteral("Barcode2D1")), nullptr);
    ASSERT_NE(w->document().item(QStringLiteral("Gauge1")), nullptr);
    // Gauge1's class is unknown to the engine, so it loads as ObjectKind::Other.
    EXPECT_EQ(w->document().item(QStringLiteral("Gauge1"))->object.kind, ObjectKind::Other);

    w->canvas()->setSelection({QStringLiteral("Memo1")});
    QTest::keyClick(w->canvas(), Qt::Key_Right);
    // Index 0 of the alignment box is written as haLeft in the saved line.
    w->properties()->hAlign()->setCurrentIndex(0);
    // An unknown object can be moved: only its position changes.
    w->canvas()->setSelection({QStringLiteral("Barcode2D1")});
    // Each arrow press shifts the file value by 3,77953. That is 15,11812 − 11,33859 for Memo1 and
    // 18,89765 − 15,11812 for Barcode2D1, one millimetre in the file's units.
    QTest::keyClick(w->canvas(), Qt::Key_Down);
    ASSERT_TRUE(w->save());
    // The fixture file already has a path, so saving asks for no file name.
    EXPECT_TRUE(f.dialogs.texts(QStringLiteral("saveFile")).isEmpty());

    const QByteArray saved = TestDir::read(f.dir.path(QStringLiteral("label.fr3")));
    // Elements that were not edited are written back line for line: the object, the band, the
    // pages and a variable item.
    for (const char* untouched : {"Gauge1", "PageFooter1", "Page1", "Data", "ShopName"})
        EXPECT_EQ(lineOf(saved, untouched), lineOf(original, untouched)) << untouched;
    QByteArray barcode = lineOf(original, "Barcode2D1");
    barcode.replace("Top=\"15,11812\"", "Top=\"18,89765\"");
    EXPECT_EQ(lineOf(saved, "Barcode2D1"), barcode);
    // The memo keeps its event handler and charset; the numbers keep the file's decimal comma.
    QByteArray memo = lineOf(original, "Memo1");
    memo.replace("Left=\"11,33859\"", "Left=\"15,11812\"")
        .replace(" HAlign=\"haCenter\"", " HAlign=\"haLeft\"");
    EXPECT_EQ(lineOf(saved, "Memo1"), memo);
    // Everything before <TfrxReport is kept as it was.
    EXPECT_TRUE(saved.startsWith(original.left(original.indexOf("<TfrxReport "))));
}

TEST(LabelDesigner, ClosingWithUnsavedChangesAsks) {
    // Each case pairs the answer to the save-changes question with whether the window stays
    // visible and whether the file on disk ends up different from the template.
    struct Case {
        Choice answer;
        bool staysOpen;
        bool fileChanged;
    };
    for (const Case& k : {Case{Choice::Cancel, true, false}, Case{Choice::Discard, false, false},
                          Case{Choice::Save, false, true}}) {
        DesignerFixture f;
        auto w = f.openFixture();
        w->show();
        // Without changes nothing is asked.
        w->close();
        EXPECT_FALSE(w->isVisible());
        EXPECT_TRUE(f.dialogs.texts(QStringLiteral("saveChanges")).isEmpty());

        w->show();
        w->addObject(NewObjectKind::Rectangle);
        // Queues exactly one answer for the question that the close raises.
        f.dialogs.saveChoices = {k.answer};
        w->close();
        // The question names the file, so its text is checked exactly.
        EXPECT_EQ(f.dialogs.texts(QStringLiteral("saveChanges")),
                  QStringList{QStringLiteral("Сохранить изменения в шаблоне «label.fr3»?")});
        EXPECT_EQ(w->isVisible(), k.staysOpen);
        // Only Save writes. Cancel and Discard leave the file as openFixture wrote it.
        EXPECT_EQ(TestDir::read(f.dir.path(QStringLiteral("label.fr3"))) != fixtureTemplate(), k.fileChanged);
    }
}

TEST(LabelDesigner, SavingANewDesignCancelledInTheFileDialogKeepsTheDesignerOpen) {
    DesignerFixture f;
    auto w = f.open(QStringLiteral("doc_sticker.fr3"));
    w->show();
    w->addObject(NewObjectKind::Text);
    // Save is chosen, but no path is queued in f.dialogs.paths for the file dialog that follows.
    f.dialogs.saveChoices = {Choice::Save};
    w->close(); // the file dialog is cancelled: nothing written, nothing lost
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(QFile::exists(f.dir.path(QStringLiteral("doc_sticker.fr3"))));
    // A design without a file is asked about as a new template, not by a file name.
    EXPECT_EQ(f.dialogs.texts(QStringLiteral("saveChanges")),
              QStringList{QStringLiteral("Сохранить изменения в новом шаблоне?")});
}

TEST(LabelDesigner, CombinedLabelFromScratchLoadsBackThroughTheEngine) {
    DesignerFixture f;
    auto w = f.open(QStringLiteral("super_sticker.fr3"));
    choosePaper(*w, QStringLiteral("58 × 40 мм"));
    for (int i = 0; i < 4; ++i)
        w->pagePanel()->margin(i)->setValue(0);
    // Gives 58 × 40 mm, not landscape, with all four margins 0.
    EXPECT_EQ(w->document().paper(), (PaperSettings{58, 40, 256, false, 0, 0, 0, 0}));

    // The DataMatrix picture: its object is called Picture1, as the program looks it up.
    const QString picture = w->addObject(NewObjectKind::Picture);
    // The first picture in the design is named Picture1.
    EXPECT_EQ(picture, QStringLiteral("Picture1"));
    TestDir::write(f.dir.path(QStringLiteral("kiz.png")), pngBytes());
    // loadPicture takes its path from the fake file dialog, so the path must be queued before the
    // call.
    f.dialogs.paths.push_back(f.dir.path(QStringLiteral("kiz.png")));
    w->properties()->loadPicture();
    w->document().setRectMm({picture}, QRectF(33, 4, 23, 23), true, true, true, true);

    struct Text {
        QString variable;
        QRectF rect;
        bool bold;
    };
    const Text texts[] = {{QStringLiteral("MyArtStick"), QRectF(3, 4, 28, 3), true},
                          {QStringLiteral("MyTextStick"), QRectF(3, 9, 28, 13), false},
                          {QStringLiteral("MyMiniKiz"), QRectF(3, 23, 29, 3), false},
                          {QStringLiteral("MyFullKiz"), QRectF(32, 27, 24, 8), false}};
    for (const Text& t : texts) {
        // Each text is added and filled from the menu, then sized through the four geometry boxes
        // in x, y, width, height order.
        const QString key = w->addObject(NewObjectKind::Text);
        ASSERT_TRUE(insertVariableFromMenu(*w, t.variable));
        PropertiesPanel* p = w->properties();
        const double values[] = {t.rect.x(), t.rect.y(), t.rect.width(), t.rect.height()};
        for (int i = 0; i < 4; ++i)
            p->geometry(i)->setValue(values[i]);
        // Font size 6 is saved as font height -8, which is checked below.
        p->fontSize()->setValue(6);
        p->bold()->setChecked(t.bold);
        // Alignment index 2 comes back as HAlign::Center.
        p->hAlign()->setCurrentIndex(2);
    }
    // Print settings of the template.
    w->pagePanel()->copiesBox()->setValue(2);
    w->pagePanel()->showDialogBox()->setChecked(false);

    f.dialogs.paths.push_back(f.dir.path(QStringLiteral("super_sticker.fr3")));
    ASSERT_TRUE(w->save());
    ReportTemplate t = loadTemplate(f.dir.path(QStringLiteral("super_sticker.fr3")));
    ASSERT_EQ(t.pages().size(), 1u);
    const ReportPage& page = t.pages()[0];
    EXPECT_EQ(page.paperWidth, 58);
    EXPECT_EQ(page.paperHeight, 40);
    EXPECT_EQ(page.paperSize, 256);
    // The printer stays "Default", while 2 copies and no dialog come from the page panel.
    EXPECT_EQ(t.printOptions(), (PrintOptions{QStringLiteral("Default"), 2, false}));
    ReportObject* pic = t.findObject(QStringLiteral("Picture1"));
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->kind, ObjectKind::Picture);
    EXPECT_EQ(pic->picture.fileBytes, pngBytes());
    expectRect(rectMm(*pic), QRectF(33, 4, 23, 23));
    // Picture1 was added first, so it is objects[0], and the memos follow at 1 to 4 in the order
    // of texts[].
    ASSERT_EQ(page.objects.size(), 5u);
    for (size_t i = 0; i < 4; ++i) {
        const ReportObject& memo = page.objects[i + 1];
        EXPECT_EQ(memo.text, QStringLiteral("[%1]").arg(texts[i].variable));
        expectRect(rectMm(memo), texts[i].rect);
        EXPECT_EQ(memo.font.height, -8);
        EXPECT_EQ(memo.font.style, texts[i].bold ? 1 : 0);
        EXPECT_EQ(memo.hAlign, HAlign::Center);
    }
    // The engine fills the variables through the program's callback.
    const PreparedReport prepared = prepareReport(
        t, [](const QString& n) -> std::optional<QString> { return QStringLiteral("<%1>").arg(n); });
    ASSERT_EQ(prepared.pageCount(), 1);
    // The callback wraps each name in angle brackets, so the first memo reads <MyArtStick> and the
    // last reads <MyFullKiz>.
    EXPECT_EQ(prepared.pages[0].objects[1].text, QStringLiteral("<MyArtStick>"));
    EXPECT_EQ(prepared.pages[0].objects[4].text, QStringLiteral("<MyFullKiz>"));
}

TEST(LabelDesigner, VariableMenuListsTheLabelVariablesAndTheTemplatesOwn) {
    DesignerFixture f;
    auto w = f.openFixture();
    w->canvas()->setSelection({QStringLiteral("Memo1")});
    // The program's label variables come first, then the template's own. " MyVar", which starts
    // with a space, is not offered.
    EXPECT_EQ(menuEntries(*w), (QStringList{"MyNameStick", "MyArtStick", "MyTextStick", "MyArtKiz",
                                            "MyTextKiz", "MyMiniKiz", "MyFullKiz", "ShopName"}));
    // The entry goes in at the cursor of the text.
    QPlainTextEdit* text = w->properties()->textEdit();
    QTextCursor cursor = text->textCursor();
    cursor.setPosition(0);
    text->setTextCursor(cursor);
    // The cursor sits at position 0, so the entry goes in before the memo's existing text.
    ASSERT_TRUE(insertVariableFromMenu(*w, QStringLiteral("ShopName")));
    EXPECT_EQ(w->document().item(QStringLiteral("Memo1"))->object.text,
              QStringLiteral("[ShopName][MyTextStick]"));
    // The preview uses the values the program gives, and the template's own variables.
    w->document().setText({QStringLiteral("Memo1")}, QStringLiteral("[ShopName] [MyArtStick]"));
    const PreparedReport preview = w->preparePreview();
    // ShopName's stored value carries single quotes, which the preview drops. MyArtStick comes
    // from f.values.
    EXPECT_EQ(preview.pages[0].objects[0].text, QStringLiteral("Лавка АРТ-42"));
}

TEST(LabelDesigner, MouseSelectsMovesOnTheGridAndResizes) {
    DesignerFixture f;
    auto w = f.openFixture();
    DesignCanvas* c = w->canvas();
    c->setZoom(4);
    auto at = [&](double xMm, double yMm) { return c->toScreen(QPointF(xMm, yMm)).toPoint(); };
    const QRectF memo = w->document().item(QStringLiteral("Memo1"))->rectMm(); // 3, 9, 28 × 13

    // Click selects; a click on empty paper clears.
    QTest::mouseClick(c, Qt::LeftButton, {}, at(10, 15));
    EXPECT_EQ(c->selection(), QStringList{QStringLiteral("Memo1")});
    QTest::mouseClick(c, Qt::LeftButton, {}, at(50, 38));
    EXPECT_TRUE(c->selection().isEmpty());
    // Rubber band over both top objects.
    QTest::mousePress(c, Qt::LeftButton, {}, at(1, 1));
    QTest::mouseMove(c, at(40, 20));
    QTest::mouseRelease(c, Qt::LeftButton, {}, at(40, 20));
    // The band reaches only 40 mm across and 20 mm down, yet Memo1 (down to 22 mm) and Barcode2D1
    // (from x 33 mm) are both selected. So objects the band only partly covers count, while Gauge1
    // in the footer stays outside.
    EXPECT_EQ(c->selection(), (QStringList{QStringLiteral("Memo1"), QStringLiteral("Barcode2D1")}));
    // Tab walks through the objects in drawing order, Shift+Tab back.
    c->setSelection({QStringLiteral("Memo1")});
    QTest::keyClick(c, Qt::Key_Tab);
    EXPECT_EQ(c->selection(), QStringList{QStringLiteral("Barcode2D1")});
    QTest::keyClick(c, Qt::Key_Tab);
    // Gauge1, inside the footer band, comes last in the walk, and Tab then wraps round to Memo1.
    EXPECT_EQ(c->selection(), QStringList{QStringLiteral("Gauge1")});
    QTest::keyClick(c, Qt::Key_Tab);
    EXPECT_EQ(c->selection(), QStringList{QStringLiteral("Memo1")});
    QTest::keyClick(c, Qt::Key_Backtab);
    EXPECT_EQ(c->selection(), QStringList{QStringLiteral("Gauge1")});

    // Dragging moves in whole millimetres while the grid holds, as one undo step.
    c->setSelection({QStringLiteral("Memo1")});
    const QByteArray before = w->document().bytes();
    QTest::mousePress(c, Qt::LeftButton, {}, at(10, 15));
    QTest::mouseMove(c, at(11.2, 15.3));
    QTest::mouseMove(c, at(12.4, 17.7));
    QTest::mouseRelease(c, Qt::LeftButton, {}, at(12.4, 17.7));
    // The pointer moved 2.4 mm right and 2.7 mm down, and the grid rounds that to 2 and 3 mm.
    expectRect(w->document().item(QStringLiteral("Memo1"))->rectMm(), memo.translated(2, 3));
    w->document().undo();
    // The whole drag, with both of its moves, undoes in one step.
    EXPECT_EQ(w->document().bytes(), before);

    // The bottom right handle resizes.
    c->setSelection({QStringLiteral("Memo1")});
    QTest::mousePress(c, Qt::LeftButton, {}, at(memo.right(), memo.bottom()));
    QTest::mouseMove(c, at(memo.right() + 2.1, memo.bottom() + 0.9));
    QTest::mouseRelease(c, Qt::LeftButton, {}, at(memo.right() + 2.1, memo.bottom() + 0.9));
    // 2.1 and 0.9 mm round to 2 and 1 mm, and only the right and bottom edges move.
    expectRect(w->document().item(QStringLiteral("Memo1"))->rectMm(), memo.adjusted(0, 0, 2, 1));
}

TEST(LabelDesigner, CopyPasteDeleteAndDrawingOrder) {
    DesignerFixture f;
    auto w = f.openFixture();
    DesignDocument& d = w->document();
    auto order = [&] {
        QStringList keys;
        for (const DesignItem& i : d.items())
            keys << i.key;
        return keys;
    };
    w->canvas()->setSelection({QStringLiteral("Memo1")});
    w->copy();
    w->paste();
    w->paste();
    // Pasted copies go after Barcode2D1 but before Gauge1, which sits in the footer band. The last
    // paste becomes the selection.
    EXPECT_EQ(order(), (QStringList{"Memo1", "Barcode2D1", "Memo2", "Memo3", "Gauge1"}));
    EXPECT_EQ(w->canvas()->selection(), QStringList{QStringLiteral("Memo3")});
    const QRectF original = d.item(QStringLiteral("Memo1"))->rectMm();
    expectRect(d.item(QStringLiteral("Memo2"))->rectMm(), original.translated(2, 2));
    // Each paste lands 2 mm further right and down than the one before.
    expectRect(d.item(QStringLiteral("Memo3"))->rectMm(), original.translated(4, 4));
    EXPECT_EQ(d.item(QStringLiteral("Memo3"))->object.text, QStringLiteral("[MyTextStick]"));
    // The copy keeps the source's attributes, event handler name included, under the new name
    // Memo3.
    EXPECT_TRUE(lineOf(d.bytes(), "Memo3").contains("OnBeforePrint=\"Memo1OnBeforePrint\""));

    // A copied unknown object keeps everything but its name.
    w->canvas()->setSelection({QStringLiteral("Barcode2D1")});
    w->cut();
    EXPECT_EQ(d.item(QStringLiteral("Barcode2D1")), nullptr);
    w->paste();
    // Once Barcode2D1 is cut its name is free, so the paste takes it back. Its line matches the
    // original, position included.
    EXPECT_EQ(lineOf(d.bytes(), "Barcode2D1"), lineOf(fixtureTemplate(), "Barcode2D1"));

    d.sendToBack({QStringLiteral("Barcode2D1")});
    d.bringForward({QStringLiteral("Memo1")});
    // sendToBack puts Barcode2D1 first, then bringForward swaps Memo1 with Memo2 above it.
    EXPECT_EQ(order(), (QStringList{"Barcode2D1", "Memo2", "Memo1", "Memo3", "Gauge1"}));
    d.sendBackward({QStringLiteral("Memo3")});
    d.bringToFront({QStringLiteral("Barcode2D1")});
    // sendBackward swaps Memo3 with Memo1. bringToFront then moves Barcode2D1 to the end of the
    // page's own objects, still ahead of Gauge1.
    EXPECT_EQ(order(), (QStringList{"Memo2", "Memo3", "Memo1", "Barcode2D1", "Gauge1"}));

    w->canvas()->setSelection({QStringLiteral("Memo2"), QStringLiteral("Memo3")});
    QTest::keyClick(w->canvas(), Qt::Key_Delete);
    // Delete removes every selected object at once.
    EXPECT_EQ(order(), (QStringList{"Memo1", "Barcode2D1", "Gauge1"}));
}

TEST(LabelDesigner, PropertiesAndNamesGoIntoTheTemplate) {
    DesignerFixture f;
    auto w = f.openFixture();
    w->canvas()->setSelection({QStringLiteral("Memo1")});
    PropertiesPanel* p = w->properties();
    p->wordWrap()->setChecked(false);
    p->frameSide(0)->setChecked(true);
    p->frameSide(3)->setChecked(true);
    f.dialogs.color = QColor(255, 0, 0);
    p->fill()->setChecked(true);
    const ReportObject& o = w->document().item(QStringLiteral("Memo1"))->object;
    EXPECT_FALSE(o.wordWrap);
    // frameSide(0) and frameSide(3) become the side bits 1 and 8.
    EXPECT_EQ(o.frame.sides, 1 | 8);
    EXPECT_EQ(o.fill, QColor(Qt::white));
    // The template's Times New Roman font is kept through these edits.
    EXPECT_EQ(o.font.name, QStringLiteral("Times New Roman"));

    struct Rename {
        QString name;
        bool accepted;
    };
    for (const Rename& r :
         {Rename{QStringLiteral("Barcode2D1"), false}, Rename{QStringLiteral("1abc"), false},
          Rename{QStringLiteral("Мемо"), false}, Rename{QStringLiteral("ArtText"), true}}) {
        // Clearing the fake's record lets each case count only its own warnings.
        f.dialogs.clear();
        // Reselecting the first selected object reloads the panel with that object's current name,
        // which is still Memo1 after a refusal.
        w->canvas()->setSelection({w->canvas()->selection().front()});
        p->nameEdit()->setText(r.name);
        emit p->nameEdit()->editingFinished();
        // Barcode2D1 already exists, so the check also requires the named item to be a memo. A
        // duplicate name, a name starting with a digit and a Cyrillic name are each refused with
        // one warning.
        EXPECT_EQ(w->document().item(r.name) != nullptr &&
                      w->document().item(r.name)->object.kind == ObjectKind::Memo,
                  r.accepted)
            << r.name.toStdString();
        EXPECT_EQ(f.dialogs.texts(QStringLiteral("warning")).size(), r.accepted ? 0 : 1)
            << r.name.toStdString();
    }
    // After the accepted rename, the selection follows the memo under its new name.
    EXPECT_EQ(w->canvas()->selection(), QStringList{QStringLiteral("ArtText")});

    // Orientation turns the paper round; the printer list offers "Default".
    QComboBox* orientation = w->pagePanel()->orientationBox();
    // Index 1 turns the page to landscape, which swaps 58 × 40 to 40 × 58 and writes poLandscape
    // in the page element.
    orientation->setCurrentIndex(1);
    EXPECT_EQ(w->document().paper(), (PaperSettings{40, 58, 256, true, 0, 0, 0, 0}));
    EXPECT_TRUE(w->document().bytes().contains("Orientation=\"poLandscape\" PaperWidth=\"40\""));
    EXPECT_EQ(w->pagePanel()->printerBox()->itemText(0), QStringLiteral("Default"));
}

// Texts and names holding XML's own characters are written escaped: the saved file is XML that a
// strict reader accepts, and the texts come back as they were typed.
TEST(LabelDesigner, TextsWithXmlCharactersSaveAsWellFormedXml) {
    // An already escaped "&amp;" must come back as typed, so it is escaped again, not kept. The
    // last text checks that a CRLF inside a text survives.
    const QString texts[] = {
        QStringLiteral("Ромашка & Ко"),         QStringLiteral("a<b>c"),
        QStringLiteral("рост \"104\""),         QStringLiteral("&amp; стоит как есть"),
        QStringLiteral("строка 1\r\nстрока 2"),
    };
    for (const QString& typed : texts) {
        DesignerFixture f;
        auto w = f.openFixture();
        w->document().setText({QStringLiteral("Memo1")}, typed);
        ASSERT_TRUE(w->save());
        const QByteArray saved = TestDir::read(f.dir.path("label.fr3"));
        QXmlStreamReader xml(saved);
        // Reads to the end so that any well-formedness error is recorded in hasError.
        while (!xml.atEnd())
            xml.readNext();
        EXPECT_FALSE(xml.hasError()) << typed.toStdString() << ": " << xml.errorString().toStdString();
        Report again;
        again.loadFromBytes(saved, QStringLiteral("saved"));
        const auto& objects = again.model().pages().at(0).objects;
        // Memo1 is found by its name, not by its position.
        const auto memo = std::find_if(objects.begin(), objects.end(), [](const ReportObject& o) {
            return o.name == QLatin1String("Memo1");
        });
        ASSERT_NE(memo, objects.end());
        EXPECT_EQ(memo->text, typed);
    }
}
