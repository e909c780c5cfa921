// The shared print journal against a real PostgreSQL server that these tests start themselves:
// desks that scan the same barcode at once, a released claim, the server going away and back.
#include "FakeDialogs.h"
#include "PgServer.h"
#include "StationFakes.h"
#include "TestDir.h"
#include "log/OperationLog.h"
#include "platform/AppError.h"
#include "print/PgPrintJournal.h"
#include "print/PrintStation.h"
#include "table/WorkingTable.h"
#include <QFile>
#include <QTextStream>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tavrel::platform;
using namespace tavrel::print;
using namespace tavrel::table;
using tavrel::log::OperationLog;

namespace {

const QString kBarcode = QStringLiteral("4601234567890");

QString code(int n) {
    return QStringLiteral("0104601234567890215'Ab%1\x1d"
                          "93xY")
        .arg(n, 6, 10, QLatin1Char('0'));
}

PgServer* server = nullptr;

// Starts the server once for the whole program and stops it at the end.
struct ServerEnvironment : ::testing::Environment {
    std::unique_ptr<PgServer> owned;
    void SetUp() override {
        if (PgServer::binDir().isEmpty())
            return;
        owned = std::make_unique<PgServer>();
        server = owned.get();
    }
    void TearDown() override {
        server = nullptr;
        owned.reset();
    }
};
[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

// A machine without the server fails these tests: the shared journal is never left untested.
#define REQUIRE_SERVER()                                                                                     \
    do {                                                                                                     \
        ASSERT_TRUE(server && server->running())                                                             \
            << (server ? server->error().toStdString()                                                       \
                       : "PostgreSQL server binaries are not installed (scripts/setup.sh installs the "      \
                         "postgresql package)");                                                             \
    } while (false)

// A connection of the test's own, for what no desk does: another desk's half-made claim, the
// server's clock moved on.
struct RawSql {
    PGconn* c;
    explicit RawSql(const QString& url) : c(PQconnectdb(url.toUtf8().constData())) {}
    ~RawSql() { PQfinish(c); }
    RawSql(const RawSql&) = delete;
    RawSql& operator=(const RawSql&) = delete;
    QString value(const char* sql, const std::vector<QByteArray>& params = {}) {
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
};

// The journal's clock is the server's (claims are stamped with its now()): moving it on is
// moving every stamp back by as much.
void advanceServerClock(const QString& url, std::chrono::seconds by) {
    RawSql sql(url);
    const QByteArray secs = QByteArray::number(qint64(by.count()));
    sql.value(
        "UPDATE tavrel_prints SET claimed_at = claimed_at - make_interval(secs => $1::double precision),"
        " printed_at = printed_at - make_interval(secs => $1::double precision)",
        {secs});
    sql.value("UPDATE tavrel_codes SET first_at = first_at - make_interval(secs => $1::double precision)",
              {secs});
}

// A label engine whose printer takes every job unless told to cancel; it records which codes
// reached the printer.
struct PrinterEngine : LabelEngine {
    QStringList handedOver; // the full KIZ text of every job the printer took
    int runs = 0;
    bool cancel = false;
    std::function<void()> during;     // runs inside the engine before the job goes, once
    std::function<void()> onHandOver; // runs as the printer takes a job, before the journal hears
    LabelOutcome run(LabelKind, EngineAction action, const LabelVariables& values,
                     tavrel::report::PrintListener& listener) override {
        ++runs;
        if (during)
            std::exchange(during, {})();
        if (action != EngineAction::Print || !listener.beforePrint(1))
            return LabelOutcome::Cancelled;
        if (cancel) {
            listener.notPrinted();
            return LabelOutcome::Cancelled;
        }
        handedOver << values.MyFullKiz;
        if (onHandOver)
            std::exchange(onHandOver, {})();
        listener.printed();
        return LabelOutcome::Printed;
    }
    void setPicture(const QImage&) override {}
};

// A desk's journal through which a test acts between the station's look-up of a code and its
// claim: the moment another desk can take the code.
struct JournalWithAGap : PrintJournal {
    PrintJournal& j;
    std::function<void()> afterLookUp; // once
    explicit JournalWithAGap(PrintJournal& journal) : j(journal) {}
    QString where() const override { return j.where(); }
    qint64 claim(const QString& c, const QString& l, int r, int n, const QDateTime& w) override {
        return j.claim(c, l, r, n, w);
    }
    std::optional<qint64> claimIfUnchanged(const QString& c, const QString& l, int r, int n,
                                           const QDateTime& w, int held, QString& holder) override {
        return j.claimIfUnchanged(c, l, r, n, w, held, holder);
    }
    void confirm(qint64 c) override { j.confirm(c); }
    void release(qint64 c) override { j.release(c); }
    QHash<QString, QDateTime> firstPrints() override { return j.firstPrints(); }
    int printCount(const QString& c) override { return j.printCount(c); }
    std::optional<QDateTime> firstPrint(const QString& c) override {
        const std::optional<QDateTime> first = j.firstPrint(c);
        if (afterLookUp)
            std::exchange(afterLookUp, {})();
        return first;
    }
    std::vector<JournalEntry> takeUnfinishedClaims() override { return j.takeUnfinishedClaims(); }
    QString holderOf(const QString& c) override { return j.holderOf(c); }
};

// One desk: its own copy of the table (`rows` codes of one barcode), its own connection.
struct Desk {
    WorkingTable table;
    LabelVariables vars;
    PrinterEngine engine;
    NoView view;
    FakeDialogs dialogs;
    QStringList log;
    OperationLog oplog{[this](const QString& l) { log << l.left(l.size() - 18); }}; // without the stamp
    PgPrintJournal journal;
    JournalWithAGap gap{journal};
    std::unique_ptr<PrintStation> station;

    Desk(const QString& url, const QString& name, int rows) : journal(url, name) {
        table.setRows(rows + 1);
        for (int r = 1; r <= rows; ++r) {
            table.setCell(KizCode, r, code(r));
            table.setCell(FullKizText, r, QStringLiteral("KIZ-%1").arg(r));
            table.setCell(Barcode, r, kBarcode);
            table.setCell(StickerText, r, QStringLiteral("Ботинки\r\nАРТ\r\nКожа\r\n42"));
            table.setCell(KizText, r, QStringLiteral("Обувь"));
        }
        PrintStation::Setup s;
        s.table = &table;
        s.variables = &vars;
        s.engine = &engine;
        s.view = &view;
        s.log = &oplog;
        s.dialogs = &dialogs;
        s.journal = &gap;
        station = std::make_unique<PrintStation>(s);
    }
    // A scan of the barcode with the KIZ label on auto-print, and its timer: the row scanned.
    int scanAndPrint() {
        const int row = station->scan(kBarcode, {true, false, false});
        station->printTimerFired(LabelKind::Kiz, row);
        return row;
    }
};

// How many times each code is held by the journal.
std::map<int, int> journalCounts(PgPrintJournal& j, int rows) {
    std::map<int, int> out;
    for (int r = 1; r <= rows; ++r)
        out[r] = j.printCount(code(r));
    return out;
}

} // namespace

// ---- The journal itself ------------------------------------------------------------------------

TEST(PgJournal, ClaimsCountAsPrintsUntilReleasedAndConfirmedOnesStay) {
    REQUIRE_SERVER();
    PgPrintJournal j(server->newDatabase(), QStringLiteral("стол-1"));
    const QDateTime at = QDateTime::fromString(QStringLiteral("2026-03-01T10:20:30.456"), Qt::ISODateWithMs);
    const qint64 kept = j.claim(code(1), QStringLiteral("КИЗ"), 1, 1, at);
    const qint64 dropped = j.claim(code(2), QStringLiteral("КИЗ"), 2, 1, at.addSecs(5));
    EXPECT_EQ(j.printCount(code(1)), 1);
    EXPECT_EQ(j.printCount(code(2)), 1);
    j.confirm(kept);
    j.release(dropped);
    j.release(kept); // a confirmed print is never released
    EXPECT_EQ(j.printCount(code(1)), 1);
    EXPECT_EQ(j.printCount(code(2)), 0);
    EXPECT_EQ(j.firstPrint(code(1)), at);
    EXPECT_EQ(j.firstPrint(code(2)), std::nullopt);
    const QHash<QString, QDateTime> first = j.firstPrints();
    EXPECT_EQ(first.size(), 1);
    EXPECT_EQ(first.value(code(1)), at);
    EXPECT_EQ(j.holderOf(code(1)), QStringLiteral("стол-1"));
    EXPECT_THROW(j.confirm(dropped), AppError);
}

TEST(PgJournal, AClaimThatCountsOnTheCodesPrintsFailsWhenAnotherDeskHasIt) {
    REQUIRE_SERVER();
    const QString url = server->newDatabase();
    PgPrintJournal a(url, QStringLiteral("A")), b(url, QStringLiteral("B"));
    QString holder;
    const auto claimA =
        a.claimIfUnchanged(code(1), QStringLiteral("КИЗ"), 1, 1, QDateTime::currentDateTime(), 0, holder);
    ASSERT_TRUE(claimA);
    EXPECT_FALSE(
        b.claimIfUnchanged(code(1), QStringLiteral("КИЗ"), 1, 1, QDateTime::currentDateTime(), 0, holder));
    EXPECT_EQ(holder, QStringLiteral("A"));
    // The scan's second label of the same code counts its first one.
    EXPECT_TRUE(a.claimIfUnchanged(code(1), QStringLiteral("этикетка"), 1, 1, QDateTime::currentDateTime(), 1,
                                   holder));
    a.release(*claimA);
    EXPECT_EQ(b.printCount(code(1)), 1);
}

TEST(PgJournal, ClaimsThatAnEarlierRunOfTheSameDeskLeftOpenAreHandedOutOnce) {
    REQUIRE_SERVER();
    const QString url = server->newDatabase();
    {
        PgPrintJournal died(url, QStringLiteral("A"));
        died.claim(code(1), QStringLiteral("КИЗ"), 7, 2, QDateTime::currentDateTime());
    }
    PgPrintJournal other(url, QStringLiteral("B"));
    EXPECT_TRUE(other.takeUnfinishedClaims().empty()); // desk A tells its own operator
    PgPrintJournal again(url, QStringLiteral("A"));
    const std::vector<JournalEntry> open = again.takeUnfinishedClaims();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].code, code(1));
    EXPECT_EQ(open[0].row, 7);
    EXPECT_EQ(open[0].copies, 2);
    EXPECT_TRUE(again.takeUnfinishedClaims().empty());
    EXPECT_EQ(again.printCount(code(1)), 1); // still counts as printed
}

