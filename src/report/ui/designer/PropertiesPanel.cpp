/*
 * Edits the properties of the objects selected on the design canvas. The first selected item
 * (primary()) supplies the values the widgets show, while every change goes to the DesignDocument
 * for all selected keys, so one edit applies to the whole selection. refresh() runs on the
 * canvas's selectionChanged and the document's changed signals. It shows only the groups that fit
 * the primary object's kind, and it sets updating_ while filling the widgets so the handlers,
 * which check updating_, do not write those values back. Colours, files, pictures and warnings go
 * through platform::Dialogs.
 */
#include "report/ui/designer/PropertiesPanel.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "report/ui/designer/LabelVariableNames.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace tavrel::report {

namespace {

// The frame's side check boxes, in the order they are laid out.
constexpr FrameSide kFrameSideOrder[] = {FrameSide::Left, FrameSide::Right, FrameSide::Top,
                                         FrameSide::Bottom};

// Millimetre box with 0.01 mm resolution and a 2000 mm upper bound. Without keyboard tracking, a
// typed value reaches the document only once typing ends.
QDoubleSpinBox* mmBox(QWidget* parent, double min) {
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(min, 2000);
    box->setDecimals(2);
    box->setSingleStep(0.1);
    box->setSuffix(QStringLiteral(" мм"));
    box->setKeyboardTracking(false);
    return box;
}

// The barcode kinds the designer offers, by the template's BarType names.
struct BarTypeName {
    // The name stored in the template, kept as item data and looked up by findData() in refresh().
    const char* barType;
    // Text shown in the combo box.
    const char* shown;
};
// One-dimensional kinds. fillBarTypes() offers this list or kBarTypes2D according to the object's
// twoD flag.
constexpr BarTypeName kBarTypes1D[] = {{"bcCode128", "Code 128"},
                                       {"bcCode128A", "Code 128 A"},
                                       {"bcCode128B", "Code 128 B"},
                                       {"bcCode128C", "Code 128 C"},
                                       {"bcCodeEAN128", "GS1-128 (EAN-128)"},
                                       {"bcCodeEAN13", "EAN-13"},
                                       {"bcCodeEAN8", "EAN-8"},
                                       {"bcCodeUPC_A", "UPC-A"},
                                       {"bcCode39", "Code 39"},
                                       {"bcCode_2_5_interleaved", "Interleaved 2 of 5"},
                                       {"bcCode93", "Code 93"},
                                       {"bcCodeCodabar", "Codabar"}};
constexpr BarTypeName kBarTypes2D[] = {{"bcCodeDataMatrix", "DataMatrix"},
                                       {"bcCodeQR", "QR"},
                                       {"bcCodePDF417", "PDF417"},
                                       {"bcCodeAztec", "Aztec"}};

// Text for the kind label. Barcodes add their BarType name, and an object of kind Other is named
// by its class name.
QString kindName(const ReportObject& o) {
    switch (o.kind) {
    case ObjectKind::Memo:
        return QStringLiteral("Текст");
    case ObjectKind::Picture:
        return QStringLiteral("Рисунок");
    case ObjectKind::Line:
        return QStringLiteral("Линия");
    case ObjectKind::Shape:
        return o.shape == ShapeKind::Ellipse ? QStringLiteral("Эллипс") : QStringLiteral("Фигура");
    case ObjectKind::Barcode:
        return QStringLiteral("%1 (%2)").arg(o.barcode.twoD ? QStringLiteral("Двумерный штрихкод")
                                                            : QStringLiteral("Штрихкод"),
                                             o.barcode.barType);
    case ObjectKind::Other:
        break;
    }
    return QStringLiteral("Объект %1 (не рисуется, сохраняется как есть)").arg(o.className);
}

} // namespace

