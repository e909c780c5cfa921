/*
 * Keeps the page side of the designer in step with the DesignDocument in both directions.
 * refresh() copies the document's paper, margins, print options and variables into the widgets.
 * Each apply slot reads its widgets back into a changed PaperSettings, PrintOptions or variable
 * list and hands it to the document. The document's changed signal calls refresh(), so every edit
 * goes through the document before the widgets show it. While refresh() runs, updating_ is set and
 * every apply slot returns at once, so setting a widget's value does not write a half-updated
 * state back.
 */
#include "report/ui/designer/PagePanel.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace tavrel::report {

namespace {

// Paper size code written for every preset that has no other code, and for any size typed by hand
// in applySize().
constexpr int kCustomPaper = 256;
// First entry of the printer list; it is stored in the print options as the printer name, like any
// other entry.
const QString kDefaultPrinter = QStringLiteral("Default");

// Millimetre spin box with 0.1 mm resolution. Keyboard tracking is off, so valueChanged fires once
// typing ends rather than on every keystroke, and the apply slots write to the document only then.
QDoubleSpinBox* mmBox(QWidget* parent, double min, double max) {
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(min, max);
    box->setDecimals(1);
    box->setSingleStep(1);
    box->setSuffix(QStringLiteral(" мм"));
    box->setKeyboardTracking(false);
    return box;
}

bool near(double a, double b) {
    return std::abs(a - b) < 0.05;
}

} // namespace

// Built once on first call. refresh() and applyPreset() treat the last entry as the custom choice
// and never match or apply its zero size.
const std::vector<PagePanel::Preset>& PagePanel::presets() {
    static const std::vector<Preset> list = {{"58 × 40 мм", 58, 40, kCustomPaper},
                                             {"58 × 30 мм", 58, 30, kCustomPaper},
                                             {"43 × 25 мм", 43, 25, kCustomPaper},
                                             {"A4 (210 × 297 мм)", 210, 297, 9},
                                             {"Другой размер", 0, 0, kCustomPaper}};
    return list;
}

