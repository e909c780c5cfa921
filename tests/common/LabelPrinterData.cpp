#include "LabelPrinterData.h"
#include <QRegularExpression>

namespace {

// One row of ZPL compressed hex into exactly 2 * bytesPerRow hex digits; `at` moves past it.
std::optional<QByteArray> zplRow(const QByteArray& data, qsizetype& at, int hexDigits,
                                 const QByteArray& previous) {
    QByteArray row;
    int repeat = 0;
    while (row.size() < hexDigits) {
        if (at >= data.size())
            return std::nullopt;
        const char c = data[at++];
        if (c == '\r' || c == '\n')
            continue;
        if (c >= 'G' && c <= 'Y') {
            repeat += c - 'F';
        } else if (c >= 'g' && c <= 'y') {
            repeat += (c - 'f') * 20;
        } else if (c == 'z') {
            repeat += 400;
        } else if (c == ',' || c == '!') {
            if (repeat)
                return std::nullopt;
            row.append(hexDigits - row.size(), c == ',' ? '0' : 'F');
        } else if (c == ':') {
            if (repeat || !row.isEmpty() || previous.isEmpty())
                return std::nullopt;
            return previous;
        } else if (std::isxdigit(static_cast<unsigned char>(c))) {
            row.append(repeat ? repeat : 1, char(std::toupper(c)));
            repeat = 0;
        } else {
            return std::nullopt;
        }
    }
    if (row.size() != hexDigits)
        return std::nullopt; // a run past the row's end
    return row;
}

QImage whiteImage(int width, int height) {
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(255);
    return image;
}

} // namespace

std::optional<QImage> decodeZplGraphic(const QByteArray& zpl) {
    // ~DGname,total,bytesPerRow,data   or   ^GFA,binaryBytes,total,bytesPerRow,data
    static const QRegularExpression header(QStringLiteral("(?:~DG[^,]*|\\^GFA,\\d+),(\\d+),(\\d+),"));
    const QRegularExpressionMatch m = header.match(QString::fromLatin1(zpl));
    if (!m.hasMatch())
        return std::nullopt;
    const int total = m.captured(1).toInt();
    const int bytesPerRow = m.captured(2).toInt();
    if (bytesPerRow <= 0 || total <= 0 || total % bytesPerRow != 0)
        return std::nullopt;
    const int height = total / bytesPerRow;
    QImage image = whiteImage(bytesPerRow * 8, height);
    qsizetype at = m.capturedEnd();
    QByteArray previous;
    for (int y = 0; y < height; ++y) {
        const auto row = zplRow(zpl, at, bytesPerRow * 2, previous);
        if (!row)
            return std::nullopt;
        const QByteArray bytes = QByteArray::fromHex(*row);
        for (int x = 0; x < bytesPerRow * 8; ++x) {
            if (static_cast<unsigned char>(bytes[x / 8]) & (0x80 >> (x % 8)))
                image.scanLine(y)[x] = 0;
        }
        previous = *row;
    }
    return image;
}

std::optional<QImage> decodeEplGraphic(const QByteArray& epl) {
    static const QRegularExpression width(QStringLiteral("(?:^|\\n)q(\\d+)\\n"));
    const QRegularExpressionMatch q = width.match(QString::fromLatin1(epl));
    if (!q.hasMatch())
        return std::nullopt;
    struct Line {
        int x, y, bytes;
        qsizetype data;
    };
    std::vector<Line> lines;
    int height = 0;
    // Each graphic line's data is binary: read the lines one after another, skipping the data.
    static const QRegularExpression gw(QStringLiteral("GW(\\d+),(\\d+),(\\d+),1\\n"));
    const QString text = QString::fromLatin1(epl);
    for (qsizetype at = text.indexOf(QLatin1String("GW")); at >= 0;
         at = text.indexOf(QLatin1String("GW"), at)) {
        const QRegularExpressionMatch m = gw.match(text, at, QRegularExpression::NormalMatch,
                                                   QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch())
            return std::nullopt;
        const Line line{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.capturedEnd()};
        if (line.data + line.bytes > epl.size())
            return std::nullopt;
        lines.push_back(line);
        height = std::max(height, line.y + 1);
        at = line.data + line.bytes;
    }
    QImage image = whiteImage(q.captured(1).toInt(), height);
    for (const Line& line : lines) {
        for (int x = 0; x < line.bytes * 8 && line.x + x < image.width(); ++x) {
            if (!(static_cast<unsigned char>(epl[line.data + x / 8]) & (0x80 >> (x % 8))))
                image.scanLine(line.y)[line.x + x] = 0;
        }
    }
    return image;
}

std::optional<QString> zplCommandValue(const QByteArray& zpl, const QByteArray& command) {
    const qsizetype at = zpl.indexOf(command);
    if (at < 0)
        return std::nullopt;
    qsizetype end = at + command.size();
    while (end < zpl.size() && zpl[end] != ',' && zpl[end] != '\n' && zpl[end] != '^' && zpl[end] != '~')
        ++end;
    return QString::fromLatin1(zpl.mid(at + command.size(), end - at - command.size()));
}