PropertiesPanel::PropertiesPanel(DesignDocument& document, DesignCanvas& canvas, platform::Dialogs& dialogs,
                                 QWidget* parent)
    : QWidget(parent), doc_(document), canvas_(canvas), dialogs_(dialogs) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    // Shown instead of body_ while nothing is selected; refresh() switches between the two.
    empty_ = new QLabel(
        QStringLiteral("Выберите объект на макете или добавьте новый кнопками панели инструментов."), this);
    empty_->setWordWrap(true);
    empty_->setStyleSheet(QStringLiteral("color: #666;"));
    outer->addWidget(empty_);
    body_ = new QWidget(this);
    outer->addWidget(body_);
    outer->addStretch(1);
    auto* layout = new QVBoxLayout(body_);
    layout->setContentsMargins(0, 0, 0, 0);

    // Name and kind.
    auto* general = new QGroupBox(QStringLiteral("Объект"), body_);
    auto* gf = new QFormLayout(general);
    kind_ = new QLabel(general);
    kind_->setWordWrap(true);
    name_ = new QLineEdit(general);
    name_->setToolTip(
        QStringLiteral("Имя объекта в шаблоне; рисунок с кодом DataMatrix называется Picture1"));
    gf->addRow(QStringLiteral("Вид:"), kind_);
    gf->addRow(QStringLiteral("Имя:"), name_);
    rotation_ = new QComboBox(general);
    rotation_->setEditable(true);
    rotation_->setAccessibleName(QStringLiteral("Поворот"));
    rotation_->setToolTip(QStringLiteral("Угол поворота против часовой стрелки, в градусах"));
    // The editable combo box offers the four right angles but accepts any whole number typed in.
    for (int degrees : {0, 90, 180, 270})
        rotation_->addItem(QString::number(degrees));
    gf->addRow(QStringLiteral("Поворот:"), rotation_);
    // Text that is not a whole number, such as an empty box or '45.5', is ignored and leaves the
    // rotation unchanged.
    connect(rotation_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        bool ok = false;
        const int degrees = text.trimmed().toInt(&ok);
        if (!updating_ && ok)
            doc_.setRotation(keys(), degrees);
    });
    // The name is applied when editing ends, not on every keystroke, because applyName() may have
    // the rename refused.
    connect(name_, &QLineEdit::editingFinished, this, &PropertiesPanel::applyName);
    layout->addWidget(general);

    // Position and size.
    auto* place = new QGroupBox(QStringLiteral("Положение и размер"), body_);
    auto* pg = new QGridLayout(place);
    const char* labels[] = {"Слева:", "Сверху:", "Ширина:", "Высота:"};
    // Left and top fill row 0, width and height row 1. Each index is captured for applyGeometry()
    // so it knows which value changed.
    for (int i = 0; i < 4; ++i) {
        geometry_[i] = mmBox(place, i < 2 ? -2000 : -2000);
        geometry_[i]->setAccessibleName(QString::fromUtf8(labels[i]).chopped(1));
        pg->addWidget(new QLabel(QString::fromUtf8(labels[i]), place), i / 2, (i % 2) * 2);
        pg->addWidget(geometry_[i], i / 2, (i % 2) * 2 + 1);
        connect(geometry_[i], &QDoubleSpinBox::valueChanged, this, [this, i] { applyGeometry(i); });
    }
    layout->addWidget(place);

    // Text.
    textGroup_ = new QGroupBox(QStringLiteral("Текст"), body_);
    auto* tl = new QVBoxLayout(textGroup_);
    text_ = new QPlainTextEdit(textGroup_);
    text_->setAccessibleName(QStringLiteral("Текст объекта"));
    text_->setFixedHeight(74);
    text_->setToolTip(QStringLiteral("Выражения в квадратных скобках, например [MyArtStick], заменяются "
                                     "значениями при печати"));
    tl->addWidget(text_);
    // Every keystroke writes the whole text to all selected objects. The change signal then runs
    // refresh(), which finds the same text and leaves the editor untouched.
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        if (!updating_)
            doc_.setText(keys(), text_->toPlainText());
    });
    auto* insert = new QToolButton(textGroup_);
    insert->setText(QStringLiteral("Вставить переменную"));
    insert->setPopupMode(QToolButton::InstantPopup);
    insert->setToolButtonStyle(Qt::ToolButtonTextOnly);
    variables_ = new QMenu(insert);
    insert->setMenu(variables_);
    // The menu is rebuilt each time it opens, so variables added to the template since the last
    // opening are listed. The call below also fills it once up front.
    connect(variables_, &QMenu::aboutToShow, this, &PropertiesPanel::fillVariableMenu);
    fillVariableMenu();
    tl->addWidget(insert, 0, Qt::AlignLeft);

    auto* ff = new QFormLayout();
    fontName_ = new QFontComboBox(textGroup_);
    fontSize_ = new QDoubleSpinBox(textGroup_);
    fontSize_->setRange(1, 300);
    fontSize_->setDecimals(1);
    fontSize_->setSingleStep(0.5);
    fontSize_->setSuffix(QStringLiteral(" пт"));
    fontSize_->setKeyboardTracking(false);
    ff->addRow(QStringLiteral("Шрифт:"), fontName_);
    auto* styleRow = new QHBoxLayout();
    styleRow->addWidget(fontSize_);
    bold_ = new QCheckBox(QStringLiteral("Ж"), textGroup_);
    bold_->setToolTip(QStringLiteral("Полужирный"));
    QFont bf = bold_->font();
    bf.setBold(true);
    bold_->setFont(bf);
    italic_ = new QCheckBox(QStringLiteral("К"), textGroup_);
    italic_->setToolTip(QStringLiteral("Курсив"));
    QFont itf = italic_->font();
    itf.setItalic(true);
    italic_->setFont(itf);
    underline_ = new QCheckBox(QStringLiteral("Ч"), textGroup_);
    underline_->setToolTip(QStringLiteral("Подчёркнутый"));
    QFont uf = underline_->font();
    uf.setUnderline(true);
    underline_->setFont(uf);
    fontColor_ = new QToolButton(textGroup_);
    fontColor_->setToolTip(QStringLiteral("Цвет текста"));
    styleRow->addWidget(bold_);
    styleRow->addWidget(italic_);
    styleRow->addWidget(underline_);
    styleRow->addWidget(fontColor_);
    styleRow->addStretch(1);
    ff->addRow(QStringLiteral("Размер:"), styleRow);
    hAlign_ = new QComboBox(textGroup_);
    hAlign_->addItems({QStringLiteral("По левому краю"), QStringLiteral("По правому краю"),
                       QStringLiteral("По центру"), QStringLiteral("По ширине")});
    vAlign_ = new QComboBox(textGroup_);
    vAlign_->addItems({QStringLiteral("Сверху"), QStringLiteral("Снизу"), QStringLiteral("По центру")});
    ff->addRow(QStringLiteral("По горизонтали:"), hAlign_);
    ff->addRow(QStringLiteral("По вертикали:"), vAlign_);
    wordWrap_ = new QCheckBox(QStringLiteral("Переносить слова"), textGroup_);
    ff->addRow(QString(), wordWrap_);
    tl->addLayout(ff);
    connect(fontName_, &QFontComboBox::currentFontChanged, this, &PropertiesPanel::applyFont);
    connect(fontSize_, &QDoubleSpinBox::valueChanged, this, &PropertiesPanel::applyFont);
    for (QCheckBox* b : {bold_, italic_, underline_})
        connect(b, &QCheckBox::toggled, this, &PropertiesPanel::applyFont);
    // The values 0, 1 and 2 select the text, frame and fill colour in chooseColor().
    connect(fontColor_, &QToolButton::clicked, this, [this] { chooseColor(0); });
    // The index is cast straight to HAlign, so the item order here must follow the enum's order;
    // the same holds for vAlign_ and shape_.
    connect(hAlign_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!updating_)
            doc_.setHAlign(keys(), HAlign(i));
    });
    connect(vAlign_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!updating_)
            doc_.setVAlign(keys(), VAlign(i));
    });
    connect(wordWrap_, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_)
            doc_.setWordWrap(keys(), on);
    });
    layout->addWidget(textGroup_);

    // Picture.
    pictureGroup_ = new QGroupBox(QStringLiteral("Рисунок"), body_);
    auto* pl = new QVBoxLayout(pictureGroup_);
    auto* load = new QPushButton(QStringLiteral("Загрузить из файла…"), pictureGroup_);
    connect(load, &QPushButton::clicked, this, &PropertiesPanel::loadPicture);
    pl->addWidget(load, 0, Qt::AlignLeft);
    stretched_ = new QCheckBox(QStringLiteral("Растянуть по размеру объекта"), pictureGroup_);
    keepAspect_ = new QCheckBox(QStringLiteral("Сохранять пропорции"), pictureGroup_);
    center_ = new QCheckBox(QStringLiteral("По центру"), pictureGroup_);
    for (QCheckBox* b : {stretched_, keepAspect_, center_}) {
        pl->addWidget(b);
        // Each of the three boxes sends all three flags together.
        connect(b, &QCheckBox::toggled, this, [this] {
            if (!updating_)
                doc_.setPictureFlags(keys(), stretched_->isChecked(), keepAspect_->isChecked(),
                                     center_->isChecked());
        });
    }
    layout->addWidget(pictureGroup_);

    // Shapes and lines.
    shapeGroup_ = new QGroupBox(QStringLiteral("Фигура"), body_);
    auto* sl = new QVBoxLayout(shapeGroup_);
    shape_ = new QComboBox(shapeGroup_);
    shape_->addItems({QStringLiteral("Прямоугольник"), QStringLiteral("Скруглённый прямоугольник"),
                      QStringLiteral("Эллипс"), QStringLiteral("Треугольник"), QStringLiteral("Ромб"),
                      QStringLiteral("Диагональ ╱"), QStringLiteral("Диагональ ╲")});
    sl->addWidget(shape_);
    connect(shape_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!updating_)
            doc_.setShape(keys(), ShapeKind(i));
    });
    layout->addWidget(shapeGroup_);
    lineGroup_ = new QGroupBox(QStringLiteral("Линия"), body_);
    auto* ll = new QVBoxLayout(lineGroup_);
    diagonal_ =
        new QCheckBox(QStringLiteral("Наклонная (из левого верхнего угла в правый нижний)"), lineGroup_);
    ll->addWidget(diagonal_);
    connect(diagonal_, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_)
            doc_.setDiagonal(keys(), on);
    });
    layout->addWidget(lineGroup_);

    // Barcodes.
    barcodeGroup_ = new QGroupBox(QStringLiteral("Штрихкод"), body_);
    auto* barForm = new QFormLayout(barcodeGroup_);
    barType_ = new QComboBox(barcodeGroup_);
    barType_->setAccessibleName(QStringLiteral("Вид штрихкода"));
    barForm->addRow(QStringLiteral("Вид:"), barType_);
    barExpression_ = new QComboBox(barcodeGroup_);
    barExpression_->setEditable(true);
    barExpression_->setAccessibleName(QStringLiteral("Данные из переменной"));
    barExpression_->setToolTip(
        QStringLiteral("Выражение без квадратных скобок, например <MyFullKiz>; пустое — "
                       "печатается текст ниже"));
    barForm->addRow(QStringLiteral("Переменная:"), barExpression_);
    barText_ = new QLineEdit(barcodeGroup_);
    barText_->setAccessibleName(QStringLiteral("Текст штрихкода"));
    barForm->addRow(QStringLiteral("Текст:"), barText_);
    barShowText_ = new QCheckBox(QStringLiteral("Показывать текст под кодом"), barcodeGroup_);
    barForm->addRow(QString(), barShowText_);
    barGs1_ = new QCheckBox(QStringLiteral("GS1: данные вида (01)…(21)…"), barcodeGroup_);
    barForm->addRow(QString(), barGs1_);
    // The item data, not the shown text, holds the BarType name sent to the document.
    connect(barType_, &QComboBox::currentIndexChanged, this, [this] {
        if (!updating_)
            doc_.setBarType(keys(), barType_->currentData().toString());
    });
    // The expression and the text are always sent as a pair, whichever one changed. The text box
    // reacts only to the operator's edits (textEdited), not to setText() calls from refresh().
    connect(barExpression_, &QComboBox::currentTextChanged, this, &PropertiesPanel::applyBarcodeData);
    connect(barText_, &QLineEdit::textEdited, this, &PropertiesPanel::applyBarcodeData);
    connect(barShowText_, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_)
            doc_.setBarcodeShowText(keys(), on);
    });
    connect(barGs1_, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_)
            doc_.setBarcodeGs1(keys(), on);
    });
    layout->addWidget(barcodeGroup_);

    // Frame.
    frameGroup_ = new QGroupBox(QStringLiteral("Рамка и линия"), body_);
    auto* fg = new QGridLayout(frameGroup_);
    const char* sides[] = {"Слева", "Справа", "Сверху", "Снизу"};
    // Laid out two per row by i / 2 and i % 2. kFrameSideOrder maps each index to its side, so the
    // label order here must match it.
    for (int i = 0; i < 4; ++i) {
        frameSides_[i] = new QCheckBox(QString::fromUtf8(sides[i]), frameGroup_);
        fg->addWidget(frameSides_[i], i / 2, i % 2);
        connect(frameSides_[i], &QCheckBox::toggled, this, &PropertiesPanel::applyFrame);
    }
    frameWidth_ = new QDoubleSpinBox(frameGroup_);
    frameWidth_->setRange(0.1, 50);
    frameWidth_->setDecimals(1);
    frameWidth_->setSingleStep(0.5);
    frameWidth_->setSuffix(QStringLiteral(" пикс."));
    frameWidth_->setKeyboardTracking(false);
    frameColor_ = new QToolButton(frameGroup_);
    frameColor_->setToolTip(QStringLiteral("Цвет рамки"));
    fg->addWidget(new QLabel(QStringLiteral("Толщина:"), frameGroup_), 2, 0);
    auto* wr = new QHBoxLayout();
    wr->addWidget(frameWidth_);
    wr->addWidget(frameColor_);
    fg->addLayout(wr, 2, 1);
    connect(frameWidth_, &QDoubleSpinBox::valueChanged, this, &PropertiesPanel::applyFrame);
    connect(frameColor_, &QToolButton::clicked, this, [this] { chooseColor(1); });
    layout->addWidget(frameGroup_);

    // Fill.
    fillGroup_ = new QGroupBox(QStringLiteral("Заливка"), body_);
    auto* fl = new QHBoxLayout(fillGroup_);
    fill_ = new QCheckBox(QStringLiteral("Залить фон"), fillGroup_);
    fillColor_ = new QToolButton(fillGroup_);
    fillColor_->setToolTip(QStringLiteral("Цвет заливки"));
    fl->addWidget(fill_);
    fl->addWidget(fillColor_);
    fl->addStretch(1);
    // Turning the fill on keeps the primary's colour when it has one and otherwise uses white.
    // Turning it off stores an invalid QColor, which refresh() reads as no fill.
    connect(fill_, &QCheckBox::toggled, this, [this](bool on) {
        if (updating_ || !primary())
            return;
        const QColor current = primary()->object.fill;
        doc_.setFill(keys(), on ? (current.isValid() ? current : QColor(Qt::white)) : QColor());
    });
    connect(fillColor_, &QToolButton::clicked, this, [this] { chooseColor(2); });
    layout->addWidget(fillGroup_);

    connect(&canvas_, &DesignCanvas::selectionChanged, this, &PropertiesPanel::refresh);
    connect(&doc_, &DesignDocument::changed, this, &PropertiesPanel::refresh);
    refresh();
}

