// The label engine over the desk's templates, without a window: a PDF printer and scripted
// engine windows.
#include "PdfCaptureBackend.h"
#include "RecordingListener.h"
#include "ReportTestSupport.h"
#include "TestDir.h"
#include "platform/AppError.h"
#include "print/ReportLabelEngine.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tavrel::platform;
using namespace tavrel::print;
using namespace tavrel::report;

namespace {

const QString kCode = QStringLiteral("0104601662000016215NkNhZ+D9U5&X93dGVz");

// Engine windows that print from the preview `prints` times and remember the designer's file.
struct ScriptedUi : ReportUi {
    int prints = 0;
    int previews = 0;
    QString designed;
    std::optional<QString> designerValue;
    void preview(const PreparedReport&, const QString&, const PrintOnce& printOnce) override {
        ++previews;
        for (int i = 0; i < prints; ++i)
            printOnce();
    }
    void design(const QString& path, const ValueFor& valueFor) override {
        designed = path;
        designerValue = valueFor(QStringLiteral("MyFullKiz"));
    }
};

struct Engine {
    TestDir dir;
    ScriptedUi ui;
    std::shared_ptr<PdfCaptureBackend> printer;
    std::unique_ptr<ReportLabelEngine> engine;
    LabelVariables vars;
    RecordingListener listener;

    Engine() {
        QDir().mkpath(dir.path("printed"));
        printer = std::make_shared<PdfCaptureBackend>(dir.path("printed"));
        for (LabelKind k : {LabelKind::Kiz, LabelKind::Sticker, LabelKind::Svod}) {
            const QString name = ReportLabelEngine::templateFileName(k);
            QFile::copy(templatePath(name), dir.path(name));
        }
        writeKizBmp(dir.path("kiz.bmp"), kCode);
        engine = std::make_unique<ReportLabelEngine>(dir.myDir(), printer, ui);
        vars.MyFullKiz = QStringLiteral("(01)04601662000016(21)5NkNhZ+D9U5&X");
        vars.MyMiniKiz = QStringLiteral("4601662000016");
    }
    LabelOutcome run(LabelKind kind, EngineAction action) {
        return engine->run(kind, action, vars, listener);
    }
};

} // namespace

TEST(LabelEngine, PrintsTheKindsTemplateWithTheVariablesAndThePictureOfKizBmp) {
    Engine e;
    EXPECT_EQ(e.run(LabelKind::Kiz, EngineAction::Print), LabelOutcome::Printed);
    EXPECT_EQ(e.listener.events, QStringList({QStringLiteral("before 1"), QStringLiteral("printed")}));
    ASSERT_EQ(e.printer->jobCount(), 1);
    EXPECT_EQ(e.printer->jobs()[0].title, QStringLiteral("kiz_sticker"));
    EXPECT_EQ(decodeDataMatrix(rasterisePdf(e.printer->jobs()[0].file, 300)), kCode);
    EXPECT_EQ(e.engine->valueFor(QStringLiteral("MyMiniKiz")), e.vars.MyMiniKiz);
    EXPECT_EQ(e.engine->valueFor(QStringLiteral("mymini kiz")), std::nullopt);
}

TEST(LabelEngine, AMissingTemplateIsNamedAndNothingPrints) {
    Engine e;
    QFile::remove(e.dir.path("super_sticker.fr3"));
    for (EngineAction action : {EngineAction::Print, EngineAction::Preview}) {
        try {
            e.run(LabelKind::Svod, action);
            ADD_FAILURE() << "ran without its template";
        } catch (const AppError& err) {
            EXPECT_EQ(err.message(), QStringLiteral("Нет файла шаблона этикетки ") +
                                         QDir::toNativeSeparators(e.dir.path("super_sticker.fr3")));
        }
    }
    EXPECT_EQ(e.ui.previews, 0);
    // The designer opens an empty design for the missing file, to be saved under that name.
    EXPECT_EQ(e.run(LabelKind::Svod, EngineAction::Design), LabelOutcome::Cancelled);
    EXPECT_EQ(e.ui.designed, e.dir.path("super_sticker.fr3"));
    EXPECT_EQ(e.ui.designerValue, e.vars.MyFullKiz);
    EXPECT_EQ(e.printer->jobCount(), 0);
    EXPECT_TRUE(e.listener.events.isEmpty());
}

