/*
 * Sets up the label designer tests. It provides a label template in the report designer's XML form
 * and a fixture that owns a temporary folder, fake dialogs and a variable-value callback, and that
 * opens a LabelDesignerWindow on a file in that folder. openFixture writes the template before
 * opening it, so tests that need the template's objects call it instead of open. The two helpers
 * work the insert-variable menu that the properties panel exposes.
 */
#pragma once
#include "FakeDialogs.h"
#include "TestDir.h"
#include "report/ui/designer/LabelDesignerWindow.h"
#include <QAction>
#include <QMenu>
#include <deque>
#include <memory>
#include <ostream>

using namespace tavrel::report;

#ifndef TAVREL_QSTRING_PRINTTO // ReportTestSupport.h has the same
#define TAVREL_QSTRING_PRINTTO
// Lets gtest print QString values as quoted text in failure messages. The guard macro stops a
// second definition when ReportTestSupport.h is included as well.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
#endif

// A label template as the report designer writes one: a memo with an event handler the engine
// ignores, a DataMatrix object and a band holding an object of an unknown class.
inline QByteArray fixtureTemplate() {
    // Numbers use a decimal comma, as in "11,33859". Tests compare saved lines against these exact
    // lines, so any edit here changes what those tests expect.
    const char* lines[] = {
        R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>)",
        R"(<TfrxReport Version="6.9.0" DotMatrixReport="False" PrintOptions.Printer="Default" PrintOptions.PrintOnSheet="0" ScriptLanguage="PascalScript" ScriptText.Text="begin&#13;&#10;&#13;&#10;end.">)",
        R"(  <Variables>)",
        R"(    <item Name=" MyVar"/>)",
        R"(    <item Name="ShopName" Value="'Лавка'"/>)",
        R"(  </Variables>)",
        R"(  <TfrxDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000"/>)",
        R"(  <TfrxReportPage Name="Page1" PaperWidth="58" PaperHeight="40" PaperSize="256" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0" ColumnWidth="0" ColumnPositions.Text="" Frame.Typ="0" MirrorMode="0" HGuides.Text="" VGuides.Text="">)",
        R"(    <TfrxMemoView Name="Memo1" Left="11,33859" Top="34,01577" Width="105,82684" Height="49,13389" OnBeforePrint="Memo1OnBeforePrint" Font.Charset="204" Font.Color="0" Font.Height="-8" Font.Name="Times New Roman" Font.Style="0" HAlign="haCenter" ParentFont="False" Text="[MyTextStick]"/>)",
        R"(    <TfrxBarcode2DView Name="Barcode2D1" Left="124,72449" Top="15,11812" Width="86" Height="86" BarType="bcCodeDataMatrix" BarProperties.CodePage="1251" BarProperties.SymbolSize="AutoSize" Rotation="0" ShowText="False" HexData="3100320033" Zoom="1" FontScaled="True" QuietZone="0"/>)",
        R"(    <TfrxPageFooter Name="PageFooter1" Height="22,67718" Top="120" Width="219,21274">)",
        R"(      <TfrxGaugeView Name="Gauge1" Left="3,77953" Top="0" Width="30" Height="15" Gauge.Kind="gkLinear"/>)",
        R"(    </TfrxPageFooter>)",
        R"(  </TfrxReportPage>)",
        R"(</TfrxReport>)",
    };
    QByteArray out;
    // Each line gets a CRLF ending. The designer keeps these endings when it writes lines back, as
    // the variables test checks with "\r\n".
    for (const char* l : lines)
        out += QByteArray(l) + "\r\n";
    return out;
}

struct DesignerFixture {
    TestDir dir;
    FakeDialogs dialogs;
    // Only MyArtStick has a value here, so previews show it as "АРТ-42"; every other name yields
    // nullopt.
    std::function<std::optional<QString>(const QString&)> values =
        [](const QString& name) -> std::optional<QString> {
        if (name == QLatin1String("MyArtStick"))
            return QStringLiteral("АРТ-42");
        return std::nullopt;
    };

    std::unique_ptr<LabelDesignerWindow> open(const QString& file) {
        return std::make_unique<LabelDesignerWindow>(dir.path(file), dialogs, values);
    }
    std::unique_ptr<LabelDesignerWindow> openFixture(const QString& file = QStringLiteral("label.fr3")) {
        // Overwrites any file of that name, so each call starts from the unedited template.
        TestDir::write(dir.path(file), fixtureTemplate());
        return open(file);
    }
};

// Triggers the insert-variable menu entry of that name.
inline bool insertVariableFromMenu(LabelDesignerWindow& w, const QString& name) {
    QMenu* menu = w.properties()->variableMenu();
    // The signal is emitted by hand, as a real popup would, so handlers connected to aboutToShow
    // run before the actions are read. Returns false when no entry has exactly that text.
    emit menu->aboutToShow();
    for (QAction* a : menu->actions()) {
        if (a->text() == name) {
            a->trigger();
            return true;
        }
    }
    return false;
}

inline QStringList menuEntries(LabelDesignerWindow& w) {
    QMenu* menu = w.properties()->variableMenu();
    emit menu->aboutToShow();
    QStringList out;
    for (QAction* a : menu->actions()) {
        // Separators are skipped, so the list holds only the entry texts.
        if (!a->isSeparator())
            out << a->text();
    }
    return out;
}
