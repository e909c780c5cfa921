#pragma once
// Shared pieces of the benchmarks: dialogs that answer Yes and cancel, and a realistic table.
#include "platform/Dialogs.h"
#include "table/WorkingTable.h"
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

using namespace tavrel::platform;
using namespace tavrel::table;

namespace bench {

class NoDialogs : public Dialogs {
  public:
    void message(const QString&) override {}
    void error(const QString&) override {}
    void warning(const QString&) override {}
    bool question(const QString&, const QString&) override { return true; }
    bool questionDefaultNo(const QString&) override { return true; }
    void notify(const QString&) override {}
    QString openFile(const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&) override { return {}; }
    QString chooseDirectory(const QString&) override { return {}; }
    SaveChoice askSaveChanges(const QString&) override { return SaveChoice::Cancel; }
    std::optional<QColor> chooseColor(const QColor&, const QString&) override { return std::nullopt; }
};

constexpr int kRows = 100000;

// Header texts and `rows` data rows of 31-character codes, Cyrillic sticker texts of 5 lines.
inline void fill(WorkingTable& t, int rows = kRows) {
    const int kRows = rows;
    t.setRows(kRows + 1);
    const QStringList headers = {"Имя КИЗ файла", "Короткий КИЗ",  "Код номенкл.", "КИЗ код",
                                 "Текст КИЗ код", "Штрих код",     "Артикул",      "Текст стикера",
                                 "Распечатано",   "Идентификатор", "Текст КИЗ"};
    for (int c = 0; c < 11; ++c)
        t.setCell(c, 0, headers[c]);
    for (int r = 1; r <= kRows; ++r) {
        const QString serial = QStringLiteral("%1").arg(r, 13, 36, QLatin1Char('X')).toUpper().right(13);
        const QString gtin = QStringLiteral("0%1").arg(4601234000000LL + r % 500);
        const QString code = QStringLiteral("01") + gtin + QStringLiteral("21") + serial; // 31 characters
        t.setCell(0, r, QStringLiteral("/srv/склад/КИЗ/Накладная 2026-12-%1.xlsx").arg(r / 1000));
        t.setCell(1, r, code.mid(3, 13));
        t.setCell(3, r, code);
        t.setCell(4, r, QStringLiteral("(01)") + gtin + QStringLiteral("(21)") + serial);
        t.setCell(5, r, gtin.mid(1));
        t.setCell(6, r, QStringLiteral("АРТ-%1").arg(r % 500));
        t.setCell(7, r,
                  QStringLiteral("Ботинки мужские демисезонные\r\nАРТ-%1\r\nВерх: натуральная кожа\r\n"
                                 "Подкладка: текстиль, размер %2\r\nИзготовитель: ООО «Обувь»")
                      .arg(r % 500)
                      .arg(38 + r % 8));
        t.setCell(9, r, QStringLiteral("ID%1").arg(r));
        t.setCell(10, r, QStringLiteral("Обувь кожаная\r\nразмер %1").arg(38 + r % 8));
    }
}

// This process's peak resident size in KiB (VmHWM). Unlike getrusage's maxrss, it starts
// afresh at exec, so a child started from a large benchmark process reports only its own.
inline qint64 peakResidentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Runs a program that prints its peak resident size in KiB as its last line; -1 on failure.
inline qint64 childPeakKiB(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForFinished(1800000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
    bool ok = false;
    const qint64 kib = lines.last().trimmed().toLongLong(&ok);
    return ok ? kib : -1;
}

} // namespace bench