TEST(LabelEngine, EveryPrintFromThePreviewIsToldAsItComesOut) {
    Engine e;
    EXPECT_EQ(e.run(LabelKind::Sticker, EngineAction::Preview), LabelOutcome::Cancelled);
    e.ui.prints = 2;
    EXPECT_EQ(e.run(LabelKind::Sticker, EngineAction::Preview), LabelOutcome::Printed);
    EXPECT_EQ(e.listener.count(QStringLiteral("printed")), 2);
    EXPECT_EQ(e.listener.count(QStringLiteral("before 1")), 2);
    EXPECT_EQ(e.printer->jobCount(), 2);
    EXPECT_TRUE(e.printer->jobs()[1].showDialog); // printing from the preview always asks
}

TEST(LabelEngine, ACancelledPrintDialogIsNotAPrint) {
    Engine e;
    e.printer->setCancelDialogs(true);
    QFile f(e.dir.path("doc_sticker.fr3"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    bytes.replace("PrintOptions.ShowDialog=\"False\"", "PrintOptions.ShowDialog=\"True\"");
    ASSERT_TRUE(bytes.contains("PrintOptions.ShowDialog=\"True\""));
    f.resize(0);
    f.write(bytes);
    f.close();
    EXPECT_EQ(e.run(LabelKind::Sticker, EngineAction::Print), LabelOutcome::Cancelled);
    // Told before the print dialog, so a claim made then is given back.
    EXPECT_EQ(e.listener.events, QStringList({QStringLiteral("before 1"), QStringLiteral("not printed")}));
}

TEST(LabelEngine, AListenerThatRefusesStopsThePrintBeforeThePrinter) {
    Engine e;
    e.listener.allow = false;
    EXPECT_EQ(e.run(LabelKind::Kiz, EngineAction::Print), LabelOutcome::Cancelled);
    EXPECT_EQ(e.printer->jobCount(), 0);
    EXPECT_EQ(e.listener.events, QStringList{QStringLiteral("before 1")});
}

namespace {
struct BrokenPrinter : PrintBackend {
    PrintResult print(const PrintJob&) override {
        throw AppError(QStringLiteral("Ошибка печати на принтер «X»"));
    }
};
} // namespace

TEST(LabelEngine, AFailingPrinterTellsTheListenerNothingCameOut) {
    Engine e;
    ReportLabelEngine engine(e.dir.myDir(), std::make_shared<BrokenPrinter>(), e.ui);
    EXPECT_THROW(engine.run(LabelKind::Svod, EngineAction::Print, e.vars, e.listener), AppError);
    EXPECT_EQ(e.listener.events, QStringList({QStringLiteral("before 1"), QStringLiteral("not printed")}));
}

TEST(LabelEngine, DrawsThePictureItWasGivenAndReadsATemplateAgainOnlyWhenItChanged) {
    Engine e;
    const QString other = QStringLiteral("0104601662000016215OtherCode93abcd");
    // kiz.bmp is the first command's picture when no picture step ran yet in this run.
    EXPECT_EQ(e.run(LabelKind::Kiz, EngineAction::Print), LabelOutcome::Printed);
    EXPECT_EQ(decodeDataMatrix(rasterisePdf(e.printer->jobs()[0].file, 300)), kCode);
    // After a picture step the label draws that picture, whatever the file holds now.
    writeKizBmp(e.dir.path("kiz.bmp"), other);
    e.engine->setPicture(QImage(e.dir.path("kiz.bmp")));
    writeKizBmp(e.dir.path("kiz.bmp"), kCode);
    e.run(LabelKind::Kiz, EngineAction::Print);
    EXPECT_EQ(decodeDataMatrix(rasterisePdf(e.printer->jobs()[1].file, 300)), other);

    // The template as last read serves until its file changes.
    EXPECT_EQ(e.printer->jobs()[1].title, QStringLiteral("kiz_sticker"));
    QByteArray tpl = TestDir::read(e.dir.path("kiz_sticker.fr3"));
    ASSERT_FALSE(tpl.contains("PrintOptions.Copies="));
    tpl.replace("<TfrxReport ", "<TfrxReport PrintOptions.Copies=\"3\" ");
    ASSERT_TRUE(TestDir::write(e.dir.path("kiz_sticker.fr3"), tpl));
    e.run(LabelKind::Kiz, EngineAction::Print);
    EXPECT_EQ(e.printer->jobs()[2].copies, 3);
    EXPECT_EQ(e.listener.events.last(), QStringLiteral("printed"));
    EXPECT_TRUE(e.listener.events.contains(QStringLiteral("before 3")));
}
