#include "report/ui/CupsJobWatch.h"
#include "platform/AppError.h"
#include <QFile>
#include <cups/cups.h>
#include <memory>

namespace tavrel::report {

namespace {

struct IppFree {
    void operator()(ipp_t* i) const { ippDelete(i); }
};

QString lastCupsError() {
    const QString reason = QString::fromUtf8(cupsLastErrorString());
    return reason.isEmpty() ? QStringLiteral("причина не сообщена") : reason;
}

} // namespace

int submitCupsJob(const QString& queue, const QString& pdfPath, const QString& title,
                  const QStringList& options) {
    std::vector<QByteArray> bytes;
    bytes.reserve(size_t(options.size()));
    for (const QString& o : options)
        bytes.push_back(o.toUtf8());
    std::vector<cups_option_t> opts;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        opts.push_back({bytes[i].data(), bytes[i + 1].data()});
    // CUPS takes the queue without its instance ("queue/instance").
    const QByteArray name = queue.section(QLatin1Char('/'), 0, 0).toUtf8();
    const int id =
        cupsPrintFile(name.constData(), QFile::encodeName(pdfPath).constData(), title.toUtf8().constData(),
                      int(opts.size()), opts.empty() ? nullptr : opts.data());
    if (id <= 0)
        throw platform::AppError(
            QStringLiteral("Принтер «%1» не принял задание печати: %2").arg(queue, lastCupsError()));
    return id;
}

CupsJobWatch::CupsJobWatch(std::chrono::milliseconds followFor) : followFor_(followFor) {
    timer_.setInterval(500);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
}

void CupsJobWatch::follow(int jobId, const QString& queue, std::function<void(const QString&, bool)> lost) {
    if (!lost)
        return;
    jobs_.push_back({jobId, queue, std::move(lost), std::chrono::steady_clock::now() + followFor_});
    if (!timer_.isActive())
        timer_.start();
}

CupsJobWatch::State CupsJobWatch::stateOf(int jobId, const QString& queue) {
    char uri[HTTP_MAX_URI];
    const QByteArray name = queue.section(QLatin1Char('/'), 0, 0).toUtf8();
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     name.constData());
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    static const char* const kWanted[] = {"job-state", "job-state-reasons", "job-printer-state-message",
                                          "job-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, kWanted);
    // cupsDoRequest frees the request.
    const std::unique_ptr<ipp_t, IppFree> response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
    State out;
    if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
        return out;
    if (ipp_attribute_t* a = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM))
        out.state = ippGetInteger(a, 0);
    if (ipp_attribute_t* a = ippFindAttribute(response.get(), "job-state-reasons", IPP_TAG_KEYWORD))
        for (int i = 0; i < ippGetCount(a); ++i)
            if (qstrcmp(ippGetString(a, i, nullptr), "printer-stopped") == 0)
                out.printerStopped = true;
    for (const char* key : {"job-printer-state-message", "job-state-message"})
        if (ipp_attribute_t* a = ippFindAttribute(response.get(), key, IPP_TAG_TEXT))
            if (const char* text = ippGetString(a, 0, nullptr); text && *text) {
                out.message = QString::fromUtf8(text);
                break;
            }
    return out;
}

void CupsJobWatch::poll() {
    const auto now = std::chrono::steady_clock::now();
    struct Tell {
        std::function<void(const QString&, bool)> lost;
        QString why;
        bool waiting;
    };
    std::vector<Tell> toTell;
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        const State s = stateOf(it->id, it->queue);
        const bool gone = s.state == IPP_JSTATE_CANCELED || s.state == IPP_JSTATE_ABORTED;
        // A stopped job, or one held up by a stopped printer, is still in the queue: it comes out
        // when the printer goes on again.
        const bool waiting =
            !gone && s.state != IPP_JSTATE_COMPLETED && (s.state == IPP_JSTATE_STOPPED || s.printerStopped);
        const auto why = [&](const QString& what) {
            return QStringLiteral("принтер «%1» %2 задание %3%4")
                .arg(it->queue, what)
                .arg(it->id)
                .arg(s.message.isEmpty() ? QString() : QStringLiteral(": ") + s.message);
        };
        if (gone)
            toTell.push_back(
                {it->lost,
                 why(s.state == IPP_JSTATE_CANCELED ? QStringLiteral("отменил") : QStringLiteral("прервал")),
                 false});
        else if (waiting && !it->toldWaiting) {
            it->toldWaiting = true;
            toTell.push_back({it->lost, why(QStringLiteral("остановил")), true});
        }
        if (gone || s.state == IPP_JSTATE_COMPLETED || now >= it->until)
            it = jobs_.erase(it);
        else
            ++it;
    }
    if (jobs_.empty())
        timer_.stop();
    // Told after the walk: a message box lets the event loop run into this object again.
    for (Tell& t : toTell)
        t.lost(t.why, t.waiting);
}

} // namespace tavrel::report