// The item for the first key of the canvas selection, or null when nothing is selected. Every
// handler that needs current values reads them from this item.
const DesignItem* PropertiesPanel::primary() const {
    return canvas_.selection().isEmpty() ? nullptr : doc_.item(canvas_.selection().front());
}

// Selection keys passed to the document setters, so an edit reaches every selected object, not
// only the primary.
QStringList PropertiesPanel::keys() const {
    return canvas_.selection();
}

// Label variables come first. Template variables that are not already label variables follow under
// their own section heading, which is added only when at least one such name exists.
void PropertiesPanel::fillVariableMenu() {
    variables_->clear();
    for (const QString& name : labelVariableNames())
        variables_->addAction(name, this, [this, name] { insertVariable(name); });
    const QStringList own = doc_.templateVariables();
    bool first = true;
    for (const QString& name : own) {
        if (labelVariableNames().contains(name))
            continue;
        if (first)
            variables_->addSection(QStringLiteral("Переменные шаблона"));
        first = false;
        variables_->addAction(name, this, [this, name] { insertVariable(name); });
    }
}

// Inserts '[name]' at the cursor in the bracket form the text's tool tip describes; the resulting
// textChanged writes the text to the document.
void PropertiesPanel::insertVariable(const QString& name) {
    text_->insertPlainText(QStringLiteral("[%1]").arg(name));
    text_->setFocus();
}

