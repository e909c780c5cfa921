/*
 * A modal designer window built around a DesignDocument. It loads the template file or starts a
 * new design, then builds actions, menus, a tool bar, the canvas inside a scroll area, side tabs
 * (object properties, page settings, object list) and a status bar. Actions and panels edit the
 * document. The document's changed signal and the canvas's selectionChanged signal both call
 * updateState, which refreshes the object list, title, action states and status text. Copied
 * objects are kept in a member and also put on the system clipboard under a private MIME type.
 * Saving writes atomically and marks the document saved; closing first asks about unsaved changes.
 */
#include "report/ui/designer/LabelDesignerWindow.h"
#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/Dialogs.h"
#include "report/LabelPreparer.h"
#include "report/ui/designer/DesignPreview.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace tavrel::report {

namespace {

// Copied objects go on the system clipboard under this MIME type, and paste reads them back from
// there when it is present.
const QString kClipboardFormat = QStringLiteral("application/x-tavrel-label-objects");
const QString kTemplateFilter = QStringLiteral("Шаблоны этикеток (*.fr3)");

// The pictures drawnIcon knows: the seven object kinds, preview, and the four stacking actions.
enum class Glyph {
    Text,
    Picture,
    Line,
    Rectangle,
    Ellipse,
    Barcode,
    Barcode2D,
    Preview,
    Forward,
    Backward,
    Front,
    Back
};

// Tool bar pictures drawn here, so the designer needs no image files.
QIcon drawnIcon(Glyph g) {
    // All coordinates below are in this 24×24 transparent square.
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x2B, 0x3A, 0x4F);
    const QColor accent(0x1E, 0x6F, 0xD9);
    p.setPen(QPen(ink, 1.6));
    switch (g) {
    case Glyph::Text: {
        QFont f(QStringLiteral("Liberation Serif"));
        f.setPixelSize(20);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("T"));
        break;
    }
    case Glyph::Picture:
        p.drawRect(QRectF(3, 4, 18, 16));
        p.setBrush(accent);
        p.setPen(Qt::NoPen);
        p.drawPolygon(
            QPolygonF({QPointF(5, 18), QPointF(11, 10), QPointF(15, 15), QPointF(17, 12), QPointF(20, 18)}));
        p.setBrush(QColor(0xF2, 0xB1, 0x34));
        p.drawEllipse(QPointF(16, 8), 2, 2);
        break;
    case Glyph::Line:
        p.drawLine(QPointF(4, 19), QPointF(20, 5));
        break;
    case Glyph::Rectangle:
        p.drawRect(QRectF(4, 6, 16, 12));
        break;
    case Glyph::Ellipse:
        p.drawEllipse(QRectF(3, 5, 18, 14));
        break;
    case Glyph::Barcode:
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        for (const double x : {3.0, 6.0, 8.0, 12.0, 14.0, 15.5, 19.0})
            p.drawRect(QRectF(x, 4, x == 6.0 || x == 12.0 ? 2.2 : 1.1, 16));
        break;
    case Glyph::Barcode2D:
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawRect(QRectF(3, 3, 2, 18));
        p.drawRect(QRectF(3, 19, 18, 2));
        // Besides the solid left and bottom edges, these draw four dots along the top edge and
        // four down the right edge.
        for (int i = 0; i < 4; ++i) {
            p.drawRect(QRectF(7 + 4 * i, 3, 2, 2));
            p.drawRect(QRectF(19, 5 + 4 * i, 2, 2));
        }
        p.setBrush(accent);
        p.drawRect(QRectF(8, 8, 6, 6));
        break;
    case Glyph::Preview:
        p.drawRect(QRectF(5, 3, 12, 16));
        p.setPen(QPen(accent, 2));
        p.drawEllipse(QPointF(14, 14), 4, 4);
        p.drawLine(QPointF(17, 17), QPointF(21, 21));
        break;
    case Glyph::Forward:
    case Glyph::Backward:
    case Glyph::Front:
    case Glyph::Back: {
        // One branch draws all four stacking icons. `up` decides which of the two overlapping
        // squares is filled with the accent colour, and `all` adds an underline for the to-front
        // and to-back variants.
        const bool up = g == Glyph::Forward || g == Glyph::Front;
        const bool all = g == Glyph::Front || g == Glyph::Back;
        p.setBrush(up ? QColor(Qt::white) : accent);
        p.drawRect(QRectF(3, 3, 11, 11));
        p.setBrush(up ? accent : QColor(Qt::white));
        p.drawRect(QRectF(9, 9, 11, 11));
        if (all) {
            p.setPen(QPen(ink, 1.2));
            p.drawLine(QPointF(2, 22), QPointF(22, 22));
        }
        break;
    }
    }
    return QIcon(pm);
}

