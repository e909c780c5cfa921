// The tab "Журнал печати" over journals written by real scans, on the desk's SQLite file and on
// the shared PostgreSQL journal of a server these tests start: filters, pages, finding a code,
// the export read back by openpyxl, and claims without an outcome settled by hand.
#include "FakeDialogs.h"
#include "FileSizeLimit.h"
#include "PgServer.h"
#include "SampleDesk.h"
#include "StationFakes.h"
#include "TestDir.h"
#include "journal/JournalPanel.h"
#include "journal/ui/JournalTab.h"
#include "log/OperationLog.h"
#include "platform/AppError.h"
#include "print/CodeLookup.h"
#include "print/JournalBrowser.h"
#include "print/PgPrintJournal.h"
#include "print/PrintStation.h"
#include "print/SqlitePrintJournal.h"
#include "table/Columns.h"
#include "table/TableFile.h"
#include "table/WorkingTable.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

// Codes in failure messages, their separators visible.
void PrintTo(const QString& s, std::ostream* os) {
    *os << QString(s).replace(QChar(0x1d), QStringLiteral("<GS>")).toStdString();
}

using namespace tavrel;
using namespace tavrel::print;
using journal::JournalModel;
using journal::JournalPanel;
using table::WorkingTable;

namespace {

const QString kBarcodeA = QStringLiteral("4601234567890");
const QString kBarcodeB = QStringLiteral("4609876543210");
constexpr QChar kGs = QChar(0x1d);

// A light-industry code: 01 + GTIN, 21 + 13-character serial, GS, 91 + key, GS, 92 + 44-character tail;
// with characters that SQL, LIKE patterns and array literals treat apart: ' % _ ".
QString code(int n, const QString& gtin = QStringLiteral("04601234567890")) {
    return QStringLiteral("01") + gtin + QStringLiteral("21") +
           QStringLiteral("5%_'%1").arg(n, 9, 10, QLatin1Char('0')) + kGs + QStringLiteral("91EE06") + kGs +
           QStringLiteral("92") + QStringLiteral("a\"B/c=%1").arg(n, 38, 10, QLatin1Char('0'));
}
QString withoutTail(const QString& c) {
    return c.left(31);
}

PgServer* server = nullptr;

struct ServerEnvironment : ::testing::Environment {
    std::unique_ptr<PgServer> owned;
    void SetUp() override {
        if (!PgServer::binDir().isEmpty())
            server = (owned = std::make_unique<PgServer>()).get();
    }
    void TearDown() override {
        server = nullptr;
        owned.reset();
    }
};
[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

enum class Kind { Sqlite, Pg };

// Where the journal is: a file in a scratch folder, or a new database on the tests' server.
struct JournalPlace {
    Kind kind;
    TestDir dir;
    QString url;
    explicit JournalPlace(Kind k) : kind(k) {
        if (kind == Kind::Pg)
            url = server->newDatabase();
    }
    std::unique_ptr<PrintJournal> open() const {
        if (kind == Kind::Sqlite)
            return std::make_unique<SqlitePrintJournal>(dir.path(QStringLiteral("table_prints.sqlite")));
        return std::make_unique<PgPrintJournal>(url, QStringLiteral("стол-1"));
    }
};

// A desk: its table (rows 1-4 of barcode A and article АРТ-1, 5-6 of barcode B and АРТ-2), its
// station printing on a printer that takes every job, and the journal's tab.
struct Desk {
    WorkingTable table;
    LabelVariables vars;
    CodePrinter engine;
    NoView view;
    FakeDialogs dialogs;
    QStringList log;
    log::OperationLog oplog{[this](const QString& l) { log << l.left(l.size() - 18); }};
    std::unique_ptr<PrintJournal> journal;
    std::unique_ptr<PrintStation> station;
    std::unique_ptr<JournalBrowser> browser;
    std::unique_ptr<JournalPanel> panel;

    explicit Desk(const JournalPlace& place, int rows = 6) : journal(place.open()) {
        table.setRows(rows + 1);
        for (int r = 1; r <= rows; ++r) {
            table.setCell(table::KizCode, r, code(r));
            table.setCell(table::FullKizText, r, QStringLiteral("KIZ-%1").arg(r));
            table.setCell(table::Barcode, r, r <= 4 ? kBarcodeA : kBarcodeB);
            table.setCell(table::Article, r, r <= 4 ? QStringLiteral("АРТ-1") : QStringLiteral("АРТ-2"));
            table.setCell(table::StickerText, r, QStringLiteral("Ботинки\r\nАРТ\r\nКожа\r\n42"));
            table.setCell(table::KizText, r, QStringLiteral("Обувь"));
        }
        PrintStation::Setup s;
        s.table = &table;
        s.variables = &vars;
        s.engine = &engine;
        s.view = &view;
        s.log = &oplog;
        s.dialogs = &dialogs;
        s.journal = journal.get();
        station = std::make_unique<PrintStation>(s);
        station->markPrintedFromJournal();
        browser = browseJournal(*journal, QStringLiteral("стол-1"));
        JournalPanel::Setup p;
        p.browser = browser.get();
        p.table = &table;
        p.log = &oplog;
        p.dialogs = &dialogs;
        panel = std::make_unique<JournalPanel>(p);
    }
    int scanAndPrint(const QString& barcode) {
        const int row = station->scan(barcode, {true, false, false});
        station->printTimerFired(LabelKind::Kiz, row);
        return row;
    }
    // The codes the tab shows, all pages read.
    QStringList shown() {
        JournalModel& m = panel->model();
        while (m.canFetchMore({}))
            m.fetchMore({});
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.entry(r).code;
        return out;
    }
    QStringList shownWith(const std::function<void(JournalPanel::Filter&)>& change) {
        JournalPanel::Filter f = JournalPanel::todayFilter();
        change(f);
        panel->apply(f);
        return shown();
    }
};

class JournalTabs : public ::testing::TestWithParam<Kind> {
  protected:
    void SetUp() override {
        if (GetParam() == Kind::Pg) {
            if (PgServer::binDir().isEmpty())
                FAIL()
                    << "PostgreSQL server binaries are not installed (scripts/setup.sh installs postgresql)";
            ASSERT_TRUE(server && server->running()) << (server ? server->error() : QString()).toStdString();
        }
        place = std::make_unique<JournalPlace>(GetParam());
    }
    std::unique_ptr<JournalPlace> place;
};

const QDateTime kYesterday = QDateTime(QDate::currentDate().addDays(-1), QTime(10, 20, 30, 456));

// One value a statement gives, on a connection of the test's own.
QString sqlValue(PGconn* c, const char* sql, const std::vector<QByteArray>& params = {}) {
    std::vector<const char*> v;
    for (const QByteArray& p : params)
        v.push_back(p.constData());
    PGresult* r = PQexecParams(c, sql, int(v.size()), nullptr, v.data(), nullptr, nullptr, 0);
    const ExecStatusType st = PQresultStatus(r);
    EXPECT_TRUE(st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(c);
    const QString out = PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
    PQclear(r);
    return out;
}

// The server drops the connection that made the claim (a restart, a cut cable, an administrator),
// as another connection sees it: the claim's process is gone from the server.
void dropConnectionOf(const QString& url, qint64 claim) {
    PGconn* c = PQconnectdb(url.toUtf8().constData());
    ASSERT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
    const QByteArray id = QByteArray::number(claim);
    EXPECT_EQ(sqlValue(c, "SELECT pg_terminate_backend(backend_pid) FROM tavrel_prints WHERE id = $1::bigint",
                       {id}),
              QStringLiteral("t"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return sqlValue(c,
                            "SELECT count(*) FROM pg_stat_activity a JOIN tavrel_prints p"
                            " ON a.pid = p.backend_pid WHERE p.id = $1::bigint",
                            {id}) == QLatin1String("0");
        },
        10000));
    PQfinish(c);
}

} // namespace

TEST_P(JournalTabs, FiltersShowTheScannedCodesNewestFirst) {
    Desk d(*place);
    ASSERT_EQ(d.scanAndPrint(kBarcodeA), 1);
    ASSERT_EQ(d.scanAndPrint(kBarcodeA), 2);
    ASSERT_EQ(d.scanAndPrint(kBarcodeB), 5);
    const QString foreign = code(1, QStringLiteral("04600000000017")); // a code of another table
    d.journal->recordPrint(code(3), QStringLiteral("КИЗ"), 3, kYesterday);
    d.journal->recordPrint(foreign, QStringLiteral("КИЗ"), 9, QDateTime::currentDateTime().addMSecs(5));
    // A reprint of two copies counts in the first print's entry and does not move it.
    d.journal->confirm(d.journal->claim(code(1), QStringLiteral("КИЗ"), 1, 2, QDateTime::currentDateTime()));

    d.panel->apply(JournalPanel::todayFilter());
    EXPECT_EQ(d.shown(), QStringList({foreign, code(5), code(2), code(1)}));
    JournalModel& m = d.panel->model();
    const int first = m.rowOf(code(1));
    ASSERT_GE(first, 0);
    EXPECT_EQ(m.entry(first).reprints, 1);
    EXPECT_EQ(m.entry(first).copies, 3);
    EXPECT_EQ(m.entry(first).desk, QStringLiteral("стол-1"));
    EXPECT_EQ(m.entry(first).state, EntryState::Printed);
    EXPECT_EQ(m.data(m.index(first, JournalModel::Code)).toString(), withoutTail(code(1)));
    EXPECT_EQ(m.data(m.index(first, JournalModel::Code), JournalModel::kFullCodeRole).toString(), code(1));
    EXPECT_EQ(m.data(m.index(first, JournalModel::Barcode)).toString(), kBarcodeA);
    EXPECT_EQ(m.data(m.index(first, JournalModel::Article)).toString(), QStringLiteral("АРТ-1"));
    EXPECT_EQ(m.data(m.index(first, JournalModel::Reprints)).toInt(), 1);
    EXPECT_EQ(m.data(m.index(m.rowOf(foreign), JournalModel::Barcode)).toString(), QString());

    struct Case {
        const char* what;
        std::function<void(JournalPanel::Filter&)> change;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"yesterday too",
         [](auto& f) { f.from = f.from.addDays(-1); },
         {foreign, code(5), code(2), code(1), code(3)}},
        {"yesterday alone", [](auto& f) { f.from = f.to = f.from.addDays(-1); }, {code(3)}},
        {"no bounds",
         [](auto& f) { f.from = f.to = QDate(); },
         {foreign, code(5), code(2), code(1), code(3)}},
        {"article", [](auto& f) { f.text = QStringLiteral("АРТ-1"); }, {code(2), code(1)}},
        {"barcode", [](auto& f) { f.text = kBarcodeB; }, {code(5)}},
        // Barcode A is a part of every code of its GTIN, of the table's barcode B too.
        {"barcode in the codes", [](auto& f) { f.text = kBarcodeA; }, {code(5), code(2), code(1)}},
        {"part of a code", [](auto& f) { f.text = QStringLiteral("5%_'000000002"); }, {code(2)}},
        {"a pattern's wildcards are letters", [](auto& f) { f.text = QStringLiteral("5%_'%2"); }, {}},
        {"part of the tail",
         [](auto& f) { f.text = QStringLiteral("c=00000000000000000000000000000000000005"); },
         {code(5)}},
        {"nothing matches", [](auto& f) { f.text = QStringLiteral("нет такого"); }, {}},
        {"this table's codes", [](auto& f) { f.onlyTable = true; }, {code(5), code(2), code(1)}},
        {"printed", [](auto& f) { f.state = EntryState::Printed; }, {foreign, code(5), code(2), code(1)}},
        {"without an outcome", [](auto& f) { f.state = EntryState::Unfinished; }, {}},
        {"released", [](auto& f) { f.state = EntryState::Released; }, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d.shownWith(c.change), c.expected) << c.what;
}

TEST_P(JournalTabs, PagesGoOnWithoutLossOrRepeatAcrossPrintsOfOneMoment) {
    Desk d(*place, 0);
    // More than two pages, most of them at one and the same moment: only the print's number
    // orders them then.
    const QDateTime at = QDateTime::currentDateTime().addSecs(-60);
    constexpr int kCodes = 2 * JournalModel::kPage + 57;
    for (int n = 0; n < kCodes; ++n)
        d.journal->recordPrint(code(n), QStringLiteral("КИЗ"), n, n % 100 == 7 ? at.addMSecs(n) : at);
    d.panel->apply(JournalPanel::todayFilter());
    EXPECT_EQ(d.panel->model().rowCount(), JournalModel::kPage); // the first page only, till the view scrolls
    const QStringList shown = d.shown();
    ASSERT_EQ(shown.size(), kCodes);
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), kCodes);
    JournalModel& m = d.panel->model();
    for (int r = 1; r < m.rowCount(); ++r)
        ASSERT_GE(m.entry(r - 1).firstPrint, m.entry(r).firstPrint) << r;
    EXPECT_EQ(shown.first(), code(407)); // the latest moment
    EXPECT_EQ(shown[1], code(307));
    EXPECT_EQ(shown.last(), code(0)); // the first print of the common moment
    EXPECT_EQ(shown[kCodes - 2], code(1));
}