// Does nothing without a selection or when the file dialog returns an empty path. A file that
// cannot be opened, or an AppError thrown by setPicture, ends in an error message.
void PropertiesPanel::loadPicture() {
    if (!primary())
        return;
    const QString path =
        dialogs_.openFile(QStringLiteral("Изображения (*.bmp *.png *.jpg *.jpeg);;Все файлы (*)"), QString());
    if (path.isEmpty())
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        dialogs_.error(QStringLiteral("Не удалось открыть файл %1: %2").arg(path, f.errorString()));
        return;
    }
    try {
        doc_.setPicture(keys(), f.readAll());
    } catch (const platform::AppError& e) {
        dialogs_.error(QStringLiteral("%1: %2").arg(e.message(), path));
    }
}

// Works only when exactly one object is selected, and skips an unchanged name. When rename()
// refuses, the reason it fills in is shown and refresh() puts the old name back into the box. On
// success the canvas selection is set to the new name so it stays on the renamed object.
void PropertiesPanel::applyName() {
    const DesignItem* item = primary();
    if (updating_ || !item || canvas_.selection().size() != 1)
        return;
    const QString name = name_->text().trimmed();
    if (name == item->object.name)
        return;
    const QString key = item->key;
    QString why;
    if (!doc_.rename(key, name, &why)) {
        dialogs_.warning(why);
        refresh();
        return;
    }
    canvas_.setSelection({name});
}