// The action is owned by and added to the window, so with WindowShortcut its key works anywhere in
// the window, even while the action is in no visible menu. An empty key sequence leaves the action
// without a shortcut.
QAction* makeAction(QWidget* owner, const QString& text, const QKeySequence& key,
                    const QIcon& icon = QIcon()) {
    auto* a = new QAction(icon, text, owner);
    if (!key.isEmpty())
        a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    owner->addAction(a);
    return a;
}

} // namespace

LabelDesignerWindow::LabelDesignerWindow(const QString& path, platform::Dialogs& dialogs, ValueFor valueFor,
                                         QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), valueFor_(std::move(valueFor)), path_(path) {
    QFile file(path);
    // An empty path or a missing file starts a new design. A file that exists but cannot be opened
    // or parsed throws AppError out of the constructor, so the window is never shown.
    if (!path.isEmpty() && file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            throw platform::AppError(
                QStringLiteral("Не удалось открыть файл %1: %2").arg(path, file.errorString()));
        // The file name is passed only to name the file in a load error.
        doc_.load(file.readAll(), QFileInfo(path).fileName());
    } else {
        // This flag makes the first save ask for a file name even though path_ may already hold
        // one.
        newDesign_ = true;
        doc_.newDesign();
    }
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setSizeGripEnabled(true);
    // Actions must exist before buildLayout places them in menus and the tool bar. canvas_ is
    // created in buildLayout, so the connections to it below must come after it.
    buildActions();
    buildLayout();
    connect(&doc_, &DesignDocument::changed, this, &LabelDesignerWindow::updateState);
    connect(canvas_, &DesignCanvas::selectionChanged, this, &LabelDesignerWindow::updateState);
    // This first call fills the object list, title and action states before any signal has fired.
    updateState();
    resize(1180, 800);
}