TEST(PgJournal, ErrorsNameTheServerAndTheDatabasesReasonButNoPassword) {
    REQUIRE_SERVER();
    QString url = server->newDatabase() + QStringLiteral(" password=secret-word");
    url.replace(QStringLiteral("dbname=journal"), QStringLiteral("dbname=nojournal"));
    PgPrintJournal j(url, QStringLiteral("A"));
    try {
        j.printCount(code(1));
        FAIL() << "no error";
    } catch (const AppError& e) {
        const QString text = e.message();
        EXPECT_TRUE(text.contains(j.where())) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("nojournal"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("does not exist"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("secret"))) << text.toStdString();
    }
}

TEST(PgJournal, IsNamedByServerPortAndDatabaseNeverByPassword) {
    struct Case {
        const char* url;
        const char* where;
    };
    const Case cases[] = {
        {"postgresql://desk@journal-host:5433/tavrel", "PostgreSQL journal-host:5433/tavrel"},
        {"postgresql://desk:secret@journal-host/tavrel", "PostgreSQL journal-host/tavrel"},
        {"host=10.0.0.5 dbname=invoice user=desk password=secret", "PostgreSQL 10.0.0.5/invoice"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PgPrintJournal(QString::fromUtf8(c.url), QStringLiteral("A")).where(),
                  QString::fromUtf8(c.where))
            << c.url;
}

TEST(PgJournal, TakesAConnectionUriAsWellAsKeysAndValues) {
    REQUIRE_SERVER();
    // "host=… port=… user=… dbname=…" as a URI: postgresql:///db?host=…&port=…&user=…
    QHash<QString, QString> keys;
    for (const QString& pair : server->newDatabase().split(u' ')) {
        const qsizetype eq = pair.indexOf(u'=');
        keys.insert(pair.left(eq), pair.mid(eq + 1));
    }
    const QString uri =
        QStringLiteral("postgresql:///%1?host=%2&port=%3&user=%4")
            .arg(keys.value(QStringLiteral("dbname")),
                 QString::fromUtf8(QUrl::toPercentEncoding(keys.value(QStringLiteral("host")))),
                 keys.value(QStringLiteral("port")), keys.value(QStringLiteral("user")));
    PgPrintJournal j(uri, QStringLiteral("A"));
    j.recordPrint(code(1), QStringLiteral("КИЗ"), 1, QDateTime::currentDateTime());
    EXPECT_EQ(j.printCount(code(1)), 1);
}

// ---- Desks ---------------------------------------------------------------------------------------

TEST(PgDesks, TwoDeskProcessesScanningOneBarcodeAtOncePrintEveryCodeExactlyOnce) {
    REQUIRE_SERVER();
    const QString url = server->newDatabase();
    constexpr int kRows = 120;
    constexpr int kScansPerDesk = 90; // more scans than codes: both desks run out
    TestDir dir;
    {
        PgPrintJournal setUp(url, QStringLiteral("set-up")); // the schema exists before the race
        setUp.printCount(code(0));
    }
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::vector<pid_t> desks;
    for (int d = 0; d < 2; ++d) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[1]);
            Desk desk(url, QStringLiteral("desk%1").arg(d), kRows);
            char go;
            if (read(ready[0], &go, 1) != 1) // both desks start together
                _exit(3);
            for (int i = 0; i < kScansPerDesk; ++i)
                desk.scanAndPrint();
            QFile out(dir.path(QStringLiteral("desk%1.txt").arg(d)));
            if (!out.open(QIODevice::WriteOnly))
                _exit(2);
            out.write(desk.engine.handedOver.join(u'\n').toUtf8());
            out.close();
            _exit(desk.dialogs.texts("error").isEmpty() ? 0 : 4);
        }
        desks.push_back(child);
    }
    close(ready[0]);
    ASSERT_EQ(write(ready[1], "go", 2), 2);
    close(ready[1]);
    for (pid_t p : desks) {
        int status = 0;
        ASSERT_EQ(waitpid(p, &status, 0), p);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    std::map<QString, int> printed;
    int total = 0;
    for (int d = 0; d < 2; ++d)
        for (const QString& k :
             QString::fromUtf8(TestDir::read(dir.path(QStringLiteral("desk%1.txt").arg(d))))
                 .split(u'\n', Qt::SkipEmptyParts)) {
            ++printed[k];
            ++total;
        }
    EXPECT_EQ(total, kRows);
    EXPECT_EQ(int(printed.size()), kRows);
    for (const auto& [k, n] : printed)
        EXPECT_EQ(n, 1) << k.toStdString();
    PgPrintJournal check(url, QStringLiteral("check"));
    for (const auto& [row, n] : journalCounts(check, kRows))
        EXPECT_EQ(n, 1) << row;
}

