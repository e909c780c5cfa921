#include "office/embedded/Package.h"
#include "office/embedded/Messages.h"
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace tavrel::office::embedded {

QByteArray readPackageFile(const QString& path, const Limits& limits) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        throw messages::fileMissing(path);
    if (info.isDir())
        throw messages::fileUnreadable(path, QStringLiteral("это папка"));
    if (info.size() > limits.maxFileBytes)
        throw messages::fileTooLarge(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw messages::fileUnreadable(path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw messages::fileUnreadable(path, file.errorString());
    return bytes;
}

QString relationshipKind(const QString& type) {
    return type.section(QLatin1Char('/'), -1);
}

QString resolvePartName(const QString& sourcePart, const QString& target) {
    QStringList parts;
    if (!target.startsWith(QLatin1Char('/'))) {
        parts = sourcePart.split(QLatin1Char('/'));
        parts.removeLast(); // the source part's own name
    }
    for (const QString& segment : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (segment != QLatin1String(".")) {
            parts << segment;
        }
    }
    parts.removeAll(QString());
    return parts.join(QLatin1Char('/'));
}

Package::Package(const QByteArray& bytes, QString path, QString kind, const Limits& limits)
    : path_(std::move(path)), kind_(std::move(kind)), zip_(bytes, path_, kind_, limits) {}

QString Package::mainPart(const Error& notThisKind) {
    if (zip_.findPart(QStringLiteral("_rels/.rels")).isEmpty())
        throw notThisKind;
    for (const Relationship& r : relationships(QString()))
        if (relationshipKind(r.type) == QLatin1String("officeDocument"))
            return r.target;
    throw notThisKind;
}

std::vector<Relationship> Package::relationships(const QString& part) {
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    const QString relsPart =
        part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
    std::vector<Relationship> out;
    if (zip_.findPart(relsPart).isEmpty())
        return out;
    XmlPart xml;
    readXml(xml, relsPart);
    for (pugi::xml_node r = xml.doc.document_element().first_child(); r; r = r.next_sibling()) {
        if (!isElement(r, "Relationship"))
            continue;
        if (QString::fromUtf8(r.attribute("TargetMode").value()) == QLatin1String("External"))
            continue;
        const QString source =
            part.isEmpty() ? QStringLiteral("x") : part; // package root: "x" is a dummy name
        out.push_back({QString::fromUtf8(r.attribute("Id").value()),
                       QString::fromUtf8(r.attribute("Type").value()),
                       resolvePartName(source, QString::fromUtf8(r.attribute("Target").value()))});
    }
    return out;
}

void Package::readXml(XmlPart& out, const QString& part) {
    parseXml(out, zip_.read(part), path_, part);
}

} // namespace tavrel::office::embedded