void LabelDesignerWindow::buildActions() {
    QStyle* s = style();
    save_ = makeAction(this, QStringLiteral("Сохранить"), QKeySequence::Save,
                       s->standardIcon(QStyle::SP_DialogSaveButton));
    saveAs_ =
        makeAction(this, QStringLiteral("Сохранить как…"), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    preview_ = makeAction(this, QStringLiteral("Предварительный просмотр"), QKeySequence(Qt::Key_F5),
                          drawnIcon(Glyph::Preview));
    close_ = makeAction(this, QStringLiteral("Закрыть дизайнер"), QKeySequence());
    undo_ = makeAction(this, QStringLiteral("Отменить"), QKeySequence::Undo,
                       s->standardIcon(QStyle::SP_ArrowBack));
    redo_ = makeAction(this, QStringLiteral("Повторить"), QKeySequence(QStringLiteral("Ctrl+Y")),
                       s->standardIcon(QStyle::SP_ArrowForward));
    // This replaces the single shortcut set by makeAction, so both Ctrl+Y and Ctrl+Shift+Z redo.
    redo_->setShortcuts(
        {QKeySequence(QStringLiteral("Ctrl+Y")), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))});
    cut_ = makeAction(this, QStringLiteral("Вырезать"), QKeySequence::Cut);
    copy_ = makeAction(this, QStringLiteral("Копировать"), QKeySequence::Copy);
    paste_ = makeAction(this, QStringLiteral("Вставить"), QKeySequence::Paste);
    delete_ = makeAction(this, QStringLiteral("Удалить"), QKeySequence::Delete,
                         s->standardIcon(QStyle::SP_TrashIcon));
    selectAll_ = makeAction(this, QStringLiteral("Выделить всё"), QKeySequence::SelectAll);
    struct Add {
        const char* text;
        NewObjectKind kind;
        Glyph glyph;
    };
    const Add adds[] = {{"Текст", NewObjectKind::Text, Glyph::Text},
                        {"Рисунок", NewObjectKind::Picture, Glyph::Picture},
                        {"Линия", NewObjectKind::Line, Glyph::Line},
                        {"Прямоугольник", NewObjectKind::Rectangle, Glyph::Rectangle},
                        {"Эллипс", NewObjectKind::Ellipse, Glyph::Ellipse},
                        {"Штрихкод", NewObjectKind::Barcode, Glyph::Barcode},
                        {"Двумерный штрихкод", NewObjectKind::Barcode2D, Glyph::Barcode2D}};
    for (const Add& a : adds) {
        QAction* act = makeAction(this, QString::fromUtf8(a.text), QKeySequence(), drawnIcon(a.glyph));
        act->setToolTip(QStringLiteral("Добавить: %1").arg(QString::fromUtf8(a.text).toLower()));
        const NewObjectKind kind = a.kind;
        // drawWithMouse_ is created further down in this function. The lambda reads it only when
        // triggered, after construction, so by then it is set. When checked, the canvas waits for
        // the object to be drawn instead of inserting it at once.
        connect(act, &QAction::triggered, this, [this, kind] {
            if (drawWithMouse_->isChecked())
                canvas_->armDrawing(kind);
            else
                addObject(kind);
        });
        addActions_ << act;
    }
    forward_ = makeAction(this, QStringLiteral("Переместить вперёд"), QKeySequence(QStringLiteral("Ctrl+]")),
                          drawnIcon(Glyph::Forward));
    backward_ = makeAction(this, QStringLiteral("Переместить назад"), QKeySequence(QStringLiteral("Ctrl+[")),
                           drawnIcon(Glyph::Backward));
    front_ = makeAction(this, QStringLiteral("На передний план"),
                        QKeySequence(QStringLiteral("Ctrl+Shift+]")), drawnIcon(Glyph::Front));
    back_ = makeAction(this, QStringLiteral("На задний план"), QKeySequence(QStringLiteral("Ctrl+Shift+[")),
                       drawnIcon(Glyph::Back));
    gridAlign_ =
        makeAction(this, QStringLiteral("Выровнять по сетке"), QKeySequence(QStringLiteral("Ctrl+G")));
    drawWithMouse_ = makeAction(this, QStringLiteral("Рисовать мышью"), QKeySequence());
    drawWithMouse_->setCheckable(true);
    drawWithMouse_->setToolTip(
        QStringLiteral("Кнопка объекта не вставляет его сразу: объект рисуется на макете "
                       "мышью"));
    snap_ = makeAction(this, QStringLiteral("Привязка к сетке 1 мм"), QKeySequence());
    snap_->setCheckable(true);
    snap_->setChecked(true);
    zoomIn_ = makeAction(this, QStringLiteral("Увеличить"), QKeySequence::ZoomIn,
                         s->standardIcon(QStyle::SP_ArrowUp));
    zoomOut_ = makeAction(this, QStringLiteral("Уменьшить"), QKeySequence::ZoomOut,
                          s->standardIcon(QStyle::SP_ArrowDown));
    zoomFit_ = makeAction(this, QStringLiteral("По размеру окна"), QKeySequence(QStringLiteral("Ctrl+0")));
    // updateState enables these actions only while the canvas has a selection. Paste and select
    // all are not in the list and stay enabled.
    needSelection_ = {cut_, copy_, delete_, forward_, backward_, front_, back_, gridAlign_};

    connect(save_, &QAction::triggered, this, &LabelDesignerWindow::save);
    connect(saveAs_, &QAction::triggered, this, &LabelDesignerWindow::saveAs);
    connect(preview_, &QAction::triggered, this, &LabelDesignerWindow::showPreview);
    connect(close_, &QAction::triggered, this, &LabelDesignerWindow::close);
    connect(undo_, &QAction::triggered, &doc_, &DesignDocument::undo);
    connect(redo_, &QAction::triggered, &doc_, &DesignDocument::redo);
    connect(cut_, &QAction::triggered, this, &LabelDesignerWindow::cut);
    connect(copy_, &QAction::triggered, this, &LabelDesignerWindow::copy);
    connect(paste_, &QAction::triggered, this, &LabelDesignerWindow::paste);
    connect(delete_, &QAction::triggered, this, &LabelDesignerWindow::deleteSelection);
    // The stacking and grid actions pass the canvas's current selection keys straight to the
    // document.
    connect(forward_, &QAction::triggered, this, [this] { doc_.bringForward(canvas_->selection()); });
    connect(backward_, &QAction::triggered, this, [this] { doc_.sendBackward(canvas_->selection()); });
    connect(front_, &QAction::triggered, this, [this] { doc_.bringToFront(canvas_->selection()); });
    connect(back_, &QAction::triggered, this, [this] { doc_.sendToBack(canvas_->selection()); });
    connect(gridAlign_, &QAction::triggered, this, [this] { doc_.snapToGrid(canvas_->selection()); });
}