TEST(PgDesks, ADeskWhoseCodeWentToAnotherDeskPrintsTheNextFreeRowAndSaysWhoHasIt) {
    struct Case {
        const char* what;
        bool whileTheLabelIsMade; // else before the label command starts
    };
    const Case cases[] = {{"printed before the label was made", false},
                          {"printed while the label was being made", true}};
    for (const Case& c : cases) {
        REQUIRE_SERVER();
        const QString url = server->newDatabase();
        Desk a(url, QStringLiteral("A"), 3), b(url, QStringLiteral("B"), 3);
        ASSERT_EQ(a.station->scan(kBarcode, {true, false, false}), 1) << c.what;
        ASSERT_EQ(b.station->scan(kBarcode, {true, false, false}), 1) << c.what; // B knows nothing yet
        const auto aPrints = [&] { a.station->printTimerFired(LabelKind::Kiz, 1); };
        if (c.whileTheLabelIsMade)
            b.engine.during = aPrints;
        else
            aPrints();
        b.station->printTimerFired(LabelKind::Kiz, 1);
        EXPECT_EQ(a.engine.handedOver, QStringList{QStringLiteral("KIZ-1")}) << c.what;
        EXPECT_EQ(b.engine.handedOver, QStringList{QStringLiteral("KIZ-2")}) << c.what;
        EXPECT_FALSE(b.table.cell(Printed, 1).isEmpty()) << c.what; // shown as printed at B too
        EXPECT_TRUE(b.log.contains(
            QStringLiteral("КИЗ %1 уже занят столом A, ищем следующую строку").arg(code(1).mid(3, 13))))
            << c.what << b.log.join(u'\n').toStdString();
        EXPECT_EQ(journalCounts(a.journal, 3), (std::map<int, int>{{1, 1}, {2, 1}, {3, 0}})) << c.what;
        EXPECT_TRUE(b.dialogs.texts("error").isEmpty()) << c.what;
    }
}

