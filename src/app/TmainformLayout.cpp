// The window's controls with their designed names, places, texts, hints and start states.
#include "app/Unit_main.h"
#include "platform/AppInfo.h"
#include "print/ui/PictureStep.h"
#include "print/ui/ZintBarcodeComponent.h"
#include "table/WorkingTable.h"
#include "table/ui/TableGrid.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>

using namespace tavrel;

namespace {

QFont tahoma(int pixels, bool bold = false) {
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

template <class W> W* make(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

void setHint(QWidget* w, const QString& hint) {
    w->setToolTip(hint);
    w->setAccessibleDescription(hint);
}

QLabel* label(QWidget* parent, const char* name, int x, int y, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(x, y);
    l->adjustSize();
    return l;
}

QGroupBox* group(QWidget* parent, const char* name, int x, int y, int w, int h, const QString& title) {
    auto* g = make<QGroupBox>(parent, name, x, y, w, h);
    g->setTitle(title);
    return g;
}

QPushButton* button(QWidget* parent, const char* name, int x, int y, int w, int h, const QString& text,
                    QStyle::StandardPixmap picture = QStyle::SP_CustomBase) {
    auto* b = make<QPushButton>(parent, name, x, y, w, h);
    b->setText(text);
    if (picture != QStyle::SP_CustomBase)
        b->setIcon(b->style()->standardIcon(picture));
    return b;
}

// A flat button showing only a picture: its hint is also its accessible name.
QToolButton* flatButton(QWidget* parent, const char* name, int x, int y, const QString& hint,
                        QStyle::StandardPixmap picture) {
    auto* b = make<QToolButton>(parent, name, x, y, 38, 25);
    b->setAutoRaise(true);
    b->setIcon(b->style()->standardIcon(picture));
    setHint(b, hint);
    b->setAccessibleName(hint);
    return b;
}

QCheckBox* checkBox(QWidget* parent, const char* name, int x, int y, int w, const QString& text,
                    bool checked) {
    auto* c = make<QCheckBox>(parent, name, x, y, w, 17);
    c->setText(text);
    c->setChecked(checked);
    c->setFont(tahoma(11, true));
    return c;
}

QSpinBox* spin(QWidget* parent, const char* name, int x, int y, int w, int min, int max, int value) {
    auto* s = make<QSpinBox>(parent, name, x, y, w, 22);
    s->setRange(min, max);
    s->setValue(value);
    s->setFont(tahoma(11, true));
    return s;
}

QStringList columnItems() {
    QStringList items;
    for (int n = 1; n <= 52; ++n) {
        QString letters;
        if (n > 26)
            letters += QChar(u'A' + (n - 1) / 26 - 1);
        letters += QChar(u'A' + (n - 1) % 26);
        items << QStringLiteral("%1/%2").arg(letters).arg(n);
    }
    return items;
}

QComboBox* columnSelector(QWidget* parent, const char* name, int x, int y, const QString& hint, int designed,
                          QLabel* caption) {
    auto* c = make<QComboBox>(parent, name, x, y, 70, 21);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(columnItems());
    c->setCurrentIndex(designed);
    c->setFont(tahoma(11, true));
    c->setMaxVisibleItems(16);
    setHint(c, hint);
    c->setAccessibleName(caption->text());
    return c;
}

QLineEdit* field(QWidget* parent, const char* name, int x, int y, int w, int h,
                 const QString& accessibleName) {
    auto* e = make<QLineEdit>(parent, name, x, y, w, h);
    e->setAccessibleName(accessibleName);
    return e;
}

} // namespace

void Tmainform::buildWindow() {
    setWindowTitle(platform::appinfo::windowCaption());
    setFont(tahoma(11));
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("clientArea"));
    setCentralWidget(client);
    PageControl1 = make<QTabWidget>(client, "PageControl1", 0, 0, kDesignWidth, kDesignHeight);
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    TabSheet2->setFont(tahoma(11, true));
    TabSheet4 = new QWidget;
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    TabSheet5 = new QWidget;
    TabSheet5->setObjectName(QStringLiteral("TabSheet5"));
    PageControl1->addTab(TabSheet1, QStringLiteral("Управление"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Настройки"));
    PageControl1->addTab(TabSheet4, QStringLiteral("Изображения"));
    PageControl1->addTab(TabSheet5, QStringLiteral("Протоколы работы"));
    buildControlTab();
    buildSettingsTab();
    buildImagesTab();
    buildLogTab();
    buildJournalTab();
    // The window is as high as the designed client area; only its width is cut to 865.
    setFixedSize(kOuterWidth, kDesignHeight);
}

void Tmainform::buildControlTab() {
    QWidget* page = TabSheet1;
    GroupBox7 =
        group(page, "GroupBox7", 3, 3, 686, 75, QStringLiteral("Подсчет путем считывания штрих кода"));
    Label1 = label(GroupBox7, "Label1", 220, 16, QStringLiteral("Ввод сканером"));
    Edit1 = field(GroupBox7, "Edit1", 199, 35, 133, 27, Label1->text());
    Edit1->setFont(tahoma(16, true));
    Edit1->setStyleSheet(QStringLiteral("QLineEdit { background-color: #A6CAF0; }"));
    Label2 = label(GroupBox7, "Label2", 373, 16, QStringLiteral("Штрих код"));
    Edit2 = field(GroupBox7, "Edit2", 338, 35, 161, 22, Label2->text());
    Edit2->setFont(tahoma(12, true));
    btn_manual_search = button(GroupBox7, "btn_manual_search", 505, 35, 114, 25, QStringLiteral("Записать"));
    btn_manual_search->setFont(tahoma(12, true));
    setHint(btn_manual_search, QStringLiteral("Фиксация найденного штрих кода в инвойсе"));
    chbx_auto = checkBox(GroupBox7, "chbx_auto", 523, 12, 65, QStringLiteral("автомат"), true);
    btn_open_invoice = button(GroupBox7, "btn_open_invoice", 3, 36, 190, 25,
                              QStringLiteral("Открыть инвойс (Excel)"), QStyle::SP_DialogOpenButton);
    btn_open_invoice->setFont(tahoma(11, true));

    GroupBox4 = group(page, "GroupBox4", 3, 84, 702, 83, QStringLiteral("Вывод на печать"));
    GroupBox4->setFont(tahoma(11, true));
    btn_read_kis_db = button(GroupBox4, "btn_read_kis_db", 13, 17, 204, 25,
                             QStringLiteral("Загрузить данные из БД "), QStyle::SP_DialogOpenButton);
    setHint(btn_read_kis_db, QStringLiteral("Загрузить данные из БД в таблицу"));
    Edit4 = field(GroupBox4, "Edit4", 13, 48, 204, 27, QStringLiteral("Сканер печати"));
    Edit4->setFont(tahoma(16, true));
    Edit4->setStyleSheet(QStringLiteral("QLineEdit { background-color: #C0DCC0; }"));
    Edit4->setEnabled(false);
    chbx_auto_print =
        checkBox(GroupBox4, "chbx_auto_print", 223, 23, 90, QStringLiteral("авт. печать"), false);
    setHint(chbx_auto_print, QStringLiteral("автоматическая печать КИЗ"));
    SpeedButton1 =
        flatButton(GroupBox4, "SpeedButton1", 225, 46, QStringLiteral("Предварительный просмотр  КИЗ"),
                   QStyle::SP_FileDialogContentsView);
    btn_print_kis = button(GroupBox4, "btn_print_kis", 269, 46, 88, 25, QStringLiteral("Печать КИЗ"),
                           QStyle::SP_DialogApplyButton);
    btn_image_kis = flatButton(GroupBox4, "btn_image_kis", 319, 15, QStringLiteral("Создание картинки КИЗ"),
                               QStyle::SP_FileDialogDetailedView);
    chbx_auto_print_doc =
        checkBox(GroupBox4, "chbx_auto_print_doc", 363, 23, 90, QStringLiteral("авт. печать"), false);
    setHint(chbx_auto_print_doc, QStringLiteral("автоматическая печать стикера"));
    SpeedButton2 =
        flatButton(GroupBox4, "SpeedButton2", 363, 46, QStringLiteral("Предварительный просмотр  стикера"),
                   QStyle::SP_FileDialogContentsView);
    btn_print_sticker =
        button(GroupBox4, "btn_print_sticker", 407, 46, 114, 25, QStringLiteral("Печать стикера"));
    btn_image_sticker =
        flatButton(GroupBox4, "btn_image_sticker", 483, 15, QStringLiteral("Редактирование стикера"),
                   QStyle::SP_FileDialogDetailedView);
    chbx_print_svod =
        checkBox(GroupBox4, "chbx_print_svod", 547, 23, 90, QStringLiteral("авт. печать"), false);
    setHint(chbx_print_svod, QStringLiteral("автоматическая печать сводного стикера"));
    SpeedButton3 = flatButton(GroupBox4, "SpeedButton3", 531, 46,
                              QStringLiteral("Предварительный просмотр  сводного стикера"),
                              QStyle::SP_FileDialogContentsView);
    btn_print_svod = button(GroupBox4, "btn_print_svod", 575, 46, 114, 25, QStringLiteral("Печать этикетки"));
    setHint(btn_print_svod, QStringLiteral("Печать сводного стикера"));
    SpeedButton4 = flatButton(GroupBox4, "SpeedButton4", 651, 15, QStringLiteral("Редактирование этикетки"),
                              QStyle::SP_FileDialogDetailedView);
    // The check boxes' captions say only "авт. печать": their hints tell them apart.
    for (QCheckBox* c : {chbx_auto_print, chbx_auto_print_doc, chbx_print_svod})
        c->setAccessibleName(c->toolTip());

    GroupBox1 = group(page, "GroupBox1", 711, 62, 134, 105, QStringLiteral("Счетчик печати"));
    Label18 = label(GroupBox1, "Label18", 10, 21, QStringLiteral("стикеров"));
    se_count_print = spin(GroupBox1, "se_count_print", 70, 20, 50, 0, 1200, 0);
    se_count_print->setAccessibleName(Label18->text());
    Label19 = label(GroupBox1, "Label19", 23, 57, QStringLiteral(" КИЗ"));
    se_count_print_KIS = spin(GroupBox1, "se_count_print_KIS", 70, 48, 50, 0, 1200, 0);
    se_count_print_KIS->setAccessibleName(Label19->text().trimmed());
    Label7 = label(GroupBox1, "Label7", 17, 81, QStringLiteral("этикеток"));
    se_count_print_etc = spin(GroupBox1, "se_count_print_etc", 70, 72, 50, 0, 1200, 0);
    se_count_print_etc->setAccessibleName(Label7->text());

    GroupBox3 =
        group(page, "GroupBox3", 3, 173, 845, 217, QStringLiteral("Работа с базой данных текущего инвойса"));
    BitBtn4 = button(GroupBox3, "BitBtn4", 13, 19, 135, 25, QStringLiteral("Открыть все файлы"),
                     QStyle::SP_DirOpenIcon);
    btn_load_kis_into_db = button(GroupBox3, "btn_load_kis_into_db", 220, 19, 166, 25,
                                  QStringLiteral("Загрузить данные из файлов "), QStyle::SP_ArrowDown);
    btn_write_db =
        button(GroupBox3, "btn_write_db", 437, 19, 166, 25, QStringLiteral("Записать  таблицу в БД"));
    chbx_load_text = checkBox(GroupBox3, "chbx_load_text", 634, 19, 204,
                              QStringLiteral("загружать тексты стикеров"), true);
    Label15 = label(GroupBox3, "Label15", 21, 50, QStringLiteral("Оперативная таблица"));
    Label16 = label(GroupBox3, "Label16", 154, 50, QStringLiteral("_______"));
    sg_kis = make<table::TableGrid>(GroupBox3, "sg_kis", 17, 69, 825, 116);
    sg_kis->setTable(table_);
    sg_kis->setAccessibleName(Label15->text());
    pb1 = make<QProgressBar>(GroupBox3, "pb1", 3, 191, 835, 16);
    pb1->setRange(0, 100);
    pb1->setValue(0);
    pb1->setTextVisible(false);

    e_message = field(page, "e_message", 3, 396, 845, 21, QStringLiteral("Последнее событие"));
    BitBtn1 = button(page, "BitBtn1", 910, 50, 72, 25, QStringLiteral("Для тестов"), QStyle::SP_MediaPlay);
}

void Tmainform::buildSettingsTab() {
    QWidget* page = TabSheet2;
    GroupBox2 = group(page, "GroupBox2", 0, 0, 825, 153, QStringLiteral("В исходной таблице Excel"));
    Label10 = label(GroupBox2, "Label10", 14, 16, QStringLiteral("Лист"));
    se_list = spin(GroupBox2, "se_list", 44, 14, 41, 1, 9, 1);
    se_list->setAccessibleName(Label10->text());
    btn_save_options = button(GroupBox2, "btn_save_options", 158, 11, 209, 25,
                              QStringLiteral("Записать настройки"), QStyle::SP_DialogSaveButton);
    setHint(btn_save_options, QStringLiteral("Сохранить настройки"));
    // Marking codes as GS1 DataMatrix (FNC1), for the picture and the templates' DataMatrix objects.
    chbx_gs1 = checkBox(GroupBox2, "chbx_gs1", 380, 14, 130, QStringLiteral("GS1 DataMatrix"), false);

    GroupBox6 = group(GroupBox2, "GroupBox6", 14, 42, 483, 102, QStringLiteral("Идентификаторы колонок"));
    Label4 = label(GroupBox6, "Label4", 22, 18, QStringLiteral("для подсчета"));
    cb_check = columnSelector(GroupBox6, "cb_check", 144, 15,
                              QStringLiteral("Колонка для подсчета в инвойсе"), 13, Label4);
    Label11 = label(GroupBox6, "Label11", 3, 42, QStringLiteral("штрих код в инвойсе"));
    cb_shkod = columnSelector(GroupBox6, "cb_shkod", 144, 42, QStringLiteral("Колонка штрих кода в инвойсе"),
                              7, Label11);
    Label13 = label(GroupBox6, "Label13", 3, 69, QStringLiteral("штрих код в отчете"));
    cb_nom = columnSelector(GroupBox6, "cb_nom", 144, 69,
                            QStringLiteral("Колонка с кодом номенклатуры в отчете по КИЗ"), 0, Label13);
    Label17 = label(GroupBox6, "Label17", 296, 23, QStringLiteral("количество"));
    cb_kol = columnSelector(GroupBox6, "cb_kol", 385, 12, QStringLiteral("Колонка с количеством в инвойсе"),
                            10, Label17);
    Label3 = label(GroupBox6, "Label3", 295, 42, QStringLiteral("артикул"));
    cb_art =
        columnSelector(GroupBox6, "cb_art", 385, 39, QStringLiteral("Колонка артикула в инвойсе"), 6, Label3);
    Label5 = label(GroupBox6, "Label5", 295, 69, QStringLiteral("код КИЗ"));
    cb_kis_shkod = columnSelector(GroupBox6, "cb_kis_shkod", 385, 66,
                                  QStringLiteral("колонка с штрих кодом в отчете по КИЗ"), 10, Label5);

    GroupBox5 = group(page, "GroupBox5", 0, 150, 825, 82,
                      QStringLiteral("Исходные файлы для загрузки в базу данных текущего инвойса"));
    BitBtn5 =
        button(GroupBox5, "BitBtn5", 15, 16, 75, 25, QStringLiteral("Инвойс"), QStyle::SP_DialogOpenButton);
    e_file_inv = field(GroupBox5, "e_file_inv", 3, 47, 121, 21, QStringLiteral("Файл инвойса"));
    BitBtn6 = button(GroupBox5, "BitBtn6", 158, 14, 100, 25, QStringLiteral("Текст стикера"),
                     QStyle::SP_DialogOpenButton);
    e_file_doc = field(GroupBox5, "e_file_doc", 144, 45, 121, 21, QStringLiteral("Файл текстов стикеров"));
    BitBtn8 =
        button(GroupBox5, "BitBtn8", 295, 14, 186, 25, QStringLiteral("Папка КИЗ"), QStyle::SP_DirOpenIcon);
    e_kis_dir = field(GroupBox5, "e_kis_dir", 295, 45, 186, 21, QStringLiteral("Папка КИЗ"));
    BitBtn7 = button(GroupBox5, "BitBtn7", 512, 14, 160, 25, QStringLiteral(" КИЗ - штрих код"),
                     QStyle::SP_DialogOpenButton);
    e_file_otch = field(GroupBox5, "e_file_otch", 551, 45, 121, 21, QStringLiteral("Отчет КИЗ - штрих код"));
    BitBtn9 = button(GroupBox5, "BitBtn9", 693, 17, 99, 25, QStringLiteral("Записать"),
                     QStyle::SP_DialogSaveButton);
    setHint(BitBtn9, QStringLiteral("Сохранить настройки"));

    Label6 = label(page, "Label6", 271, 252, QStringLiteral("Файлы из папки КИЗ"));
    fls1 = make<QListWidget>(page, "fls1", 0, 271, 809, 114);
    fls1->setUniformItemSizes(true);
    fls1->setStyleSheet(QStringLiteral("QListWidget::item { height: 13px; }"));
    fls1->setAccessibleName(Label6->text());
    fls1->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const auto item = [this](const char* name, const QString& text) {
        QAction* a = PopupMenu1->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    N1 = item("N1", QStringLiteral("Очистить список"));
    N2 = item("N2", QStringLiteral("Закрыть все КИЗ файлы"));
    N3 = item("N3", QStringLiteral("Закрыть файл инвойса"));
    N4 = item("N4", QStringLiteral("Закрыть файл отчета по КИЗ"));
    N5 = item("N5", QStringLiteral("Закрыть файл с текстами стикеров"));
    Excel1 = item("Excel1", QStringLiteral("Закрыть все задействованные файлы Excel "));
    N6 = item("N6", QStringLiteral("Закрыть все задействованные файлы MS Office"));
    connect(fls1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(fls1->viewport()->mapToGlobal(at)); });
}

void Tmainform::buildImagesTab() {
    QWidget* page = TabSheet4;
    Image_kiz = make<QLabel>(page, "Image_kiz", 24, 31, 129, 106);
    Image_kiz->setScaledContents(true);
    Image_kiz->setAccessibleName(QStringLiteral("Картинка КИЗ"));
    zc1 = make<TZintBarcodeComponent>(page, "zc1", 24, 351, 77, 81);
    print::setUpKizBarcode(*zc1);
    RichEdit1 = make<QTextEdit>(page, "RichEdit1", 184, 3, 577, 286);
    RichEdit2 = make<QTextEdit>(page, "RichEdit2", 184, 315, 577, 78);
    for (QTextEdit* e : {RichEdit1, RichEdit2}) {
        e->setFont(tahoma(11));
        e->setAcceptRichText(false);
        e->setLineWrapMode(QTextEdit::WidgetWidth);
    }
    RichEdit1->setAccessibleName(QStringLiteral("Текст стикера"));
    RichEdit2->setAccessibleName(QStringLiteral("Текст КИЗ"));
}

void Tmainform::buildLogTab() {
    BitBtn2 = button(TabSheet5, "BitBtn2", 256, 9, 131, 25, QStringLiteral("Сохранить в файл"),
                     QStyle::SP_DialogSaveButton);
    Mmo_log = make<QPlainTextEdit>(TabSheet5, "Mmo_log", 32, 64, 769, 281);
    Mmo_log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Mmo_log->setAccessibleName(QStringLiteral("Протокол работы"));
}