TEST_P(JournalTabs, FindNamesTheEntryOfAScannedCodeWithOrWithoutItsTail) {
    Desk d(*place);
    d.scanAndPrint(kBarcodeA);
    d.scanAndPrint(kBarcodeA);
    d.journal->recordPrint(code(3), QStringLiteral("КИЗ"), 3, kYesterday);
    const QString c = code(2);
    QString noGs = c;
    noGs.remove(kGs);
    const struct {
        const char* what;
        QString input;
    } found[] = {
        {"as printed", c},
        {"without separators", noGs},
        {"identification part", withoutTail(c)},
        {"without the crypto tail", c.left(c.lastIndexOf(kGs))},
        {"without the crypto tail or separators", noGs.left(37)},
        {"scanner prefix and line end", QStringLiteral("]d2") + c + QStringLiteral("\r\n")},
        {"pasted with blanks", QStringLiteral("  ") + withoutTail(c) + QStringLiteral("\t")},
    };
    for (const auto& f : found) {
        d.panel->apply(JournalPanel::todayFilter());
        const int row = d.panel->find(f.input);
        ASSERT_GE(row, 0) << f.what;
        EXPECT_EQ(d.panel->model().entry(row).code, c) << f.what;
    }
    EXPECT_TRUE(d.dialogs.shown.empty());

    // Printed yesterday: the tab turns to that day to show it.
    d.panel->apply(JournalPanel::todayFilter());
    const int row = d.panel->find(withoutTail(code(3)));
    ASSERT_GE(row, 0);
    EXPECT_EQ(d.panel->model().entry(row).code, code(3));
    EXPECT_EQ(d.panel->filter().from, kYesterday.date());
    EXPECT_EQ(d.panel->filter().to, kYesterday.date());

    const struct {
        const char* what;
        QString input;
    } missing[] = {
        {"never printed", code(4)},
        {"never printed, without the tail", withoutTail(code(4))},
        {"a serial cut short", withoutTail(c).chopped(1)},
        {"another tail", c.left(c.size() - 1) + QLatin1Char('X')},
        {"empty", QStringLiteral(" \r\n")},
    };
    for (const auto& m : missing) {
        d.dialogs.clear();
        EXPECT_EQ(d.panel->find(m.input), -1) << m.what;
        ASSERT_EQ(d.dialogs.texts(QStringLiteral("message")).size(), 1) << m.what;
        EXPECT_TRUE(
            d.dialogs.texts(QStringLiteral("message")).first().contains(QStringLiteral("не печатал ни разу")))
            << m.what;
    }
}