// Starts from the primary's rectangle in millimetres and changes only the edited value: moveLeft
// and moveTop keep the size, while setWidth and setHeight keep the top-left corner. The four flags
// tell setRectMm() which of the four values was edited.
void PropertiesPanel::applyGeometry(int which) {
    const DesignItem* item = primary();
    if (updating_ || !item)
        return;
    QRectF r = item->rectMm();
    const double v = geometry_[which]->value();
    switch (which) {
    case 0:
        r.moveLeft(v);
        break;
    case 1:
        r.moveTop(v);
        break;
    case 2:
        r.setWidth(v);
        break;
    case 3:
        r.setHeight(v);
        break;
    }
    doc_.setRectMm(keys(), r, which == 0, which == 1, which == 2, which == 3);
}

void PropertiesPanel::applyFont() {
    const DesignItem* item = primary();
    if (updating_ || !item)
        return;
    FontSpec f = item->object.font;
    // A font the system lacks shows as another family: keep the template's name unless the operator chose
    // one.
    if (fontName_->currentFont().family() != shownFamily_)
        f.name = fontName_->currentFont().family();
    // Stores the size as a negative pixel height at 96 pixels per 72 points. For example, 12 pt
    // becomes -16, and refresh() turns it back as abs(-16) * 72 / 96 = 12 pt. Rounding to whole
    // pixels shifts some sizes: 10 pt is stored as -13 and shown again as 9.75 pt.
    f.height = -int(std::lround(fontSize_->value() * 96.0 / 72.0));
    // Strike-out has no control here; it stays as the template has it.
    f.style.setFlag(FontStyle::Bold, bold_->isChecked());
    f.style.setFlag(FontStyle::Italic, italic_->isChecked());
    f.style.setFlag(FontStyle::Underline, underline_->isChecked());
    doc_.setFont(keys(), f);
}

