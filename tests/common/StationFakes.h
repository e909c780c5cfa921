#pragma once
// Stand-ins for the print station's window and label engine where a test or benchmark looks at
// the codes a station prints, not at the labels.
#include "print/LabelEngine.h"
#include "print/PrintStation.h"
#include "report/PrintListener.h"
#include <QImage>
#include <QStringList>

// Prints every label it is asked to print and keeps each label's code, in order.
struct CodePrinter : tavrel::print::LabelEngine {
    QStringList handedOver;
    tavrel::print::LabelOutcome run(tavrel::print::LabelKind, tavrel::print::EngineAction action,
                                    const tavrel::print::LabelVariables& values,
                                    tavrel::report::PrintListener& listener) override {
        if (action != tavrel::print::EngineAction::Print || !listener.beforePrint(1))
            return tavrel::print::LabelOutcome::Cancelled;
        handedOver << values.MyFullKiz;
        listener.printed();
        return tavrel::print::LabelOutcome::Printed;
    }
    void setPicture(const QImage&) override {}
};

// A station window that shows nothing: texts split into their lines, a blank picture.
struct NoView : tavrel::print::StationView {
    QStringList showStickerText(const QString& t) override { return t.split(QStringLiteral("\r\n")); }
    QStringList showKizText(const QString& t) override { return t.split(QStringLiteral("\r\n")); }
    QImage renderPicture(const QString&) override { return QImage(4, 4, QImage::Format_RGB32); }
    void selectRow(int) override {}
    void countPrinted(tavrel::print::LabelKind) override {}
};
