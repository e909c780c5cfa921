#pragma once
#include "platform/Dialogs.h"
#include "report/ui/designer/DesignCanvas.h"
#include <QWidget>

namespace tavrel::platform {
class Dialogs;
}
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace tavrel::report {

// The properties of the selected objects. Every change goes straight into the template; with
// several objects selected it applies to each of them that has the property.
class PropertiesPanel : public QWidget {
    Q_OBJECT
  public:
    PropertiesPanel(DesignDocument& document, DesignCanvas& canvas, platform::Dialogs& dialogs,
                    QWidget* parent = nullptr);

    QLineEdit* nameEdit() const { return name_; }
    QDoubleSpinBox* geometry(int i) const { return geometry_[i]; } // 0 left, 1 top, 2 width, 3 height
    QPlainTextEdit* textEdit() const { return text_; }
    QMenu* variableMenu() const { return variables_; }
    QFontComboBox* fontBox() const { return fontName_; }
    QDoubleSpinBox* fontSize() const { return fontSize_; }
    QCheckBox* bold() const { return bold_; }
    QComboBox* hAlign() const { return hAlign_; }
    QCheckBox* wordWrap() const { return wordWrap_; }
    QCheckBox* frameSide(int i) const { return frameSides_[i]; } // 0 left, 1 right, 2 top, 3 bottom
    QCheckBox* fill() const { return fill_; }
    QComboBox* rotation() const { return rotation_; }
    QComboBox* barType() const { return barType_; }
    QComboBox* barExpression() const { return barExpression_; }
    QLineEdit* barText() const { return barText_; }
    QCheckBox* barGs1() const { return barGs1_; }

    // Inserts "[name]" at the cursor of the text field.
    void insertVariable(const QString& name);
    // Asks for an image file and puts it into the selected pictures.
    void loadPicture();
    void refresh();

  private:
    const DesignItem* primary() const;
    QStringList keys() const;
    void fillVariableMenu();
    void applyGeometry(int which);
    void applyFont();
    void applyFrame();
    void applyName();
    void applyBarcodeData();
    void fillBarTypes(bool twoD);
    void chooseColor(int which);
    void showColor(QToolButton* button, const QColor& color);

    DesignDocument& doc_;
    DesignCanvas& canvas_;
    platform::Dialogs& dialogs_;
    bool updating_ = false;
    QString shownFamily_; // what the font box showed for the template's font name

    QLabel* kind_ = nullptr;
    QLineEdit* name_ = nullptr;
    QDoubleSpinBox* geometry_[4] = {};
    QGroupBox* textGroup_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QMenu* variables_ = nullptr;
    QFontComboBox* fontName_ = nullptr;
    QDoubleSpinBox* fontSize_ = nullptr;
    QCheckBox* bold_ = nullptr;
    QCheckBox* italic_ = nullptr;
    QCheckBox* underline_ = nullptr;
    QToolButton* fontColor_ = nullptr;
    QComboBox* hAlign_ = nullptr;
    QComboBox* vAlign_ = nullptr;
    QCheckBox* wordWrap_ = nullptr;
    QGroupBox* frameGroup_ = nullptr;
    QCheckBox* frameSides_[4] = {};
    QDoubleSpinBox* frameWidth_ = nullptr;
    QToolButton* frameColor_ = nullptr;
    QGroupBox* fillGroup_ = nullptr;
    QCheckBox* fill_ = nullptr;
    QToolButton* fillColor_ = nullptr;
    QGroupBox* pictureGroup_ = nullptr;
    QCheckBox* stretched_ = nullptr;
    QCheckBox* keepAspect_ = nullptr;
    QCheckBox* center_ = nullptr;
    QGroupBox* shapeGroup_ = nullptr;
    QComboBox* shape_ = nullptr;
    QGroupBox* lineGroup_ = nullptr;
    QComboBox* rotation_ = nullptr;
    QGroupBox* barcodeGroup_ = nullptr;
    QComboBox* barType_ = nullptr;
    QComboBox* barExpression_ = nullptr;
    QLineEdit* barText_ = nullptr;
    QCheckBox* barShowText_ = nullptr;
    QCheckBox* barGs1_ = nullptr;
    bool barTypesTwoD_ = false;
    QCheckBox* diagonal_ = nullptr;
    QWidget* body_ = nullptr;
    QLabel* empty_ = nullptr;
};

} // namespace tavrel::report