TEST(PgDesks, ACodeReleasedAfterACancelledPrintIsPrintedByTheNextScanAtAnyDesk) {
    REQUIRE_SERVER();
    const QString url = server->newDatabase();
    Desk a(url, QStringLiteral("A"), 3), b(url, QStringLiteral("B"), 3);
    a.engine.cancel = true;
    EXPECT_EQ(a.scanAndPrint(), 1);
    EXPECT_TRUE(a.engine.handedOver.isEmpty());
    EXPECT_EQ(a.journal.printCount(code(1)), 0);
    EXPECT_EQ(b.scanAndPrint(), 1);
    EXPECT_EQ(b.engine.handedOver, QStringList{QStringLiteral("KIZ-1")});
    a.engine.cancel = false;
    EXPECT_EQ(a.scanAndPrint(), 2); // row 1 is printed now: A's search learns it and moves on
    EXPECT_FALSE(a.table.cell(Printed, 1).isEmpty());
    EXPECT_EQ(journalCounts(a.journal, 3), (std::map<int, int>{{1, 1}, {2, 1}, {3, 0}}));
}

TEST(PgDesks, CodesPrintedAtOtherDesksAreMarkedWhenTheTableIsLoaded) {
    REQUIRE_SERVER();
    const QString url = server->newDatabase();
    Desk a(url, QStringLiteral("A"), 3), b(url, QStringLiteral("B"), 3);
    a.scanAndPrint();
    b.station->markPrintedFromJournal();
    EXPECT_FALSE(b.table.cell(Printed, 1).isEmpty());
    EXPECT_TRUE(b.table.cell(Printed, 2).isEmpty());
}

