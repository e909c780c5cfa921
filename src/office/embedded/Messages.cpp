#include "office/embedded/Messages.h"
#include "office/embedded/CellAddress.h"
#include <QDir>

namespace tavrel::office::embedded::messages {

QString fileName(const QString& path) {
    return QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(path));
}

Error fileMissing(const QString& path) {
    return Error(QStringLiteral("Файл %1 не найден").arg(fileName(path)));
}

Error fileUnreadable(const QString& path, const QString& reason) {
    return Error(QStringLiteral("Не удалось прочитать файл %1: %2").arg(fileName(path), reason));
}

Error fileTooLarge(const QString& path) {
    return Error(QStringLiteral("Файл %1 слишком велик").arg(fileName(path)));
}

Error notZip(const QString& path, const QString& kind) {
    return Error(
        QStringLiteral("Файл %1 не является %2: это не архив Office Open XML").arg(fileName(path), kind));
}

Error encrypted(const QString& path) {
    return Error(QStringLiteral("Файл %1 зашифрован (защищён паролем); снимите пароль и откройте его снова")
                     .arg(fileName(path)));
}

Error partMissing(const QString& path, const QString& kind, const QString& part) {
    return Error(
        QStringLiteral("Файл %1 не является %2: в нём нет части %3").arg(fileName(path), kind, part));
}

Error partTooLarge(const QString& path, const QString& part, long long limitBytes) {
    return Error(QStringLiteral("Файл %1 повреждён или слишком велик: часть %2 распаковывается больше чем в "
                                "%3 МиБ")
                     .arg(fileName(path), part)
                     .arg(limitBytes >> 20));
}

Error partInflatesTooMuch(const QString& path, const QString& part, long long ratio) {
    return Error(QStringLiteral("Файл %1 повреждён или подделан: часть %2 сжата больше чем в %3 раз")
                     .arg(fileName(path), part)
                     .arg(ratio));
}

Error tooManyCells(const QString& path, const QString& sheet, long long limit) {
    return Error(QStringLiteral("Файл %1 слишком велик: на листе «%2» больше %3 ячеек")
                     .arg(fileName(path), sheet)
                     .arg(limit));
}

Error partUnreadable(const QString& path, const QString& part, const QString& reason) {
    return Error(QStringLiteral("Файл %1 повреждён: часть %2 не распаковывается (%3)")
                     .arg(fileName(path), part, reason));
}

Error badXml(const QString& path, const QString& part, const QString& reason, long long offset) {
    return Error(QStringLiteral("Файл %1 повреждён: часть %2 не читается как XML (%3, позиция %4)")
                     .arg(fileName(path), part, reason)
                     .arg(offset));
}

Error notWorkbook(const QString& path) {
    return Error(QStringLiteral("Файл %1 не является книгой Excel").arg(fileName(path)));
}

Error notDocument(const QString& path) {
    return Error(QStringLiteral("Файл %1 не является документом Word").arg(fileName(path)));
}

Error noSuchSheet(const QString& path, int position, int count) {
    return Error(QStringLiteral("В книге %1 нет листа %2: листов в ней %3")
                     .arg(fileName(path))
                     .arg(position)
                     .arg(count));
}

Error notWorksheet(const QString& path, int position) {
    return Error(QStringLiteral("Лист %2 книги %1 не содержит ячеек (это диаграмма или макрос)")
                     .arg(fileName(path))
                     .arg(position));
}

Error cellOutside(const QString& path, int row, int column) {
    return Error(QStringLiteral("Ячейка (строка %2, столбец %3) вне листа книги %1: строки от 1 до 1048576, "
                                "столбцы от 1 до 16384")
                     .arg(fileName(path))
                     .arg(row)
                     .arg(column));
}

Error formulaCell(const QString& path, int row, int column) {
    return Error(QStringLiteral("Ячейка (строка %2, столбец %3) книги %1 содержит формулу; запись в неё не "
                                "поддерживается")
                     .arg(fileName(path))
                     .arg(row)
                     .arg(column));
}

Error mergedSheetCell(const QString& path, const QString& sheet, int row, int column, const QString& area) {
    return Error(QStringLiteral("Ячейка %3 листа «%2» книги %1 входит в объединённую ячейку %4: невозможно "
                                "изменить часть объединённой ячейки")
                     .arg(fileName(path), sheet, QString::fromLatin1(cellReference(row, column)), area));
}

QString uncalculatedFormula(const QString& path, const QString& sheet, int row, int column) {
    return QStringLiteral("Ячейка %3 листа «%2» книги %1 содержит формулу без сохранённого значения: "
                          "прочитана как пустая")
        .arg(fileName(path), sheet, QString::fromLatin1(cellReference(row, column)));
}

Error noSuchTable(const QString& path, int table, int count) {
    return Error(QStringLiteral("В документе %1 нет таблицы %2: таблиц в нём %3")
                     .arg(fileName(path))
                     .arg(table)
                     .arg(count));
}

Error noSuchCell(const QString& path, int table, int row, int column) {
    return Error(QStringLiteral("В таблице %2 документа %1 нет ячейки (%3, %4)")
                     .arg(fileName(path))
                     .arg(table)
                     .arg(row)
                     .arg(column));
}

Error mergedCell(const QString& path, int table, int row, int column) {
    return Error(QStringLiteral("Ячейка (%3, %4) таблицы %2 документа %1 объединена с ячейкой выше")
                     .arg(fileName(path))
                     .arg(table)
                     .arg(row)
                     .arg(column));
}

Error saveFailed(const QString& path, const QString& reason) {
    return Error(QStringLiteral("Не удалось сохранить файл %1: %2").arg(fileName(path), reason));
}

Error noWorkbook(const QString& application) {
    return Error(QStringLiteral("В приложении %1 нет открытой книги").arg(application));
}

Error closedFile(const QString& path, const QString& application) {
    return Error(
        QStringLiteral("Файл %1 закрыт: приложение %2 завершило работу").arg(fileName(path), application));
}

Error closedInWindow(const QString& path) {
    return Error(QStringLiteral("Файл %1 закрыт: его окно закрыто").arg(fileName(path)));
}

Error noClipboard() {
    return Error(QStringLiteral("Буфер обмена недоступен"));
}

} // namespace tavrel::office::embedded::messages