PagePanel::PagePanel(DesignDocument& document, QWidget* parent) : QWidget(parent), doc_(document) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    auto* paperGroup = new QGroupBox(QStringLiteral("Бумага"), this);
    auto* pf = new QFormLayout(paperGroup);
    paper_ = new QComboBox(paperGroup);
    for (const Preset& p : presets())
        paper_->addItem(QString::fromUtf8(p.title));
    width_ = mmBox(paperGroup, 5, 2000);
    height_ = mmBox(paperGroup, 5, 2000);
    orientation_ = new QComboBox(paperGroup);
    orientation_->addItems({QStringLiteral("Книжная"), QStringLiteral("Альбомная")});
    pf->addRow(QStringLiteral("Размер:"), paper_);
    pf->addRow(QStringLiteral("Ширина:"), width_);
    pf->addRow(QStringLiteral("Высота:"), height_);
    pf->addRow(QStringLiteral("Ориентация:"), orientation_);
    layout->addWidget(paperGroup);
    // currentIndexChanged and valueChanged also fire when refresh() moves these widgets; the
    // updating_ check in each slot keeps those moves from being written back.
    connect(paper_, &QComboBox::currentIndexChanged, this, &PagePanel::applyPreset);
    connect(width_, &QDoubleSpinBox::valueChanged, this, &PagePanel::applySize);
    connect(height_, &QDoubleSpinBox::valueChanged, this, &PagePanel::applySize);
    connect(orientation_, &QComboBox::currentIndexChanged, this, &PagePanel::applyOrientation);

    auto* marginGroup = new QGroupBox(QStringLiteral("Поля"), this);
    auto* mg = new QGridLayout(marginGroup);
    const char* names[] = {"Слева:", "Сверху:", "Справа:", "Снизу:"};
    // Two margins per row: i / 2 gives the row and (i % 2) * 2 the label column, so left and top
    // share row 0 and right and bottom share row 1. margins_ keeps the left, top, right, bottom
    // order that refresh() and applyMargins() index.
    for (int i = 0; i < 4; ++i) {
        margins_[i] = mmBox(marginGroup, 0, 500);
        // The accessible name is built from the label with its trailing colon dropped, in lower
        // case.
        margins_[i]->setAccessibleName(
            QStringLiteral("Поле %1").arg(QString::fromUtf8(names[i]).chopped(1).toLower()));
        mg->addWidget(new QLabel(QString::fromUtf8(names[i]), marginGroup), i / 2, (i % 2) * 2);
        mg->addWidget(margins_[i], i / 2, (i % 2) * 2 + 1);
        connect(margins_[i], &QDoubleSpinBox::valueChanged, this, &PagePanel::applyMargins);
    }
    layout->addWidget(marginGroup);

    auto* printGroup = new QGroupBox(QStringLiteral("Печать"), this);
    auto* prf = new QFormLayout(printGroup);
    printer_ = new QComboBox(printGroup);
    printer_->setToolTip(QStringLiteral("«Default» — принтер, выбранный в системе по умолчанию"));
    copies_ = new QSpinBox(printGroup);
    copies_->setRange(1, 999);
    copies_->setKeyboardTracking(false);
    showDialog_ = new QCheckBox(QStringLiteral("Показывать диалог печати"), printGroup);
    prf->addRow(QStringLiteral("Принтер:"), printer_);
    prf->addRow(QStringLiteral("Копий:"), copies_);
    prf->addRow(QString(), showDialog_);
    layout->addWidget(printGroup);
    connect(printer_, &QComboBox::currentIndexChanged, this, &PagePanel::applyPrint);
    connect(copies_, &QSpinBox::valueChanged, this, &PagePanel::applyPrint);
    connect(showDialog_, &QCheckBox::toggled, this, &PagePanel::applyPrint);

    auto* varGroup = new QGroupBox(QStringLiteral("Переменные шаблона"), this);
    auto* vl = new QVBoxLayout(varGroup);
    variables_ = new QPlainTextEdit(varGroup);
    variables_->setAccessibleName(QStringLiteral("Переменные шаблона"));
    variables_->setToolTip(
        QStringLiteral("По одной в строке: «Имя = выражение» (текст — в апострофах: 'текст'), "
                       "«Имя» без значения; строка с пробелом в начале — категория"));
    variables_->setFixedHeight(110);
    vl->addWidget(variables_);
    applyVariables_ = new QPushButton(QStringLiteral("Применить переменные"), varGroup);
    vl->addWidget(applyVariables_, 0, Qt::AlignLeft);
    connect(applyVariables_, &QPushButton::clicked, this, &PagePanel::applyVariables);
    layout->addWidget(varGroup);
    layout->addStretch(1);

    connect(&doc_, &DesignDocument::changed, this, &PagePanel::refresh);
    // Fills the widgets from the document once, before any change signal arrives.
    refresh();
}

// Rebuilds the whole variable list from the text, one line per variable, and replaces the
// document's list with it; blank lines are skipped. A line is split at its first '=', so 'Total =
// [A]=1' gives the name Total and the value '[A]=1'. A line with no '=' leaves the value unset. '
// Group' is stored as ' Group', with one leading blank however many were typed.
void PagePanel::applyVariables() {
    std::vector<ReportVariable> list;
    for (const QString& line : variables_->toPlainText().split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty())
            continue;
        ReportVariable v;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A category keeps its one leading blank; names are otherwise trimmed.
        const QString name = eq < 0 ? line : line.left(eq);
        v.name = name.startsWith(QLatin1Char(' ')) ? QLatin1Char(' ') + name.trimmed() : name.trimmed();
        if (eq >= 0)
            v.value = line.mid(eq + 1).trimmed();
        list.push_back(v);
    }
    doc_.setVariables(list);
}