// The sides are rebuilt from all four boxes rather than toggled one by one. The colour and any
// other frame fields come from the primary, and the result goes to every selected object.
void PropertiesPanel::applyFrame() {
    const DesignItem* item = primary();
    if (updating_ || !item)
        return;
    FrameSpec f = item->object.frame;
    f.sides = {};
    for (int i = 0; i < 4; ++i)
        f.sides.setFlag(kFrameSideOrder[i], frameSides_[i]->isChecked());
    f.width = frameWidth_->value();
    doc_.setFrame(keys(), f);
}

// which is 0 for text, 1 for frame and 2 for fill colour. The dialog starts at the primary's
// current colour, and a cancelled dialog (no value) changes nothing. Font and frame keep the
// primary's other fields, so with several objects selected all of them receive the primary's font
// or frame with the new colour.
void PropertiesPanel::chooseColor(int which) {
    const DesignItem* item = primary();
    if (!item)
        return;
    static const char* const titles[] = {"Цвет текста", "Цвет рамки", "Цвет заливки"};
    const QColor initial = which == 0   ? item->object.font.color
                           : which == 1 ? item->object.frame.color
                                        : item->object.fill;
    const std::optional<QColor> c = dialogs_.chooseColor(initial, QString::fromUtf8(titles[which]));
    if (!c)
        return;
    if (which == 0) {
        FontSpec f = item->object.font;
        f.color = *c;
        doc_.setFont(keys(), f);
    } else if (which == 1) {
        FrameSpec f = item->object.frame;
        f.color = *c;
        doc_.setFrame(keys(), f);
    } else {
        doc_.setFill(keys(), *c);
    }
}