TEST_P(JournalTabs, ExportWritesTheFilteredEntriesAsAWorkbookAndTheCodesAsPrinted) {
    Desk d(*place);
    d.scanAndPrint(kBarcodeA);
    d.scanAndPrint(kBarcodeB);
    d.journal->confirm(d.journal->claim(code(1), QStringLiteral("КИЗ"), 1, 3, QDateTime::currentDateTime()));
    d.journal->recordPrint(code(3), QStringLiteral("КИЗ"), 3, kYesterday); // outside the filter
    {
        // A run that died while the label of code 6 printed: its claim has no outcome.
        const std::unique_ptr<PrintJournal> died = place->open();
        died->claim(code(6), QStringLiteral("КИЗ"), 6, 1, QDateTime::currentDateTime());
    }
    Desk again(*place);
    again.panel->apply(JournalPanel::todayFilter());
    ASSERT_EQ(again.shown(), QStringList({code(6), code(5), code(1)}));

    const QString csv = place->dir.path(QStringLiteral("коды.csv"));
    EXPECT_EQ(again.panel->exportTo(csv), 2);
    // One code a line as printed, separators kept; the one without an outcome is left out.
    EXPECT_EQ(TestDir::read(csv),
              (code(5) + QStringLiteral("\r\n") + code(1) + QStringLiteral("\r\n")).toUtf8());
    EXPECT_TRUE(again.log.last().contains(QDir::toNativeSeparators(csv))) << again.log.last().toStdString();
    EXPECT_TRUE(again.log.last().contains(QStringLiteral("1 кодов без исхода")))
        << again.log.last().toStdString();

    const QString xlsx = place->dir.path(QStringLiteral("журнал.xlsx"));
    int progressed = 0;
    EXPECT_EQ(again.panel->exportTo(xlsx, [&](int n) { progressed = n; }), 3);
    EXPECT_EQ(progressed, 3);
    const QString script = QStringLiteral(R"(
import json, sys, datetime, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
out = []
for row in ws.iter_rows(values_only=True):
    out.append([[type(v).__name__, v.strftime('%d.%m.%Y %H:%M:%S') if isinstance(v, datetime.datetime) else v]
                for v in row])
print(json.dumps({'title': ws.title, 'rows': out, 'format': ws['D2'].number_format}))
)");
    QProcess py;
    py.start(sampledesk::python(), {QStringLiteral("-c"), script, xlsx});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QJsonObject book = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    EXPECT_EQ(book.value(QStringLiteral("title")).toString(), QStringLiteral("Журнал печати"));
    EXPECT_TRUE(book.value(QStringLiteral("format")).toString().contains(QStringLiteral("yyyy")));
    const QJsonArray rows = book.value(QStringLiteral("rows")).toArray();
    ASSERT_EQ(rows.size(), 4);
    const auto cell = [&](int r, int c) { return rows[r].toArray()[c].toArray(); };
    EXPECT_EQ(cell(0, 0)[1].toString(), QStringLiteral("Код маркировки"));
    JournalModel& m = again.panel->model();
    for (int r = 1; r <= 3; ++r) {
        const BrowseEntry& e = m.entry(r - 1);
        // Office writes a GS as _x001D_; openpyxl leaves that to the reader.
        QString read = cell(r, 0)[1].toString();
        read.replace(QStringLiteral("_x001D_"), QString(kGs));
        EXPECT_EQ(cell(r, 0)[0].toString(), QStringLiteral("str")) << r;
        EXPECT_EQ(read, e.code) << r;
        EXPECT_EQ(cell(r, 1)[1].toString(), m.barcodeOf(e.code)) << r;
        EXPECT_EQ(cell(r, 3)[0].toString(), QStringLiteral("datetime")) << r;
        EXPECT_EQ(cell(r, 3)[1].toString(), e.firstPrint.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")))
            << r;
        EXPECT_EQ(cell(r, 4)[0].toString(), QStringLiteral("int")) << r;
        EXPECT_EQ(cell(r, 4)[1].toInt(), e.reprints) << r;
        EXPECT_EQ(cell(r, 5)[1].toInt(), e.copies) << r;
        EXPECT_EQ(cell(r, 6)[1].toString(), e.desk) << r;
        EXPECT_EQ(cell(r, 7)[1].toString(), JournalModel::stateText(e.state)) << r;
    }
    EXPECT_EQ(cell(3, 5)[1].toInt(), 4); // code 1: one label and three more
    EXPECT_EQ(cell(1, 7)[1].toString(), QStringLiteral("без исхода"));

    // A file the program cannot write: the old one stays and the operator reads why.
    EXPECT_THROW(again.panel->exportTo(place->dir.path(QStringLiteral("нет/такой/папки.csv"))),
                 platform::AppError);
    EXPECT_THROW(again.panel->exportTo(place->dir.path(QStringLiteral("журнал.txt"))), platform::AppError);
}

TEST_P(JournalTabs, AClaimWithoutAnOutcomeIsConfirmedOrReleasedByHandOnceAsked) {
    {
        // A run that died while the labels of codes 1 and 2 printed.
        const std::unique_ptr<PrintJournal> died = place->open();
        died->claim(code(1), QStringLiteral("КИЗ"), 1, 1, kYesterday);
        died->claim(code(2), QStringLiteral("КИЗ"), 2, 1, QDateTime::currentDateTime().addSecs(-1));
    }
    Desk d(*place, 4);
    // The station named them once and counts them as printed: the rows bear the mark.
    ASSERT_EQ(d.dialogs.texts(QStringLiteral("warning")).size(), 1);
    EXPECT_FALSE(d.table.cell(table::Printed, 1).isEmpty());
    d.dialogs.clear();
    const auto rowOf = [&](int n) {
        JournalPanel::Filter f = JournalPanel::todayFilter();
        f.from = kYesterday.date();
        d.panel->apply(f);
        return d.panel->model().rowOf(code(n));
    };
    ASSERT_EQ(d.browser->openClaims().size(), 2u);
    // Listed together whatever their days.
    d.panel->apply(JournalPanel::todayFilter());
    d.panel->showOpenClaims();
    EXPECT_EQ(d.shown(), QStringList({code(2), code(1)}));
    EXPECT_EQ(d.panel->filter().from, kYesterday.date());
    EXPECT_EQ(d.panel->model().entry(rowOf(1)).state, EntryState::Unfinished);

    // No: nothing changes.
    EXPECT_FALSE(d.panel->release(rowOf(1)));
    EXPECT_FALSE(d.panel->confirm(rowOf(2)));
    EXPECT_EQ(d.dialogs.texts(QStringLiteral("questionDefaultNo")).size(), 1);
    EXPECT_EQ(d.dialogs.texts(QStringLiteral("question")).size(), 1);
    EXPECT_EQ(d.browser->openClaims().size(), 2u);

    d.dialogs.clear();
    d.dialogs.answers = {true, true};
    EXPECT_TRUE(d.panel->release(rowOf(1)));
    EXPECT_TRUE(d.panel->confirm(rowOf(2)));
    EXPECT_EQ(d.dialogs.shown.size(), 2u); // each asked once
    EXPECT_TRUE(d.browser->openClaims().empty());
    EXPECT_TRUE(
        d.log.contains(QStringLiteral("Журнал печати: код %1 без исхода освобождён вручную, отметка о "
                                      "печати снята в строке 1")
                           .arg(withoutTail(code(1)))))
        << d.log.join('\n').toStdString();
    EXPECT_TRUE(d.log.contains(QStringLiteral("Журнал печати: печать кода %1 без исхода подтверждена вручную")
                                   .arg(withoutTail(code(2)))));
    EXPECT_EQ(d.panel->model().entry(rowOf(1)).state, EntryState::Released);
    EXPECT_EQ(d.panel->model().entry(rowOf(2)).state, EntryState::Printed);
    EXPECT_EQ(d.journal->printCount(code(1)), 0);
    EXPECT_EQ(d.journal->printCount(code(2)), 1);

    // Settled once: a second try finds nothing to settle.
    d.dialogs.clear();
    EXPECT_FALSE(d.panel->confirm(rowOf(2)));
    EXPECT_TRUE(
        d.dialogs.texts(QStringLiteral("message")).first().contains(QStringLiteral("нет печати без исхода")));

    // A claim another run still holds (its label is printing) is not settled from here.
    const std::unique_ptr<PrintJournal> running = place->open();
    running->claim(code(4), QStringLiteral("КИЗ"), 4, 1, QDateTime::currentDateTime());
    d.dialogs.clear();
    EXPECT_EQ(d.panel->model().entry(rowOf(4)).state, EntryState::Unfinished);
    EXPECT_FALSE(d.panel->release(rowOf(4)));
    EXPECT_TRUE(
        d.dialogs.texts(QStringLiteral("message")).first().contains(QStringLiteral("печать ещё идёт")));
    EXPECT_TRUE(d.dialogs.texts(QStringLiteral("questionDefaultNo")).isEmpty());
    EXPECT_EQ(d.journal->printCount(code(4)), 1);

    // The next scans: the released code prints again, the confirmed one never.
    EXPECT_EQ(d.scanAndPrint(kBarcodeA), 1);
    EXPECT_EQ(d.scanAndPrint(kBarcodeA), 3);
    EXPECT_EQ(d.engine.handedOver, QStringList({QStringLiteral("KIZ-1"), QStringLiteral("KIZ-3")}));
    EXPECT_EQ(d.journal->printCount(code(1)), 1);
    EXPECT_EQ(d.journal->printCount(code(2)), 1);
    // Printed again, the code shows as printed; its release stays on record.
    EXPECT_EQ(d.shownWith([&](auto& f) {
        f.from = kYesterday.date();
        f.state = EntryState::Released;
    }),
              QStringList({code(1)}));
    EXPECT_EQ(d.shownWith([](auto& f) { f.state = EntryState::Printed; }),
              QStringList({code(3), code(1), code(2)}));
    EXPECT_EQ(d.browser->entryOf(code(1))->state, EntryState::Printed);
}

// The browser itself refuses to settle a print that has its outcome or a claim whose desk is still
// printing, whatever the caller: the tab's own check is not the only one.
TEST_P(JournalTabs, TheBrowserSettlesNeitherAPrintWithItsOutcomeNorAClaimStillPrinting) {
    Desk d(*place, 4);
    const qint64 printed =
        d.journal->claim(code(1), QStringLiteral("КИЗ"), 1, 1, QDateTime::currentDateTime());
    d.journal->confirm(printed);
    // Another desk (another run on the same file) whose label is printing now.
    const std::unique_ptr<PrintJournal> running = place->open();
    const qint64 printing =
        running->claim(code(2), QStringLiteral("КИЗ"), 2, 1, QDateTime::currentDateTime());
    const struct {
        const char* what;
        qint64 id;
        QString code;
        EntryState state;
    } cases[] = {
        {"a confirmed print", printed, code(1), EntryState::Printed},
        {"a claim its desk still holds", printing, code(2), EntryState::Unfinished},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(d.browser->confirmByHand(c.id), platform::AppError) << c.what;
        EXPECT_THROW(d.browser->releaseByHand(c.id), platform::AppError) << c.what;
        EXPECT_EQ(d.journal->printCount(c.code), 1) << c.what;
        const std::optional<BrowseEntry> e = d.browser->entryOf(c.code);
        ASSERT_TRUE(e) << c.what;
        EXPECT_EQ(e->state, c.state) << c.what;
    }
    EXPECT_TRUE(d.browser->openClaims().empty());
    EXPECT_EQ(d.shownWith([](auto& f) { f.state = EntryState::Released; }), QStringList());
    // The desk that prints still settles its own claim.
    running->confirm(printing);
    EXPECT_EQ(d.browser->entryOf(code(2))->state, EntryState::Printed);
}

// Another table loaded into the window's table (as "Загрузить данные из БД" reads it): the tab's
// "only this table's codes", its barcodes and articles and its exports follow the loaded table.
TEST_P(JournalTabs, AfterAnotherTableIsLoadedTheTabAndItsExportFollowIt) {
    Desk d(*place);
    d.scanAndPrint(kBarcodeA); // code 1
    d.scanAndPrint(kBarcodeB); // code 5
    const QString gtin = QStringLiteral("04600000000017");
    const QDateTime now = QDateTime::currentDateTime();
    d.journal->recordPrint(code(1, gtin), QStringLiteral("КИЗ"), 1, now.addMSecs(5));
    d.journal->recordPrint(code(2, gtin), QStringLiteral("КИЗ"), 2, now.addMSecs(10));
    d.journal->recordPrint(code(9, gtin), QStringLiteral("КИЗ"), 9, now.addMSecs(15)); // of neither table
    JournalPanel::Filter only = JournalPanel::todayFilter();
    only.onlyTable = true;
    d.panel->apply(only);
    ASSERT_EQ(d.shown(), QStringList({code(5), code(1)}));

    // The other table, as long as the first: codes 1-6 of its GTIN, 3-6 never printed.
    const QByteArray first = table::tablefile::encode(d.table).bytes;
    WorkingTable other;
    other.setRows(7);
    for (int r = 1; r <= 6; ++r) {
        other.setCell(table::KizCode, r, code(r, gtin));
        other.setCell(table::Barcode, r, QStringLiteral("4600000000017"));
        other.setCell(table::Article, r, QStringLiteral("АРТ-%1").arg(10 + r));
    }
    table::tablefile::decodeInto(d.table, table::tablefile::encode(other).bytes);
    ASSERT_EQ(d.table.cell(table::KizCode, 2), code(2, gtin));

    const QString csv = place->dir.path(QStringLiteral("коды.csv"));
    EXPECT_EQ(d.panel->exportTo(csv), 2);
    EXPECT_EQ(TestDir::read(csv),
              (code(2, gtin) + QStringLiteral("\r\n") + code(1, gtin) + QStringLiteral("\r\n")).toUtf8());
    EXPECT_EQ(d.shown(), QStringList({code(2, gtin), code(1, gtin)}));
    JournalModel& m = d.panel->model();
    const int row = m.rowOf(code(2, gtin));
    ASSERT_GE(row, 0);
    EXPECT_EQ(m.data(m.index(row, JournalModel::Barcode)).toString(), QStringLiteral("4600000000017"));
    EXPECT_EQ(m.data(m.index(row, JournalModel::Article)).toString(), QStringLiteral("АРТ-12"));

    // A filter of the whole journal reads the same entries; their barcodes come from the table now
    // in the window, and the workbook carries them.
    d.panel->apply(JournalPanel::todayFilter());
    ASSERT_EQ(m.barcodeOf(code(1, gtin)), QStringLiteral("4600000000017"));
    table::tablefile::decodeInto(d.table, first);
    EXPECT_EQ(m.barcodeOf(code(1)), kBarcodeA);
    EXPECT_EQ(m.articleOf(code(5)), QStringLiteral("АРТ-2"));
    EXPECT_EQ(m.barcodeOf(code(2, gtin)), QString());
    // The search in barcodes and articles reads the table as edited since.
    JournalPanel::Filter byArticle = JournalPanel::todayFilter();
    byArticle.text = QStringLiteral("АРТ-2");
    d.panel->apply(byArticle);
    ASSERT_EQ(d.shown(), QStringList({code(5)}));
    table::tablefile::decodeInto(d.table, table::tablefile::encode(other).bytes);
    d.panel->apply(byArticle);
    ASSERT_EQ(d.shown(), QStringList());
    d.table.setCell(table::Article, 1, QStringLiteral("АРТ-2"));
    EXPECT_EQ(d.panel->exportTo(csv), 1);
    EXPECT_EQ(TestDir::read(csv), (code(1, gtin) + QStringLiteral("\r\n")).toUtf8());

    // The tab, in front again after the table was loaded behind it, shows the loaded table's codes.
    journal::JournalTab tab([&] { return d.panel.get(); }, d.dialogs);
    tab.show();
    d.panel->apply(only);
    ASSERT_EQ(d.shown(), QStringList({code(2, gtin), code(1, gtin)}));
    tab.hide();
    table::tablefile::decodeInto(d.table, first);
    tab.show();
    EXPECT_EQ(d.shown(), QStringList({code(5), code(1)}));
}

TEST_P(JournalTabs, AnExportThatCannotBeWrittenWholeLeavesTheOldFile) {
    Desk d(*place);
    d.scanAndPrint(kBarcodeA);
    d.scanAndPrint(kBarcodeB);
    const QString path = place->dir.path(QStringLiteral("журнал.xlsx"));
    ASSERT_TRUE(TestDir::write(path, "old"));
    // A child whose files may not grow past 600 bytes once its journal is open: the workbook is larger.
    const QString outcome = inChildWithFileSizeLimit(600, [&] {
        rlimit lim{};
        getrlimit(RLIMIT_FSIZE, &lim);
        const rlim_t small = lim.rlim_cur;
        lim.rlim_cur = lim.rlim_max;
        setrlimit(RLIMIT_FSIZE, &lim);
        Desk child(*place);
        child.panel->apply(JournalPanel::todayFilter());
        lim.rlim_cur = small;
        setrlimit(RLIMIT_FSIZE, &lim);
        try {
            child.panel->exportTo(path);
        } catch (const platform::AppError& e) {
            return QStringLiteral("refused: ") + e.message() + QStringLiteral(" | log: ") +
                   child.log.join('|');
        }
        return QStringLiteral("written");
    });
    EXPECT_TRUE(outcome.startsWith(QStringLiteral("refused: "))) << outcome.toStdString();
    EXPECT_TRUE(outcome.contains(QStringLiteral("журнал.xlsx"))) << outcome.toStdString();
    EXPECT_FALSE(outcome.contains(QStringLiteral("записано"))) << outcome.toStdString(); // no success logged
    EXPECT_EQ(TestDir::read(path), QByteArray("old"));
}

TEST_P(JournalTabs, TheTabFindsAScannedCodeAndCopiesItWhole) {
    Desk d(*place);
    d.scanAndPrint(kBarcodeA);
    d.scanAndPrint(kBarcodeA);
    journal::JournalTab tab([&] { return d.panel.get(); }, d.dialogs);
    tab.resize(860, 560);
    tab.show();
    ASSERT_EQ(d.panel->model().rowCount(), 2); // read when first shown: today's codes
    QString scanned = code(1);
    scanned.remove(kGs);
    tab.findField()->setText(scanned);
    tab.findCode();
    ASSERT_TRUE(tab.view()->currentIndex().isValid());
    EXPECT_EQ(tab.view()->currentIndex().row(), 1);
    EXPECT_EQ(tab.selectedCodes(), code(1)); // as printed, separators and all
    EXPECT_TRUE(tab.findField()->text().isEmpty());
    EXPECT_EQ(tab.view()
                  ->model()
                  ->data(tab.view()->model()->index(1, JournalModel::Code), Qt::ToolTipRole)
                  .toString(),
              QString(code(1)).replace(kGs, QStringLiteral("<GS>")));
}

INSTANTIATE_TEST_SUITE_P(Journals, JournalTabs, ::testing::Values(Kind::Sqlite, Kind::Pg),
                         [](const auto& info) { return info.param == Kind::Sqlite ? "Sqlite" : "Postgres"; });

TEST(JournalCodes, ASameCodeIsTheWholeCodeOrItsFirstFields) {
    const QString c = code(7);
    QString bare = c;
    bare.remove(kGs);
    EXPECT_TRUE(isSameCode(c, c));
    EXPECT_TRUE(isSameCode(c, bare));
    EXPECT_TRUE(isSameCode(c, c.left(31)));
    EXPECT_TRUE(isSameCode(c, c.left(38)));
    EXPECT_FALSE(isSameCode(c, c.left(30)));
    EXPECT_FALSE(isSameCode(c, c.left(35)));
    EXPECT_FALSE(isSameCode(c, QString()));
    // A code kept without separators: the identification part and the key are known by length.
    EXPECT_TRUE(isSameCode(bare, c.left(31)));
    EXPECT_TRUE(isSameCode(bare, bare.left(37)));
    EXPECT_FALSE(isSameCode(bare, bare.left(40)));
    EXPECT_EQ(cleanScannedCode(QStringLiteral("]d2") + kGs + c + QStringLiteral("\r\n")), c);
}

TEST(JournalOld, AJournalWrittenBeforeClaimsIsReadAndGetsItsIndexes) {
    TestDir dir;
    const QString path = dir.path(QStringLiteral("table_prints.sqlite"));
    {
        // The first journal: finished prints only, no states, copies or runs.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        const QByteArray sql =
            "CREATE TABLE prints (id INTEGER PRIMARY KEY, code TEXT NOT NULL, label TEXT NOT NULL,"
            " row INTEGER NOT NULL, printed_at TEXT NOT NULL);"
            "CREATE INDEX prints_code ON prints(code);"
            "INSERT INTO prints(code, label, row, printed_at) VALUES('" +
            code(1).replace(QLatin1Char('\''), QStringLiteral("''")).toUtf8() + "', 'КИЗ', 1, '" +
            kYesterday.toString(Qt::ISODateWithMs).toUtf8() + "');";
        ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    SqlitePrintJournal j(path);
    const std::unique_ptr<JournalBrowser> b = browseJournal(j, QStringLiteral("стол"));
    BrowseFilter f;
    const std::vector<BrowseEntry> all = b->page(f, std::nullopt, 10);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].code, code(1));
    EXPECT_EQ(all[0].state, EntryState::Printed);
    EXPECT_EQ(all[0].copies, 1);
    EXPECT_EQ(all[0].firstPrint, kYesterday);
    EXPECT_EQ(all[0].desk, QStringLiteral("стол"));
    EXPECT_TRUE(b->openClaims().empty());
    // The station's journal still opens it and upgrades it as before.
    EXPECT_EQ(j.printCount(code(1)), 1);
    EXPECT_EQ(j.firstPrint(code(1)), kYesterday);
}

