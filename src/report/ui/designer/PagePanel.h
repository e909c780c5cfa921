#pragma once
#include "report/ui/designer/DesignDocument.h"
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class QPlainTextEdit;
class QPushButton;

namespace tavrel::report {

// Paper, orientation and margins of the page, and the template's print settings.
class PagePanel : public QWidget {
    Q_OBJECT
  public:
    explicit PagePanel(DesignDocument& document, QWidget* parent = nullptr);

    // Paper sizes offered, in millimetres as the label lies (width × height); the last entry is "custom".
    struct Preset {
        const char* title;
        double width, height;
        int paperSize;
    };
    static const std::vector<Preset>& presets();

    QComboBox* paperBox() const { return paper_; }
    QDoubleSpinBox* widthBox() const { return width_; }
    QDoubleSpinBox* heightBox() const { return height_; }
    QComboBox* orientationBox() const { return orientation_; }
    QDoubleSpinBox* margin(int i) const { return margins_[i]; } // 0 left, 1 top, 2 right, 3 bottom
    QComboBox* printerBox() const { return printer_; }
    QSpinBox* copiesBox() const { return copies_; }
    QCheckBox* showDialogBox() const { return showDialog_; }
    // The template's variables, one a line: "Name = expression", "Name" without a value, and
    // " Category" with a leading blank. Applied by applyVariables().
    QPlainTextEdit* variablesEdit() const { return variables_; }
    void applyVariables();

    void refresh();

  private:
    void applyPreset(int index);
    void applySize();
    void applyOrientation(int index);
    void applyMargins();
    void applyPrint();

    DesignDocument& doc_;
    bool updating_ = false;
    QComboBox* paper_ = nullptr;
    QDoubleSpinBox* width_ = nullptr;
    QDoubleSpinBox* height_ = nullptr;
    QComboBox* orientation_ = nullptr;
    QDoubleSpinBox* margins_[4] = {};
    QComboBox* printer_ = nullptr;
    QSpinBox* copies_ = nullptr;
    QCheckBox* showDialog_ = nullptr;
    QPlainTextEdit* variables_ = nullptr;
    QPushButton* applyVariables_ = nullptr;
};

} // namespace tavrel::report