void LabelDesignerWindow::buildLayout() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* menu = new QMenuBar(this);
    QMenu* file = menu->addMenu(QStringLiteral("Файл"));
    file->addActions({save_, saveAs_});
    file->addSeparator();
    file->addAction(preview_);
    file->addSeparator();
    file->addAction(close_);
    QMenu* edit = menu->addMenu(QStringLiteral("Правка"));
    edit->addActions({undo_, redo_});
    edit->addSeparator();
    edit->addActions({cut_, copy_, paste_, delete_});
    edit->addSeparator();
    edit->addAction(selectAll_);
    QMenu* objects = menu->addMenu(QStringLiteral("Объект"));
    QMenu* add = objects->addMenu(QStringLiteral("Добавить"));
    add->addActions(addActions_);
    add->addSeparator();
    add->addAction(drawWithMouse_);
    objects->addSeparator();
    objects->addActions({front_, forward_, backward_, back_});
    objects->addSeparator();
    objects->addAction(gridAlign_);
    QMenu* view = menu->addMenu(QStringLiteral("Вид"));
    view->addActions({zoomIn_, zoomOut_, zoomFit_});
    view->addSeparator();
    view->addAction(snap_);
    layout->setMenuBar(menu);

    auto* tools = new QToolBar(this);
    tools->setIconSize(QSize(22, 22));
    tools->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tools->addActions({save_, preview_});
    tools->addSeparator();
    tools->addActions({undo_, redo_});
    tools->addSeparator();
    auto* addLabel = new QLabel(QStringLiteral(" Добавить: "), tools);
    tools->addWidget(addLabel);
    tools->addActions(addActions_);
    tools->addAction(drawWithMouse_);
    tools->addSeparator();
    tools->addActions({front_, forward_, backward_, back_, delete_});
    tools->addSeparator();
    tools->addWidget(new QLabel(QStringLiteral(" Масштаб: "), tools));
    zoomBox_ = new QComboBox(tools);
    zoomBox_->setEditable(false);
    // Each entry stores its zoom factor as item data, for example 1.5 for "150 %"; setZoom looks
    // entries up by that value.
    for (int z : {50, 75, 100, 150, 200, 300, 400, 600, 800})
        zoomBox_->addItem(QStringLiteral("%1 %").arg(z), z / 100.0);
    zoomBox_->setAccessibleName(QStringLiteral("Масштаб"));
    tools->addWidget(zoomBox_);
    tools->addAction(zoomFit_);
    tools->addSeparator();
    tools->addAction(snap_);
    layout->addWidget(tools);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    scroll_ = new QScrollArea(splitter);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: #6B727C; border: none; }"));
    canvas_ = new DesignCanvas(doc_, scroll_);
    scroll_->setWidget(canvas_);
    // Because the canvas is not resized to the viewport, it keeps its own size, and the scroll
    // bars appear when it is larger than the viewport.
    scroll_->setWidgetResizable(false);
    canvas_->resize(canvas_->sizeHint());

    auto* side = new QTabWidget(splitter);
    auto* propertiesScroll = new QScrollArea(side);
    propertiesScroll->setWidgetResizable(true);
    propertiesScroll->setFrameShape(QFrame::NoFrame);
    propertiesScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    properties_ = new PropertiesPanel(doc_, *canvas_, dialogs_, propertiesScroll);
    propertiesScroll->setWidget(properties_);
    side->addTab(propertiesScroll, QStringLiteral("Свойства объекта"));
    auto* pageScroll = new QScrollArea(side);
    pageScroll->setWidgetResizable(true);
    pageScroll->setFrameShape(QFrame::NoFrame);
    pageScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pagePanel_ = new PagePanel(doc_, pageScroll);
    pageScroll->setWidget(pagePanel_);
    side->addTab(pageScroll, QStringLiteral("Страница и печать"));
    objectList_ = new QListWidget(side);
    objectList_->setAccessibleName(QStringLiteral("Объекты страницы"));
    objectList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    side->addTab(objectList_, QStringLiteral("Объекты"));
    // Choosing rows selects the same keys on the canvas. The fillingList_ guard drops the
    // selection changes that fillObjectList makes itself, so they do not echo back to the canvas.
    connect(objectList_, &QListWidget::itemSelectionChanged, this, [this] {
        if (fillingList_)
            return;
        QStringList keys;
        for (const QListWidgetItem* item : objectList_->selectedItems())
            keys << item->data(Qt::UserRole).toString();
        canvas_->setSelection(keys);
    });
    side->setMinimumWidth(340);
    splitter->addWidget(scroll_);
    splitter->addWidget(side);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({800, 380});
    layout->addWidget(splitter, 1);

    auto* status = new QStatusBar(this);
    position_ = new QLabel(status);
    position_->setMinimumWidth(170);
    selectionInfo_ = new QLabel(status);
    status->addWidget(position_);
    status->addWidget(selectionInfo_, 1);
    status->addPermanentWidget(new QLabel(
        QStringLiteral("Стрелки — сдвиг на 1 мм, Ctrl — на 0,1 мм, Shift — размер; Tab — следующий объект"),
        status));
    layout->addWidget(status);

    // The position is shown in mm with one decimal in the user's locale; for example 12.34 appears
    // as "12,3" in a locale that uses a decimal comma.
    connect(canvas_, &DesignCanvas::cursorMoved, this, [this](QPointF mm) {
        position_->setText(QStringLiteral("X: %1 мм  Y: %2 мм")
                               .arg(QLocale().toString(mm.x(), 'f', 1), QLocale().toString(mm.y(), 'f', 1)));
    });
    // Focus moves to the properties panel's text editor only while that editor is visible for the
    // current selection; otherwise the request is ignored.
    connect(canvas_, &DesignCanvas::editTextRequested, this, [this] {
        if (properties_->textEdit()->isVisible())
            properties_->textEdit()->setFocus();
    });
    // activated fires only on a user choice, not on the setCurrentIndex calls in setZoom, so
    // setZoom does not re-enter itself.
    connect(zoomBox_, &QComboBox::activated, this,
            [this](int i) { setZoom(zoomBox_->itemData(i).toDouble()); });
    // Each step multiplies or divides by 1.25, so 100 % becomes 125 % or 80 %; the canvas may
    // still adjust the value it accepts.
    connect(zoomIn_, &QAction::triggered, this, [this] { setZoom(canvas_->zoom() * 1.25); });
    connect(zoomOut_, &QAction::triggered, this, [this] { setZoom(canvas_->zoom() / 1.25); });
    connect(zoomFit_, &QAction::triggered, this, &LabelDesignerWindow::zoomToFit);
    connect(snap_, &QAction::toggled, canvas_, &DesignCanvas::setSnapToGrid);
    connect(selectAll_, &QAction::triggered, canvas_, &DesignCanvas::selectAll);
}

