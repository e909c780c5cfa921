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

TEST(CupsJobs, AJobThePrinterFailsOrStopsAfterTakingItIsToldWithThePrintersReason) {
    struct Case {
        const char* queue;
        const char* told; // how the message begins
        const char* reason;
    };
    const Case cases[] = {
        {"tavrel-fail", "принтер «tavrel-fail» прервал задание ", "out of paper"},
        {"tavrel-stop", "принтер «tavrel-stop» остановил задание ", "print head open"},
    };
    REQUIRE_QUEUE("tavrel-fail");
    REQUIRE_QUEUE("tavrel-stop");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue);
        const QString queue = QString::fromLatin1(c.queue);
        QueueReport r(queue);
        RecordingListener listener;
        EXPECT_EQ(r.report.print(&listener), PrintResult::Printed); // the scheduler took it
        EXPECT_EQ(listener.events, QStringList({QStringLiteral("before 1"), QStringLiteral("printed")}));
        EXPECT_EQ(r.backend->jobWatch().following(), 1);
        QDeadlineTimer deadline(60000);
        while (listener.lost->isEmpty() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
            QThread::msleep(20);
        }
        // A stopped queue is set going again for the next run (its job cancelled first).
        if (queue == QLatin1String("tavrel-stop")) {
            QProcess::execute(QStringLiteral("cancel"), {QStringLiteral("-a"), queue});
            QProcess::execute(QStringLiteral("cupsenable"), {queue});
        }
        ASSERT_EQ(listener.lost->size(), 1);
        const QString why = listener.lost->first();
        EXPECT_TRUE(why.startsWith(QString::fromUtf8(c.told))) << why.toStdString();
        EXPECT_TRUE(why.contains(QString::fromLatin1(c.reason))) << why.toStdString();
        EXPECT_EQ(r.backend->jobWatch().following(), 0);
    }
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