TEST(JournalOld, AJournalNotYetMadeShowsNothing) {
    TestDir dir;
    SqlitePrintJournal j(dir.path(QStringLiteral("table_prints.sqlite")));
    const std::unique_ptr<JournalBrowser> b = browseJournal(j, QStringLiteral("стол"));
    EXPECT_TRUE(b->page({}, std::nullopt, 10).empty());
    EXPECT_EQ(b->entryOf(code(1)), std::nullopt);
    EXPECT_FALSE(QFile::exists(dir.path(QStringLiteral("table_prints.sqlite")))); // reading made no file
}

TEST(JournalPg, TheTabReadsAgainAfterTheServerCameBack) {
    if (PgServer::binDir().isEmpty())
        FAIL() << "PostgreSQL server binaries are not installed (scripts/setup.sh installs postgresql)";
    ASSERT_TRUE(server && server->running());
    JournalPlace place(Kind::Pg);
    Desk d(place);
    d.scanAndPrint(kBarcodeA);
    d.panel->apply(JournalPanel::todayFilter());
    ASSERT_EQ(d.shown(), QStringList({code(1)}));
    server->stop();
    try {
        d.panel->apply(JournalPanel::todayFilter());
        ADD_FAILURE() << "read without a server";
    } catch (const platform::AppError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("журнал"))) << e.message().toStdString();
    }
    server->start();
    ASSERT_TRUE(server->running()) << server->error().toStdString();
    d.panel->apply(JournalPanel::todayFilter());
    EXPECT_EQ(d.shown(), QStringList({code(1)}));
}