// The combo box shows the zoom the canvas actually took. When that value is not exactly one of the
// entries, entry 0 is overwritten with it: zooming in from 100 % gives 1.25, and entry 0 then
// reads "125 %", replacing whatever it held.
void LabelDesignerWindow::setZoom(double zoom) {
    canvas_->setZoom(zoom);
    const int percent = int(std::lround(canvas_->zoom() * 100));
    const int at = zoomBox_->findData(canvas_->zoom());
    if (at >= 0) {
        zoomBox_->setCurrentIndex(at);
    } else {
        zoomBox_->setItemText(0, QStringLiteral("%1 %").arg(percent));
        zoomBox_->setItemData(0, canvas_->zoom());
        zoomBox_->setCurrentIndex(0);
    }
}

void LabelDesignerWindow::zoomToFit() {
    const PaperSettings p = doc_.paper();
    // The 60 px kept free leaves a margin around the paper. The paper's width and height are in mm
    // as stored, so landscape is already taken into account.
    const QSize room = scroll_->viewport()->size() - QSize(60, 60);
    // The tighter dimension decides. For a 740×540 px room and A4 portrait (210×297 mm), 740/210 =
    // 3.52 and 540/297 = 1.82, so 1.82 px per mm is used.
    const double perMm = qMin(room.width() / p.width, room.height() / p.height);
    // The pixels per mm become dpi, and then a zoom relative to 96 dpi, clamped to 25 %–800 %.
    setZoom(qBound(0.25, dpiFromPixelsPerMm(perMm) / 96.0, 8.0));
}

