#include "report/LabelPreparer.h"
#include "platform/AppError.h"
#include "report/BarcodeObject.h"
#include "report/Expression.h"
#include <QDateTime>

namespace tavrel::report {

namespace {

// A label never needs more rows than this; a larger RowCount is a broken template.
constexpr int kMaxBandRows = 10000;

struct PlacedBand {
    const ReportBand* band;
    double top;
    int line;
};

struct PageLayout {
    const ReportPage* page;
    std::vector<PlacedBand> bands;
};

const ReportBand* firstBand(const ReportPage& page, BandKind kind) {
    for (const ReportBand& b : page.bands) {
        if (b.kind == kind && b.visible)
            return &b;
    }
    return nullptr;
}

// Stacks the bands of one template page the way the report engine does: title, page header,
// headers, master data rows, footers and summary down the page, the page footer at the
// bottom, and a new page whenever the next band would not fit above the page footer.
void layoutPage(const ReportPage& page, std::vector<PageLayout>& out) {
    const double printableHeight = unitsFromMm(page.paperHeight - page.topMargin - page.bottomMargin);
    const ReportBand* title = firstBand(page, BandKind::ReportTitle);
    const ReportBand* header = firstBand(page, BandKind::PageHeader);
    const ReportBand* pageFooter = firstBand(page, BandKind::PageFooter);
    const double limit = printableHeight - (pageFooter ? pageFooter->height : 0);

    struct Flow {
        const ReportBand* band;
        int line;
    };
    std::vector<Flow> flow;
    for (BandKind kind :
         {BandKind::Header, BandKind::MasterData, BandKind::Footer, BandKind::ReportSummary}) {
        for (const ReportBand& b : page.bands) {
            if (b.kind != kind || !b.visible)
                continue;
            // Without data, a master data band prints RowCount times.
            const int times = kind == BandKind::MasterData ? (b.hasDataSet ? 0 : b.rowCount) : 1;
            if (times > kMaxBandRows)
                throw platform::AppError(
                    QStringLiteral("Полоса %1 печатается %2 раз: больше %3 строк шаблон этикетки "
                                   "напечатать не может")
                        .arg(b.name)
                        .arg(times)
                        .arg(kMaxBandRows));
            for (int i = 0; i < times; ++i)
                flow.push_back({&b, i + 1});
        }
    }

    double y = 0;
    auto place = [&](const ReportBand* b, int line) {
        out.back().bands.push_back({b, y, line});
        y += b->height;
    };
    auto startPage = [&](bool first) {
        out.push_back({&page, {}});
        y = 0;
        if (first && title && page.titleBeforeHeader)
            place(title, 0);
        if (header)
            place(header, 0);
        if (first && title && !page.titleBeforeHeader)
            place(title, 0);
    };
    auto finishPage = [&] {
        if (pageFooter)
            out.back().bands.push_back({pageFooter, printableHeight - pageFooter->height, 0});
    };

    startPage(true);
    double pageStart = y;
    for (const Flow& f : flow) {
        if (y + f.band->height > limit && y > pageStart) {
            finishPage();
            startPage(false);
            pageStart = y;
        }
        place(f.band, f.line);
    }
    finishPage();
}

class Preparer {
  public:
    Preparer(ReportTemplate& report, const std::function<std::optional<QString>(const QString&)>& host)
        : report_(report), host_(host) {}

    PreparedReport run() {
        std::vector<PageLayout> layouts;
        for (const ReportPage& p : report_.pages())
            layoutPage(p, layouts);
        totalPages_ = int(layouts.size());

        PreparedReport prepared;
        prepared.pages.reserve(layouts.size());
        for (size_t i = 0; i < layouts.size(); ++i) {
            const ReportPage& page = *layouts[i].page;
            pageNumber_ = int(i) + 1;
            PreparedPage out;
            out.paperMm = QSizeF(page.paperWidth, page.paperHeight);
            out.landscape = page.landscape;
            out.color = page.color;
            out.frame = page.frame;
            const QPointF origin = unitsFromMm(QPointF(page.leftMargin, page.topMargin));
            out.printableArea =
                QRectF(origin, unitsFromMm(QSizeF(page.paperWidth - page.leftMargin - page.rightMargin,
                                                  page.paperHeight - page.topMargin - page.bottomMargin)));
            line_ = 0;
            for (const ReportObject& o : page.objects)
                add(out, o, origin);
            for (const PlacedBand& b : layouts[i].bands) {
                line_ = b.line;
                for (const ReportObject& o : b.band->objects)
                    add(out, o, origin + QPointF(0, b.top));
            }
            prepared.pages.push_back(std::move(out));
        }
        prepared.undrawable = undrawable_;
        // Pictures last: the value callback may have replaced one while texts were evaluated.
        for (const PictureSource& p : pictures_)
            prepared.pages[p.page].objects[p.index].object.picture = p.source->picture;
        return prepared;
    }