// A desk that died mid-print and is never started again: its claim counts as printed at every
// desk, whatever time passes, until an operator at another desk settles it.
TEST(JournalPg, AClaimOfADeskThatDiedIsSettledByHandAtAnotherDesk) {
    if (PgServer::binDir().isEmpty())
        FAIL() << "PostgreSQL server binaries are not installed (scripts/setup.sh installs postgresql)";
    ASSERT_TRUE(server && server->running());
    JournalPlace place(Kind::Pg);
    auto other = std::make_unique<PgPrintJournal>(place.url, QStringLiteral("стол-2"));
    other->claim(code(1), QStringLiteral("КИЗ"), 1, 1, QDateTime::currentDateTime());

    Desk d(place, 4);
    const auto rowOfCode1 = [&] {
        d.panel->apply(JournalPanel::todayFilter());
        return d.panel->model().rowOf(code(1));
    };
    // Still printing at its desk: not to be settled here.
    EXPECT_EQ(d.panel->model().entry(rowOfCode1()).state, EntryState::Unfinished);
    EXPECT_FALSE(d.panel->release(rowOfCode1()));
    EXPECT_TRUE(d.dialogs.texts(QStringLiteral("questionDefaultNo")).isEmpty());

    other.reset(); // the desk dies: its connection goes
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.browser->openClaims().size() == 1; }, 10000));
    EXPECT_EQ(d.journal->printCount(code(1)), 1);
    EXPECT_EQ(d.scanAndPrint(kBarcodeA), 2) << "the claim counts as printed";

    d.dialogs.clear();
    d.dialogs.answers = {true};
    EXPECT_TRUE(d.panel->release(rowOfCode1()));
    EXPECT_EQ(d.journal->printCount(code(1)), 0);
    EXPECT_TRUE(d.browser->openClaims().empty());
    EXPECT_EQ(d.scanAndPrint(kBarcodeA), 1) << "released by the operator, the code prints again";
}