void LabelDesignerWindow::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The fit happens only on the first show, when the viewport has the size of the shown window;
    // later shows keep the user's zoom.
    if (!fitted_) {
        fitted_ = true;
        zoomToFit();
    }
}

// Overlapping objects, and objects the engine does not draw, can be reached here by name.
void LabelDesignerWindow::fillObjectList() {
    // Each row shows the object's name (or its key when it has none), followed by the barcode type
    // for barcodes or the class name for everything else. fillingList_ stays true throughout, so
    // the list's own selection signal is ignored.
    fillingList_ = true;
    QStringList rows, keys;
    for (const DesignItem& i : doc_.items()) {
        const QString kind =
            i.object.kind == ObjectKind::Barcode ? i.object.barcode.barType : i.object.className;
        rows << QStringLiteral("%1 — %2").arg(i.object.name.isEmpty() ? i.key : i.object.name, kind);
        keys << i.key;
    }
    // Rebuilt only when the objects changed, so choosing a row keeps the list as it is.
    bool same = objectList_->count() == rows.size();
    // The list counts as unchanged only when every row's text and key match in order.
    for (int i = 0; same && i < rows.size(); ++i)
        same = objectList_->item(i)->text() == rows[i] && objectList_->item(i)->data(Qt::UserRole) == keys[i];
    if (!same) {
        objectList_->clear();
        for (int i = 0; i < rows.size(); ++i)
            (new QListWidgetItem(rows[i], objectList_))->setData(Qt::UserRole, keys[i]);
    }
    // Row i lines up with keys[i] because the list now has exactly rows.size() rows; row selection
    // mirrors the canvas's selection.
    for (int i = 0; i < objectList_->count(); ++i)
        objectList_->item(i)->setSelected(canvas_->selection().contains(keys[i]));
    fillingList_ = false;
}

void LabelDesignerWindow::updateState() {
    fillObjectList();
    // The asterisk appears while the document's bytes differ from those last marked saved, so
    // undoing back to the saved state removes it.
    const QString name = newDesign_ ? QStringLiteral("новый шаблон") : QFileInfo(path_).fileName();
    setWindowTitle(QStringLiteral("Дизайнер этикетки — %1%2")
                       .arg(name, doc_.isModified() ? QStringLiteral(" *") : QString()));
    undo_->setEnabled(doc_.canUndo());
    redo_->setEnabled(doc_.canRedo());
    const bool any = !canvas_->selection().isEmpty();
    for (QAction* a : needSelection_)
        a->setEnabled(any);
    const QStringList& sel = canvas_->selection();
    if (sel.isEmpty()) {
        selectionInfo_->setText(QStringLiteral("Объектов на странице: %1").arg(doc_.items().size()));
    } else if (const DesignItem* i = doc_.item(sel.front()); i && sel.size() == 1) {
        const QRectF r = i->rectMm();
        const QLocale l;
        selectionInfo_->setText(QStringLiteral("%1: %2 × %3 мм от (%4; %5)")
                                    .arg(i->object.name, l.toString(r.width(), 'f', 1),
                                         l.toString(r.height(), 'f', 1), l.toString(r.x(), 'f', 1),
                                         l.toString(r.y(), 'f', 1)));
    } else {
        selectionInfo_->setText(QStringLiteral("Выбрано объектов: %1").arg(sel.size()));
    }
}