void PagePanel::refresh() {
    updating_ = true;
    QStringList lines;
    for (const ReportVariable& v : doc_.view().variables())
        lines << (v.value ? v.name + QStringLiteral(" = ") + *v.value : v.name);
    // While the editor has focus it is left alone, so a refresh does not overwrite what the
    // operator is typing before they press the apply button. Otherwise the text is replaced only
    // when it differs.
    if (!variables_->hasFocus() && variables_->toPlainText() != lines.join(QLatin1Char('\n')))
        variables_->setPlainText(lines.join(QLatin1Char('\n')));
    const bool editable = doc_.canEditVariables();
    variables_->setReadOnly(!editable);
    applyVariables_->setEnabled(editable);
    const PaperSettings p = doc_.paper();
    // Presets are listed as the label lies, so landscape sides are swapped back before matching.
    // For example, 58 × 40 in landscape is stored as width 40, height 58; here w = 58 and h = 40,
    // which matches the first preset.
    const double w = p.landscape ? p.height : p.width;
    const double h = p.landscape ? p.width : p.height;
    // Starts at the custom entry, which stays selected when no preset size matches.
    int preset = int(presets().size()) - 1;
    for (size_t i = 0; i + 1 < presets().size(); ++i) {
        if (near(presets()[i].width, w) && near(presets()[i].height, h))
            preset = int(i);
    }
    paper_->setCurrentIndex(preset);
    width_->setValue(p.width);
    height_->setValue(p.height);
    orientation_->setCurrentIndex(p.landscape ? 1 : 0);
    const double m[] = {p.left, p.top, p.right, p.bottom};
    for (int i = 0; i < 4; ++i)
        margins_[i]->setValue(m[i]);

    const PrintOptions& o = doc_.view().printOptions();
    QStringList printers{kDefaultPrinter};
    printers << QPrinterInfo::availablePrinterNames();
    // A printer the template names keeps its place even when this computer does not have it.
    if (!printers.contains(o.printer))
        printers << o.printer;
    QStringList current;
    for (int i = 0; i < printer_->count(); ++i)
        current << printer_->itemText(i);
    // The list is rebuilt only when its entries changed, so a refresh does not clear the combo box
    // every time.
    if (current != printers) {
        printer_->clear();
        printer_->addItems(printers);
    }
    printer_->setCurrentIndex(printers.indexOf(o.printer));
    copies_->setValue(o.copies);
    showDialog_->setChecked(o.showDialog);
    updating_ = false;
}

// Ignores the custom entry and a cleared combo box (index -1). In landscape the preset's sides are
// stored swapped, the same swap that refresh() undoes.
void PagePanel::applyPreset(int index) {
    if (updating_ || index < 0 || index + 1 >= int(presets().size()))
        return;
    PaperSettings p = doc_.paper();
    const Preset& preset = presets()[size_t(index)];
    p.width = p.landscape ? preset.height : preset.width;
    p.height = p.landscape ? preset.width : preset.height;
    p.paperSize = preset.paperSize;
    doc_.setPaper(p);
}

// Any size typed by hand becomes a custom paper, even when it equals a preset; refresh() then
// still selects that preset by its size.
void PagePanel::applySize() {
    if (updating_)
        return;
    PaperSettings p = doc_.paper();
    p.width = width_->value();
    p.height = height_->value();
    p.paperSize = kCustomPaper;
    doc_.setPaper(p);
}

// The paper is read before the guard so the check can also skip an index that already matches the
// current orientation, which keeps the sides from being swapped twice.
void PagePanel::applyOrientation(int index) {
    PaperSettings p = doc_.paper();
    if (updating_ || p.landscape == (index == 1))
        return;
    // Turning the paper swaps its sides and carries the margins round with it.
    p.landscape = index == 1;
    std::swap(p.width, p.height);
    // The turned paper is copied first so each assignment below reads the values from before the
    // margin swap: the new left is the old top, the new top the old left, the new right the old
    // bottom and the new bottom the old right.
    const PaperSettings old = p;
    p.left = old.top;
    p.top = old.left;
    p.right = old.bottom;
    p.bottom = old.right;
    doc_.setPaper(p);
}

void PagePanel::applyMargins() {
    if (updating_)
        return;
    PaperSettings p = doc_.paper();
    p.left = margins_[0]->value();
    p.top = margins_[1]->value();
    p.right = margins_[2]->value();
    p.bottom = margins_[3]->value();
    doc_.setPaper(p);
}

// Builds a fresh PrintOptions from all three controls at once, whichever of them changed.
void PagePanel::applyPrint() {
    if (updating_)
        return;
    PrintOptions o;
    o.printer = printer_->currentText();
    o.copies = copies_->value();
    o.showDialog = showDialog_->isChecked();
    doc_.setPrintOptions(o);
}

} // namespace tavrel::report