// Draws a 22 × 14 swatch; the 21 × 13 rectangle keeps its one-pixel outline inside the pixmap. An
// invalid colour, meaning none, is shown as white hatching.
void PropertiesPanel::showColor(QToolButton* button, const QColor& color) {
    QPixmap swatch(22, 14);
    swatch.fill(Qt::transparent);
    QPainter p(&swatch);
    p.setPen(QColor(0x60, 0x60, 0x60));
    p.setBrush(color.isValid() ? QBrush(color) : QBrush(Qt::white, Qt::BDiagPattern));
    p.drawRect(0, 0, 21, 13);
    p.end();
    button->setIcon(QIcon(swatch));
    button->setIconSize(swatch.size());
}

// Rebuilds the kind list only when it is empty or the object switches between one- and
// two-dimensional codes. Moving between barcodes of the same family keeps the combo box as it is.
void PropertiesPanel::fillBarTypes(bool twoD) {
    if (barType_->count() > 0 && barTypesTwoD_ == twoD)
        return;
    barTypesTwoD_ = twoD;
    barType_->clear();
    if (twoD) {
        for (const BarTypeName& t : kBarTypes2D)
            barType_->addItem(QString::fromUtf8(t.shown), QString::fromLatin1(t.barType));
    } else {
        for (const BarTypeName& t : kBarTypes1D)
            barType_->addItem(QString::fromUtf8(t.shown), QString::fromLatin1(t.barType));
    }
}

// The expression is trimmed; the text is sent as typed.
void PropertiesPanel::applyBarcodeData() {
    if (!updating_)
        doc_.setBarcodeData(keys(), barExpression_->currentText().trimmed(), barText_->text());
}