// Adds an object of a default size in mm at the first free spot near the printable area's top
// left, then selects and focuses it so keyboard nudges act on it at once.
QString LabelDesignerWindow::addObject(NewObjectKind kind) {
    const QRectF area = doc_.printableArea();
    // The printable area comes in format pixels and is converted to mm for the sizes and positions
    // below.
    const QRectF areaMm(mmFromUnits(area.topLeft()), mmFromUnits(area.size()));
    QSizeF size;
    switch (kind) {
    case NewObjectKind::Text:
        size = QSizeF(30, 6);
        break;
    case NewObjectKind::Picture:
        size = QSizeF(20, 20);
        break;
    case NewObjectKind::Line:
        size = QSizeF(30, 0);
        break;
    case NewObjectKind::Rectangle:
        size = QSizeF(20, 10);
        break;
    case NewObjectKind::Ellipse:
        size = QSizeF(15, 15);
        break;
    case NewObjectKind::Barcode:
        size = QSizeF(40, 15);
        break;
    case NewObjectKind::Barcode2D:
        size = QSizeF(20, 20);
        break;
    }
    // Defaults are clipped to the printable area's whole millimetres minus 2, but to no less than
    // 1 mm. A 40 mm barcode in a 35.6 mm wide area becomes floor(35.6) − 2 = 33 mm wide.
    size = size.boundedTo(
        QSizeF(qMax(1.0, std::floor(areaMm.width()) - 2), qMax(1.0, std::floor(areaMm.height()) - 2)));
    // A free corner near the top left, so a new object never hides exactly behind an earlier one.
    QPointF at(std::ceil(areaMm.left()) + 1, std::ceil(areaMm.top()) + 1);
    // A spot counts as taken when any object's top left corner lies within 0.5 mm of it (Manhattan
    // distance). Each retry steps 2 mm right and down, so with the area's corner at (10; 10) the
    // tries are (11; 11), (13; 13) and so on. After 50 tries the last position reached is used,
    // taken or not.
    for (int tries = 0; tries < 50; ++tries) {
        bool taken = false;
        for (const DesignItem& i : doc_.items()) {
            if ((i.rectMm().topLeft() - at).manhattanLength() < 0.5)
                taken = true;
        }
        if (!taken)
            break;
        at += QPointF(2, 2);
    }
    const QString key = doc_.addObject(kind, QRectF(at, size));
    canvas_->setSelection({key});
    canvas_->setFocus();
    return key;
}

// An empty result means the dialog was cancelled. .fr3 is added only when the name has no suffix
// at all, so "label" becomes "label.fr3" while "label.v2" is kept as it is.
QString LabelDesignerWindow::askFileName() {
    QString chosen = dialogs_.saveFile(kTemplateFilter, path_);
    if (chosen.isEmpty())
        return {};
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QStringLiteral(".fr3");
    return chosen;
}

// When the write fails, an error is shown and path_, newDesign_ and the modified state stay
// unchanged. On success the window adopts the new path. Saving does not emit changed, so
// updateState is called directly to drop the asterisk from the title.
bool LabelDesignerWindow::writeTo(const QString& path) {
    try {
        platform::writeFileAtomically(path, doc_.bytes());
    } catch (const platform::FileWriteError& e) {
        dialogs_.error(QStringLiteral("Не удалось сохранить шаблон %1: %2").arg(path, e.reason()));
        return false;
    }
    path_ = path;
    newDesign_ = false;
    doc_.markSaved();
    updateState();
    return true;
}

