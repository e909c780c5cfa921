#include "report/PictureData.h"
#include "report/Report.h"
#include "report/ReportModel.h"
#include <QBuffer>
#include <QPainter>
#include <zint.h>

namespace tavrel::report {

namespace {

QString px(double mm) {
    QString s = QString::number(unitsFromMm(mm), 'f', 5);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s;
}

QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A sample 20 × 20-module DataMatrix, two pixels per module.
QImage sampleDataMatrix() {
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = BARCODE_DATAMATRIX;
    symbol->option_2 = 6; // 20 × 20 modules
    const char data[] = "0104600000000000215ABCDEFGHIJKL";
    QImage image;
    if (ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char*>(data), int(sizeof data - 1),
                                   0) < 5) {
        image = QImage(symbol->bitmap, symbol->bitmap_width, symbol->bitmap_height, symbol->bitmap_width * 3,
                       QImage::Format_RGB888)
                    .copy();
    }
    ZBarcode_Delete(symbol);
    return image;
}

// A hatched placeholder of 25 × 19 pixels.
QImage placeholder() {
    QImage image(25, 19, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((x + y) % 4 == 0)
                image.setPixel(x, y, qRgb(0, 0, 0));
        }
    }
    return image;
}

QString pictureProp(const QImage& image) {
    PictureData p;
    p.graphicClass = QStringLiteral("TPngImage");
    p.fileBytes = pngBytes(image);
    return QString::fromLatin1(p.toPropData());
}

QString memo(const char* name, double l, double t, double w, double h, const char* font, int height,
             int style, int charset, const char* align, const char* text) {
    return QStringLiteral(
               "    <TfrxMemoView Name=\"%1\" Left=\"%2\" Top=\"%3\" Width=\"%4\" Height=\"%5\" "
               "Font.Charset=\"%6\" Font.Color=\"0\" Font.Height=\"%7\" Font.Name=\"%8\" "
               "Font.Style=\"%9\" Frame.Typ=\"0\" HAlign=\"%10\" ParentFont=\"False\" Text=\"%11\"/>\r\n")
        .arg(QLatin1String(name), px(l), px(t), px(w), px(h))
        .arg(charset)
        .arg(height)
        .arg(QLatin1String(font))
        .arg(style)
        .arg(QLatin1String(align), QLatin1String(text));
}

QString picture(const char* name, double l, double t, double w, double h, const QImage& image) {
    return QStringLiteral(
               "    <TfrxPictureView Name=\"%1\" Left=\"%2\" Top=\"%3\" Width=\"%4\" Height=\"%5\" "
               "Color=\"16777215\" Frame.Typ=\"0\" Picture.PropData=\"%6\" HightQuality=\"False\" "
               "Transparent=\"False\" TransparentColor=\"16777215\"/>\r\n")
        .arg(QLatin1String(name), px(l), px(t), px(w), px(h), pictureProp(image));
}

} // namespace

QByteArray builtInLabelDesign() {
    static const QByteArray design = [] {
        QString s;
        s += QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n");
        s += QStringLiteral("<TfrxReport Version=\"6.9.0\" DotMatrixReport=\"False\" "
                            "IniFile=\"\\Software\\Fast Reports\" PreviewOptions.Buttons=\"4095\" "
                            "PreviewOptions.Zoom=\"1\" PrintOptions.Printer=\"Default\" "
                            "PrintOptions.PrintOnSheet=\"0\" ScriptLanguage=\"PascalScript\" "
                            "ScriptText.Text=\"\">\r\n");
        s += QStringLiteral("  <Variables>\r\n"
                            "    <item Name=\" MyVar\"/>\r\n"
                            "    <item Name=\"MyNameStick\"/>\r\n"
                            "    <item Name=\"MyTextStick\"/>\r\n"
                            "    <item Name=\"MyArtStick\"/>\r\n"
                            "    <item Name=\"MyMiniKiz\" Value=\"''\"/>\r\n"
                            "    <item Name=\"MyFullKiz\" Value=\"''\"/>\r\n"
                            "  </Variables>\r\n");
        s += QStringLiteral(
            "  <TfrxDataPage Name=\"Data\" Height=\"1000\" Left=\"0\" Top=\"0\" Width=\"1000\"/>\r\n");
        s += QStringLiteral(
            "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"58\" PaperHeight=\"40\" PaperSize=\"256\" "
            "LeftMargin=\"0\" RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\" "
            "ColumnWidth=\"0\" ColumnPositions.Text=\"\" Frame.Typ=\"0\" HGuides.Text=\"\" "
            "VGuides.Text=\"\">\r\n");
        s += memo("Memo1", 3, 9, 28, 13, "Times New Roman", -8, 0, 204, "haCenter", "[MyTextStick]");
        s += memo("Memo3", 3, 4, 28, 3, "Times New Roman", -8, 1, 204, "haCenter", "[MyArtStick]");
        s += picture("Picture1", 33, 4, 23, 23, sampleDataMatrix());
        s += picture("Picture2", 4, 28, 11, 7, placeholder());
        s += memo("Memo2", 3, 23, 29, 3, "Arial", -11, 0, 1, "haCenter", "[MyMiniKiz]");
        s += memo("Memo4", 32, 27, 24, 8, "Arial", -8, 0, 1, "haLeft", "[MyFullKiz]");
        s += QStringLiteral("  </TfrxReportPage>\r\n</TfrxReport>\r\n");
        return s.toUtf8();
    }();
    return design;
}

} // namespace tavrel::report