// A desk whose connection the server dropped makes a new one at its next call: its claims are its
// own again, not left behind for an operator at another desk to settle.
TEST(JournalPg, AClaimOfADeskThatConnectedAgainIsNotSettledAtAnotherDesk) {
    if (PgServer::binDir().isEmpty())
        FAIL() << "PostgreSQL server binaries are not installed (scripts/setup.sh installs postgresql)";
    ASSERT_TRUE(server && server->running());
    JournalPlace place(Kind::Pg);
    PgPrintJournal other(place.url, QStringLiteral("стол-2"));
    const qint64 claim = other.claim(code(1), QStringLiteral("КИЗ"), 1, 1, QDateTime::currentDateTime());
    Desk d(place, 4);
    dropConnectionOf(place.url, claim);
    ASSERT_EQ(d.browser->openClaims().size(), 1u) << "without its connection the claim looks left behind";

    EXPECT_EQ(other.printCount(code(2)), 0); // the desk's next call connects again
    EXPECT_TRUE(d.browser->openClaims().empty());
    d.panel->apply(JournalPanel::todayFilter());
    const int row = d.panel->model().rowOf(code(1));
    ASSERT_GE(row, 0);
    EXPECT_EQ(d.panel->model().entry(row).state, EntryState::Unfinished);
    EXPECT_EQ(d.panel->model().entry(row).openClaim, 0);
    d.dialogs.answers = {true};
    EXPECT_FALSE(d.panel->release(row));
    EXPECT_TRUE(d.dialogs.texts(QStringLiteral("questionDefaultNo")).isEmpty());
    EXPECT_THROW(d.browser->releaseByHand(claim), platform::AppError);
    EXPECT_EQ(d.journal->printCount(code(1)), 1);

    // The label came out: its desk confirms it on the new connection.
    other.confirm(claim);
    EXPECT_EQ(d.browser->entryOf(code(1))->state, EntryState::Printed);
}

