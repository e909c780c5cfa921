// Jobs the print system refuses, or that its printer fails after taking them: a queue that
// rejects every job (cupsreject), one whose printer fails every job it took and one whose printer
// stops at each job.
// scripts/cups-test-queue.sh adds both; without them these tests are skipped.
#include "RecordingListener.h"
#include "ReportTestSupport.h"
#include "TestDir.h"
#include "platform/AppError.h"
#include "report/Report.h"
#include "report/ui/CupsJobWatch.h"
#include "report/ui/QtPrintBackend.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPrinterInfo>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

using namespace tavrel::report;
using tavrel::platform::AppError;

namespace {

#define REQUIRE_QUEUE(name)                                                                                  \
    do {                                                                                                     \
        if (QPrinterInfo::printerInfo(QStringLiteral(name)).isNull())                                        \
            GTEST_SKIP() << "no CUPS queue '" name "'; scripts/cups-test-queue.sh adds it";                  \
    } while (false)

// A report of the product sticker (text only) that prints to `queue` without a dialog.
struct QueueReport {
    TestDir dir;
    std::shared_ptr<QtPrintBackend> backend = std::make_shared<QtPrintBackend>();
    Report report;
    explicit QueueReport(const QString& queue) {
        QByteArray bytes = TestDir::read(templatePath(QStringLiteral("doc_sticker.fr3")));
        bytes.replace("PrintOptions.Printer=\"Default\"", "PrintOptions.Printer=\"" + queue.toUtf8() + "\"");
        TestDir::write(dir.path("doc_sticker.fr3"), bytes);
        TestDir::write(dir.path("tavrel.ini"), QByteArray());
        backend->setSettingsFile(dir.path("tavrel.ini"));
        report.setPrintBackend(backend);
        report.loadFromFile(dir.path("doc_sticker.fr3"));
    }
};

} // namespace

TEST(CupsJobs, AJobTheQueueRejectsIsAnErrorWithTheSchedulersReasonAndNotAPrint) {
    REQUIRE_QUEUE("tavrel-reject");
    QueueReport r(QStringLiteral("tavrel-reject"));
    RecordingListener listener;
    try {
        r.report.print(&listener);
        ADD_FAILURE() << "a rejected job counted as printed";
    } catch (const AppError& e) {
        EXPECT_TRUE(
            e.message().startsWith(QStringLiteral("Принтер «tavrel-reject» не принял задание печати: ")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("not accepting jobs"))) << e.message().toStdString();
    }
    EXPECT_EQ(listener.events, QStringList({QStringLiteral("before 1"), QStringLiteral("not printed")}));
    EXPECT_EQ(r.backend->jobWatch().following(), 0);
}

TEST(CupsJobs, AnUnknownQueueAtSubmissionIsAnErrorToo) {
    // The queue vanished between the look-up and the job: the scheduler's answer is the error.
    EXPECT_THROW(submitCupsJob(QStringLiteral("tavrel-no-such-queue"), QStringLiteral("/etc/hostname"),
                               QStringLiteral("t"), {}),
                 AppError);
}

TEST(CupsJobs, AJobThePrinterFailsIsToldWithThePrintersReason) {
    REQUIRE_QUEUE("tavrel-fail");
    QueueReport r(QStringLiteral("tavrel-fail"));
    RecordingListener listener;
    EXPECT_EQ(r.report.print(&listener), PrintResult::Printed); // the scheduler took it
    EXPECT_EQ(listener.events, QStringList({QStringLiteral("before 1"), QStringLiteral("printed")}));
    EXPECT_EQ(r.backend->jobWatch().following(), 1);
    QDeadlineTimer deadline(60000);
    while (listener.lost->isEmpty() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        QThread::msleep(20);
    }
    ASSERT_EQ(listener.lost->size(), 1);
    const QString why = listener.lost->first();
    EXPECT_TRUE(why.startsWith(QStringLiteral("принтер «tavrel-fail» прервал задание ")))
        << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("out of paper"))) << why.toStdString();
    EXPECT_EQ(r.backend->jobWatch().following(), 0);
}

// A printer that stops (head open) keeps the job in its queue: it comes out when the printer goes
// on again, so the operator is told it waits (never to print it again), and the watch follows it
// on; once the job is cancelled it is told as gone.
TEST(CupsJobs, AJobOfAStoppedPrinterWaitsInTheQueueAndIsNotToldAsLost) {
    REQUIRE_QUEUE("tavrel-stop");
    QueueReport r(QStringLiteral("tavrel-stop"));
    RecordingListener listener;
    EXPECT_EQ(r.report.print(&listener), PrintResult::Printed);
    const auto waitFor = [&](int told) {
        QDeadlineTimer deadline(60000);
        while (listener.lost->size() < told && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
            QThread::msleep(20);
        }
    };
    waitFor(1);
    ASSERT_EQ(listener.lost->size(), 1);
    const QString waiting = listener.lost->first();
    EXPECT_TRUE(waiting.startsWith(QStringLiteral("ждёт: принтер «tavrel-stop» остановил задание ")))
        << waiting.toStdString();
    EXPECT_TRUE(waiting.contains(QStringLiteral("print head open"))) << waiting.toStdString();
    // Still in the queue, still followed, told once only.
    QTest::qWait(1500);
    EXPECT_EQ(listener.lost->size(), 1);
    EXPECT_EQ(r.backend->jobWatch().following(), 1);
    QProcess::execute(QStringLiteral("cancel"), {QStringLiteral("-a"), QStringLiteral("tavrel-stop")});
    waitFor(2);
    QProcess::execute(QStringLiteral("cupsenable"), {QStringLiteral("tavrel-stop")}); // for the next run
    ASSERT_EQ(listener.lost->size(), 2);
    EXPECT_TRUE(listener.lost->at(1).startsWith(QStringLiteral("принтер «tavrel-stop» отменил задание ")))
        << listener.lost->at(1).toStdString();
    EXPECT_EQ(r.backend->jobWatch().following(), 0);
}

TEST(CupsJobs, AJobThatCompletesIsLetGoQuietly) {
    REQUIRE_QUEUE("tavrel-zpl203");
    QueueReport r(QStringLiteral("tavrel-zpl203"));
    RecordingListener listener;
    EXPECT_EQ(r.report.print(&listener), PrintResult::Printed);
    QDeadlineTimer deadline(60000);
    while (r.backend->jobWatch().following() > 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        QThread::msleep(20);
    }
    EXPECT_EQ(r.backend->jobWatch().following(), 0);
    EXPECT_TRUE(listener.lost->isEmpty()) << listener.lost->join(u'\n').toStdString();
}