TEST(PgDesks, AStoppedServerRefusesEveryPrintAndAfterItsRestartPrintingGoesOnWithoutADuplicate) {
    REQUIRE_SERVER();
    const QString url = server->newDatabase();
    Desk a(url, QStringLiteral("A"), 4), b(url, QStringLiteral("B"), 4);
    EXPECT_EQ(a.scanAndPrint(), 1);
    // A scan waits for its label when the server goes: the label is refused, nothing prints.
    EXPECT_EQ(b.station->scan(kBarcode, {true, false, false}), 2);
    server->stop();
    b.station->printTimerFired(LabelKind::Kiz, 2);
    EXPECT_TRUE(b.engine.handedOver.isEmpty());
    ASSERT_EQ(b.dialogs.texts("error").size(), 1);
    EXPECT_TRUE(b.dialogs.texts("error")[0].contains(b.journal.where()));
    // A new scan is refused with the server's name; the scanner stays usable.
    try {
        a.scanAndPrint();
        ADD_FAILURE() << "a scan printed without the journal";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains(a.journal.where())) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("Нет связи"))) << e.message().toStdString();
    }
    EXPECT_EQ(a.engine.handedOver, QStringList{QStringLiteral("KIZ-1")});
    server->start();
    ASSERT_TRUE(server->running()) << server->error().toStdString();
    // Both desks reconnect on their next scan and go on where the invoice stands.
    EXPECT_EQ(b.scanAndPrint(), 2);
    EXPECT_EQ(a.scanAndPrint(), 3);
    EXPECT_EQ(b.scanAndPrint(), 4);
    EXPECT_EQ(a.engine.handedOver, QStringList({QStringLiteral("KIZ-1"), QStringLiteral("KIZ-3")}));
    EXPECT_EQ(b.engine.handedOver, QStringList({QStringLiteral("KIZ-2"), QStringLiteral("KIZ-4")}));
    EXPECT_EQ(journalCounts(a.journal, 4), (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
}

TEST(PgDesks, AClaimWithoutAnOutcomeCountsAsPrintedAtEveryDeskLongAfterItWasMade) {
    struct Case {
        const char* what;
        bool deskDied; // its connection went with the claim still open
        std::chrono::seconds later;
    };
    const Case cases[] = {
        {"the desk died, 6 minutes later", true, std::chrono::minutes(6)},
        {"the desk died, a day later", true, std::chrono::hours(24)},
        {"the desk lives on, 6 minutes later", false, std::chrono::minutes(6)},
    };
    for (const Case& c : cases) {
        REQUIRE_SERVER();
        const QString url = server->newDatabase();
        auto claimer = std::make_unique<PgPrintJournal>(url, QStringLiteral("A"));
        claimer->claim(code(1), QStringLiteral("КИЗ"), 1, 1, QDateTime::currentDateTime());
        if (c.deskDied)
            claimer.reset();
        advanceServerClock(url, c.later);
        Desk b(url, QStringLiteral("B"), 3);
        EXPECT_EQ(b.scanAndPrint(), 2) << c.what;
        EXPECT_EQ(b.engine.handedOver, QStringList{QStringLiteral("KIZ-2")}) << c.what;
        EXPECT_FALSE(b.table.cell(Printed, 1).isEmpty()) << c.what;
        EXPECT_EQ(b.journal.printCount(code(1)), 1) << c.what;
        EXPECT_EQ(b.log.filter(QStringLiteral("освобожд")).size(), 0) << c.what;
        // A desk that loads the table later sees it printed too.
        Desk d(url, QStringLiteral("D"), 3);
        d.station->markPrintedFromJournal();
        EXPECT_FALSE(d.table.cell(Printed, 1).isEmpty()) << c.what;
    }
}

TEST(PgDesks, AConfirmationThatNeverReachesTheServerSaysTheLabelMayBeOutAndKeepsTheCode) {
    REQUIRE_SERVER();
    const QString url = server->newDatabase();
    Desk a(url, QStringLiteral("A"), 3);
    a.engine.onHandOver = [] { server->stop(); };
    a.scanAndPrint();
    ASSERT_EQ(a.dialogs.texts("error").size(), 1);
    const QString text = a.dialogs.texts("error")[0];
    EXPECT_TRUE(text.contains(QStringLiteral("могла напечататься"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("строка 1, серийный номер 5'Ab000001"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Проверьте, вышла ли этикетка"))) << text.toStdString();
    EXPECT_TRUE(text.contains(a.journal.where())) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("отсканируйте"))) << text.toStdString();
    server->start();
    ASSERT_TRUE(server->running()) << server->error().toStdString();
    // The claim stands: no desk prints the code again.
    Desk b(url, QStringLiteral("B"), 3);
    EXPECT_EQ(b.scanAndPrint(), 2);
    EXPECT_EQ(a.scanAndPrint(), 3);
    EXPECT_EQ(journalCounts(b.journal, 3), (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}}));
}

TEST(PgDesks, AConfirmationAfterTheServerRestartedGoesThroughOnANewConnection) {
    REQUIRE_SERVER();
    const QString url = server->newDatabase();
    Desk a(url, QStringLiteral("A"), 3);
    a.engine.onHandOver = [] {
        server->stop();
        server->start();
    };
    a.scanAndPrint();
    ASSERT_TRUE(server->running()) << server->error().toStdString();
    EXPECT_TRUE(a.dialogs.texts("error").isEmpty()) << a.dialogs.texts("error").join(u'\n').toStdString();
    RawSql sql(url);
    EXPECT_EQ(sql.value("SELECT state FROM tavrel_prints"), QStringLiteral("printed"));
}

// A code claimed and released before already has its row: of two desks that claim it at once,
// the second must wait on that row's lock until the first committed, then count the first's
// claim. The test holds every new print back (a table lock of its own) until both desks are as
// far as they get on their own, so the two claims overlap for certain.
TEST(PgDesks, TwoDesksRacingForACodeThatWasClaimedAndReleasedBeforeGetItOnce) {
    REQUIRE_SERVER();
    const QString url = server->newDatabase();
    PgPrintJournal a(url, QStringLiteral("A")), b(url, QStringLiteral("B"));
    a.release(a.claim(code(1), QStringLiteral("КИЗ"), 1, 1, QDateTime::currentDateTime()));
    ASSERT_EQ(b.printCount(code(1)), 0);
    RawSql gate(url);
    gate.value("BEGIN");
    gate.value("LOCK TABLE tavrel_prints IN SHARE MODE"); // reads go on, inserts wait
    std::optional<qint64> claims[2];
    QString holders[2];
    std::thread desks[2];
    PgPrintJournal* journals[2] = {&a, &b};
    for (int d = 0; d < 2; ++d)
        desks[d] = std::thread([&, d] {
            claims[d] = journals[d]->claimIfUnchanged(code(1), QStringLiteral("КИЗ"), 1, 1,
                                                      QDateTime::currentDateTime(), 0, holders[d]);
        });
    // Both desks wait: one for the gate, the other for the first one's row (or, wrongly, both for
    // the gate, each having counted no print).
    RawSql watch(url);
    bool bothWait = false;
    for (int i = 0; i < 1000 && !bothWait; ++i) {
        bothWait = watch.value("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'") == "2";
        if (!bothWait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    gate.value("COMMIT");
    for (std::thread& t : desks)
        t.join();
    EXPECT_TRUE(bothWait);
    EXPECT_EQ(int(bool(claims[0])) + int(bool(claims[1])), 1) << "the code was claimed by both desks or none";
    EXPECT_EQ(b.printCount(code(1)), 1);
    const int lost = claims[0] ? 1 : 0;
    EXPECT_EQ(holders[lost], lost == 0 ? QStringLiteral("B") : QStringLiteral("A"));
}

TEST(PgDesks, AHandPrintOfACodeAnotherDeskTakesMeanwhileAsksFirst) {
    struct Case {
        const char* what;
        bool yes;
    };
    const Case cases[] = {{"the operator declines", false}, {"the operator confirms", true}};
    for (const Case& c : cases) {
        REQUIRE_SERVER();
        const QString url = server->newDatabase();
        Desk a(url, QStringLiteral("A"), 3), b(url, QStringLiteral("B"), 3);
        // A looks code 1 up and finds it unprinted; before A claims it, B's scan prints it.
        a.gap.afterLookUp = [&] { EXPECT_EQ(b.scanAndPrint(), 1) << c.what; };
        a.dialogs.answers.push_back(c.yes);
        a.station->command(LabelKind::Kiz, EngineAction::Print, 1);
        EXPECT_EQ(a.dialogs.texts("questionDefaultNo").size(), 1) << c.what;
        EXPECT_EQ(a.engine.handedOver.size(), c.yes ? 1 : 0) << c.what;
        EXPECT_EQ(a.journal.printCount(code(1)), c.yes ? 2 : 1) << c.what;
    }
}