// An operator released a claim whose desk had lost its connection, but the label came out after
// all: the desk's confirmation finds no claim, writes the print again and says so.
TEST(JournalPg, AClaimReleasedElsewhereWhileItsLabelPrintedCountsAsPrintedWhenConfirmed) {
    if (PgServer::binDir().isEmpty())
        FAIL() << "PostgreSQL server binaries are not installed (scripts/setup.sh installs postgresql)";
    ASSERT_TRUE(server && server->running());
    JournalPlace place(Kind::Pg);
    PgPrintJournal other(place.url, QStringLiteral("стол-2"));
    const qint64 claim = other.claim(code(1), QStringLiteral("КИЗ"), 1, 1, QDateTime::currentDateTime());
    Desk d(place, 4);
    dropConnectionOf(place.url, claim);
    d.panel->apply(JournalPanel::todayFilter());
    d.dialogs.answers = {true};
    ASSERT_TRUE(d.panel->release(d.panel->model().rowOf(code(1))));
    ASSERT_EQ(d.journal->printCount(code(1)), 0);

    try {
        other.confirm(claim);
        ADD_FAILURE() << "the confirmation of a released claim said nothing";
    } catch (const platform::AppError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("освободили вручную"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("записана в журнал снова")))
            << e.message().toStdString();
    }
    EXPECT_EQ(d.journal->printCount(code(1)), 1);
    const std::optional<BrowseEntry> e = d.browser->entryOf(code(1));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->state, EntryState::Printed);
    EXPECT_EQ(e->desk, QStringLiteral("стол-2"));
    EXPECT_TRUE(d.browser->openClaims().empty());
    // The code is not offered again at any desk.
    EXPECT_EQ(d.scanAndPrint(kBarcodeA), 2);
    EXPECT_EQ(d.journal->printCount(code(1)), 1);
}