// Returns false when the user cancels the name dialog or the write fails; reject relies on this to
// keep the window open.
bool LabelDesignerWindow::save() {
    if (newDesign_ || path_.isEmpty()) {
        const QString chosen = askFileName();
        return !chosen.isEmpty() && writeTo(chosen);
    }
    return writeTo(path_);
}

bool LabelDesignerWindow::saveAs() {
    const QString chosen = askFileName();
    return !chosen.isEmpty() && writeTo(chosen);
}

void LabelDesignerWindow::copy() {
    if (canvas_->selection().isEmpty())
        return;
    clipboard_ = doc_.copy(canvas_->selection());
    // The count is reset so the first paste after a copy lands 2 mm from the originals.
    pasteCount_ = 0;
    auto* mime = new QMimeData;
    mime->setData(kClipboardFormat, clipboard_);
    QApplication::clipboard()->setMimeData(mime);
}

void LabelDesignerWindow::cut() {
    copy();
    // paste increments the count before using it, so -1 becomes 0, an offset of 0 mm.
    pasteCount_ = -1; // the first paste puts the objects back where they were
    deleteSelection();
}

void LabelDesignerWindow::paste() {
    // The system clipboard wins when it carries this format; otherwise the window's own last copy
    // is used.
    QByteArray fragment = clipboard_;
    if (const QMimeData* mime = QApplication::clipboard()->mimeData();
        mime && mime->hasFormat(kClipboardFormat))
        fragment = mime->data(kClipboardFormat);
    if (fragment.isEmpty())
        return;
    // Offsets grow by 2 mm with every paste: 2, 4, 6 mm after a copy, so repeated pastes cascade
    // instead of stacking.
    ++pasteCount_;
    const QStringList added = doc_.paste(fragment, 2.0 * pasteCount_);
    // The document returns no keys for a fragment it does not accept; the selection is then left
    // as it was, though the count has still advanced.
    if (!added.isEmpty())
        canvas_->setSelection(added);
}

void LabelDesignerWindow::deleteSelection() {
    doc_.remove(canvas_->selection());
}

// Builds the preview from the document's current bytes, parsed again as a template; a parse
// failure throws AppError, which showPreview catches.
PreparedReport LabelDesignerWindow::preparePreview() {
    ReportTemplate label;
    label.load(doc_.bytes(), QStringLiteral("шаблона"));
    // The DataMatrix picture the program made last lies beside the templates; the preview shows it
    // rather than the picture stored in the template, as printing does.
    QFile current(QFileInfo(path_).absoluteDir().filePath(QStringLiteral("kiz.bmp")));
    ReportObject* picture = label.findObject(QStringLiteral("Picture1"));
    if (!path_.isEmpty() && picture && picture->kind == ObjectKind::Picture &&
        current.open(QIODevice::ReadOnly)) {
        PictureData data = PictureData::fromFileBytes(current.readAll());
        if (!data.image.isNull())
            label.setPicture(*picture, std::move(data));
    }
    // Variable values come from the caller's valueFor_ callback.
    return prepareReport(label, valueFor_);
}

// An AppError raised while preparing is shown as an error dialog instead of leaving the window.
void LabelDesignerWindow::showPreview() {
    try {
        DesignPreview preview(preparePreview(), this);
        preview.exec();
    } catch (const platform::AppError& e) {
        dialogs_.error(e.message());
    }
}

// Escape, closing the window and the close action all end up here. With unsaved changes the user
// is asked first; a cancelled or failed save keeps the window open.
void LabelDesignerWindow::reject() {
    if (doc_.isModified()) {
        const QString name = newDesign_ ? QStringLiteral("новом шаблоне")
                                        : QStringLiteral("шаблоне «%1»").arg(QFileInfo(path_).fileName());
        switch (dialogs_.askSaveChanges(QStringLiteral("Сохранить изменения в %1?").arg(name))) {
        case platform::Dialogs::SaveChoice::Save:
            if (!save())
                return;
            break;
        case platform::Dialogs::SaveChoice::Discard:
            break;
        case platform::Dialogs::SaveChoice::Cancel:
            return;
        }
    }
    QDialog::reject();
}

} // namespace tavrel::report
