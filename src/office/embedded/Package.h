#pragma once
#include "office/OfficeError.h"
#include "office/embedded/Limits.h"
#include "office/embedded/XmlPart.h"
#include "office/embedded/ZipArchive.h"
#include <QString>
#include <vector>

namespace tavrel::office::embedded {

struct Relationship {
    QString id;
    QString type;   // the full relationship type URI
    QString target; // the part name inside the package, resolved against the source part
};

// An Office Open XML package: the zip archive and its relationship parts.
class Package {
  public:
    Package(const QByteArray& bytes, QString path, QString kind, const Limits& limits);
    const QString& path() const { return path_; }
    // The part that _rels/.rels names as the office document; throws `notThisKind` otherwise.
    QString mainPart(const Error& notThisKind);
    // The internal relationships of a part; none when it has no relationship part.
    std::vector<Relationship> relationships(const QString& part);
    void readXml(XmlPart& out, const QString& part);
    ZipArchive& zip() { return zip_; }

  private:
    QString path_;
    QString kind_;
    ZipArchive zip_;
};

// Reads the whole file into memory within the size cap; throws naming the file.
QByteArray readPackageFile(const QString& path, const Limits& limits);
// The relationship type's last path segment ("officeDocument", "worksheet", ...).
QString relationshipKind(const QString& type);
// A relationship target resolved against the folder of its source part.
QString resolvePartName(const QString& sourcePart, const QString& target);

} // namespace tavrel::office::embedded