// With nothing selected, only the hint is shown. Otherwise every widget is set from the primary
// object with updating_ on. Groups that do not fit its kind are hidden, although the picture,
// shape and line controls are set for every kind.
void PropertiesPanel::refresh() {
    const DesignItem* item = primary();
    empty_->setVisible(!item);
    body_->setVisible(item != nullptr);
    if (!item)
        return;
    updating_ = true;
    const ReportObject& o = item->object;
    const bool single = canvas_.selection().size() == 1;
    // With several objects selected, the kind label shows their count, and the name box is
    // disabled because a name belongs to one object.
    kind_->setText(single ? kindName(o)
                          : QStringLiteral("выбрано объектов: %1").arg(canvas_.selection().size()));
    name_->setEnabled(single);
    // The text is set only when it differs, so a refresh does not reset the box while it already
    // shows the object's name.
    if (name_->text() != o.name)
        name_->setText(o.name);
    const QRectF r = item->rectMm();
    const double values[] = {r.x(), r.y(), r.width(), r.height()};
    for (int i = 0; i < 4; ++i)
        geometry_[i]->setValue(values[i]);
    const bool memo = o.kind == ObjectKind::Memo;
    const bool barcode = o.kind == ObjectKind::Barcode;
    rotation_->setEnabled(memo || barcode);
    if (rotation_->currentText() != QString::number(o.rotation))
        rotation_->setEditText(QString::number(o.rotation));
    barcodeGroup_->setVisible(barcode);
    if (barcode) {
        fillBarTypes(o.barcode.twoD);
        int at = barType_->findData(o.barcode.barType);
        if (at < 0) { // a kind the list lacks is still shown as it is
            barType_->addItem(o.barcode.barType, o.barcode.barType);
            at = barType_->count() - 1;
        }
        barType_->setCurrentIndex(at);
        // The first entry is empty, meaning no expression; the rest are <name> for each label and
        // template variable, with a name found in both lists kept once. The list is rebuilt only
        // when its count differs.
        QStringList expressions{QString()};
        for (const QString& v : labelVariableNames() + doc_.templateVariables())
            expressions << QLatin1Char('<') + v + QLatin1Char('>');
        expressions.removeDuplicates();
        if (barExpression_->count() != expressions.size()) {
            barExpression_->clear();
            barExpression_->addItems(expressions);
        }
        if (barExpression_->currentText() != o.barcode.expression)
            barExpression_->setEditText(o.barcode.expression);
        if (barText_->text() != o.barcode.text)
            barText_->setText(o.barcode.text);
        barShowText_->setChecked(o.barcode.showText);
        // The GS1 option is shown only for DataMatrix.
        barGs1_->setVisible(o.barcode.barType == QLatin1String("bcCodeDataMatrix"));
        barGs1_->setChecked(o.barcode.gs1Rule);
    }
    textGroup_->setVisible(memo);
    if (memo) {
        QString t = o.text;
        // Line ends are normalised to the LF that QPlainTextEdit returns, so an unchanged text
        // compares equal and is not set again.
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        if (text_->toPlainText() != t)
            text_->setPlainText(t);
        fontName_->setCurrentFont(QFont(o.font.name));
        // Records the family the combo box actually chose, so applyFont() can tell whether the
        // operator picked another font or the box only shows a substitute.
        shownFamily_ = fontName_->currentFont().family();
        // Show the name the template asks for, even when the system draws it with a substitute.
        fontName_->setEditText(o.font.name);
        fontSize_->setValue(std::abs(o.font.height) * 72.0 / 96.0);
        bold_->setChecked(o.font.style.testFlag(FontStyle::Bold));
        italic_->setChecked(o.font.style.testFlag(FontStyle::Italic));
        underline_->setChecked(o.font.style.testFlag(FontStyle::Underline));
        showColor(fontColor_, o.font.color);
        hAlign_->setCurrentIndex(int(o.hAlign));
        vAlign_->setCurrentIndex(int(o.vAlign));
        wordWrap_->setChecked(o.wordWrap);
    }
    pictureGroup_->setVisible(o.kind == ObjectKind::Picture);
    stretched_->setChecked(o.stretched);
    keepAspect_->setChecked(o.keepAspectRatio);
    center_->setChecked(o.center);
    shapeGroup_->setVisible(o.kind == ObjectKind::Shape);
    shape_->setCurrentIndex(int(o.shape));
    lineGroup_->setVisible(o.kind == ObjectKind::Line);
    diagonal_->setChecked(o.diagonal);
    frameGroup_->setVisible(o.kind != ObjectKind::Other);
    // Frame side boxes appear only for text and pictures; the other kinds keep just the width and
    // colour controls.
    const bool sides = o.kind == ObjectKind::Memo || o.kind == ObjectKind::Picture;
    for (int i = 0; i < 4; ++i) {
        frameSides_[i]->setVisible(sides);
        frameSides_[i]->setChecked(o.frame.sides.testFlag(kFrameSideOrder[i]));
    }
    frameWidth_->setValue(o.frame.width);
    showColor(frameColor_, o.frame.color);
    // Fill is offered for every kind except lines and Other objects; an invalid fill colour leaves
    // the box unchecked.
    fillGroup_->setVisible(o.kind != ObjectKind::Other && o.kind != ObjectKind::Line);
    fill_->setChecked(o.fill.isValid());
    showColor(fillColor_, o.fill);
    updating_ = false;
}

} // namespace tavrel::report
