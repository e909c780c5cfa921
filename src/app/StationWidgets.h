#pragma once
#include "app/Unit_main.h"
#include "print/PrintStation.h"
#include "print/ui/PictureStep.h"
#include "print/ui/TextBoxLines.h"
#include "print/ui/ZintBarcodeComponent.h"
#include "table/ui/TableGrid.h"
#include <QCheckBox>
#include <QSpinBox>

// The station's view of the window: the text boxes, the picture, the grid and the counters.
class StationWidgets : public tavrel::print::StationView {
  public:
    explicit StationWidgets(Tmainform& w) : w_(w) {}
    QStringList showStickerText(const QString& text) override {
        return tavrel::print::showAndSplit(*w_.RichEdit1, text);
    }
    QStringList showKizText(const QString& text) override {
        return tavrel::print::showAndSplit(*w_.RichEdit2, text);
    }
    QImage renderPicture(const QString& kizCode) override {
        w_.zc1->Barcode().SetGS1(w_.chbx_gs1->isChecked());
        return tavrel::print::runPictureStep(*w_.zc1, *w_.Image_kiz, kizCode, w_.my_dir());
    }
    void selectRow(int row) override { w_.sg_kis->selectRow(row); }
    void countPrinted(tavrel::print::LabelKind kind) override {
        QSpinBox* counters[] = {w_.se_count_print_KIS, w_.se_count_print, w_.se_count_print_etc};
        QSpinBox* counter = counters[int(kind)];
        bool ok = false;
        const int value = counter->cleanText().toInt(&ok);
        counter->setValue(qBound(0, (ok ? value : 0) + 1, 1200));
    }

  private:
    Tmainform& w_;
};