  private:
    void add(PreparedPage& page, const ReportObject& o, QPointF offset) {
        if (!o.visible)
            return;
        if (o.kind == ObjectKind::Other) {
            noteUndrawable(o, o.className);
            return;
        }
        if (o.kind == ObjectKind::Barcode && zintSymbology(o.barcode.barType) == 0) {
            noteUndrawable(o, o.className + QLatin1Char(' ') + o.barcode.barType);
            return;
        }
        if (o.kind == ObjectKind::Picture)
            pictures_.push_back({size_t(pageNumber_ - 1), page.objects.size(), &o});
        PreparedObject po{o, QString(), nullptr};
        po.object.rect.translate(offset);
        if (o.kind == ObjectKind::Memo) {
            po.text = o.allowExpressions ? expand(o) : o.text;
            po.object.text = po.text;
            textChars_ += po.text.size();
            if (textChars_ > kMaxLabelTextChars)
                throw platform::AppError(
                    QStringLiteral("Этикетка по шаблону %1 не подготовлена: её тексты длиннее %2 знаков "
                                   "(объект %3 получил %4 знаков). Проверьте данные строки таблицы")
                        .arg(source.isEmpty() ? QStringLiteral("(встроенному)") : source)
                        .arg(kMaxLabelTextChars)
                        .arg(o.name)
                        .arg(po.text.size()));
        }
        if (o.kind == ObjectKind::Barcode)
            encode(po);
        page.objects.push_back(std::move(po));
    }

    void noteUndrawable(const ReportObject& o, const QString& kind) {
        const QString entry = QStringLiteral("%1 (%2)").arg(o.name, kind);
        if (!undrawable_.contains(entry))
            undrawable_ << entry;
    }

    // A barcode's data comes from its expression (written without brackets), else its text.
    void encode(PreparedObject& po) {
        const ReportObject& o = po.object;
        const BarcodeSettings& barcode = o.barcode;
        QString data = barcode.text;
        if (!barcode.expression.trimmed().isEmpty()) {
            try {
                depth_ = 0;
                data =
                    evaluateExpression(barcode.expression, [this](const QString& n) { return resolve(n); });
            } catch (const ExpressionError& e) {
                throw platform::AppError(QStringLiteral("Ошибка в выражении «%1» штрихкода %2: %3")
                                             .arg(barcode.expression, o.name, e.reason));
            }
        }
        if (gs1DataMatrix &&
            zintSymbology(barcode.barType) == zintSymbology(QStringLiteral("bcCodeDataMatrix")) &&
            !data.isEmpty() && !data.startsWith(QStringLiteral("&1;")) && !data.startsWith(u'('))
            data.prepend(QStringLiteral("&1;"));
        try {
            po.symbol = std::make_shared<const BarcodeSymbol>(encodeBarcode(barcode, data));
            po.text = data;
        } catch (const BarcodeError& e) {
            if (barcode.errorText.isEmpty())
                throw platform::AppError(QStringLiteral("Штрихкод %1 (%2) не может закодировать «%3»: %4")
                                             .arg(o.name, barcode.barType, data, e.reason));
            po.text = barcode.errorText;
        }
    }

    QString expand(const ReportObject& o) {
        return expandText(o.text, o.openDelimiter, o.closeDelimiter, [&](const QString& expression) {
            try {
                depth_ = 0;
                return evaluateExpression(expression, [this](const QString& n) { return resolve(n); });
            } catch (const ExpressionError& e) {
                throw platform::AppError(
                    QStringLiteral("Ошибка в выражении «%1%2%3» объекта %4: %5")
                        .arg(o.openDelimiter, expression, o.closeDelimiter, o.name, e.reason));
            }
        });
    }

    std::optional<QString> resolve(const QString& name) {
        if (host_) {
            if (std::optional<QString> v = host_(name))
                return v;
        }
        for (const ReportVariable& v : report_.variables()) {
            if (v.isCategory() || v.name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (!v.value)
                return QString();
            // A value is itself an expression, unless it spans several lines.
            if (v.value->contains(QLatin1String("\r\n")))
                return *v.value;
            if (++depth_ > 32)
                throw ExpressionError{QStringLiteral("переменная «%1» ссылается сама на себя").arg(name)};
            const QString result =
                evaluateExpression(*v.value, [this](const QString& n) { return resolve(n); });
            --depth_;
            return result;
        }
        const QString n = name.toLower();
        if (n == QLatin1String("date"))
            return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        if (n == QLatin1String("time"))
            return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
        if (n == QLatin1String("page") || n == QLatin1String("page#"))
            return QString::number(pageNumber_);
        if (n == QLatin1String("totalpages") || n == QLatin1String("totalpages#"))
            return QString::number(totalPages_);
        if (n == QLatin1String("line") || n == QLatin1String("line#"))
            return QString::number(line_);
        return std::nullopt;
    }

    struct PictureSource {
        size_t page;
        size_t index;
        const ReportObject* source;
    };

    ReportTemplate& report_;
    std::vector<PictureSource> pictures_;
    QStringList undrawable_;
    const std::function<std::optional<QString>(const QString&)>& host_;
    int pageNumber_ = 0;
    int totalPages_ = 0;
    int line_ = 0;
    int depth_ = 0;
    qsizetype textChars_ = 0;

  public:
    bool gs1DataMatrix = false;
    QString source;
};

} // namespace

PreparedReport prepareReport(ReportTemplate& report,
                             const std::function<std::optional<QString>(const QString&)>& hostValue,
                             bool gs1DataMatrix, const QString& source) {
    Preparer preparer(report, hostValue);
    preparer.gs1DataMatrix = gs1DataMatrix;
    preparer.source = source;
    return preparer.run();
}

} // namespace tavrel::report
