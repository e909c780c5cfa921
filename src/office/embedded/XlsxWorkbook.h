#pragma once
#include "office/Excel.h"
#include "office/embedded/CellStyles.h"
#include "office/embedded/Limits.h"
#include "office/embedded/Package.h"
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace tavrel::office::embedded {

class SheetData;
class XlsxSheet;

// A workbook read from an .xlsx file: sheets in tab order, loaded when first addressed, with
// displayed texts and values, writes and saving. Signals let a window follow every change.
class XlsxWorkbook : public QObject, public office::Workbook {
    Q_OBJECT
  public:
    // Opens the file; throws office::Error naming it when it is missing or no workbook.
    XlsxWorkbook(const QString& path, const Limits& limits = {});
    ~XlsxWorkbook() override;

    QString path() const override { return path_; }
    int sheetCount() const override { return int(sheets_.size()); }
    Worksheet& sheet(int position) override;
    bool saved() const override { return saved_; }
    void setSaved(bool value) override;
    void save() override;
    // Save as: writes to another file, which the workbook then belongs to.
    void saveAs(const QString& path);

    QString sheetName(int position) const;
    // True when the sheet at this position holds cells (not a chart sheet).
    bool isWorksheet(int position) const;
    XlsxSheet& worksheet(int position);
    // After quit every call throws; `application` names the instance in the message.
    void close(const QString& application);
    void checkOpen() const;
    // The operator closed its window: the instance holds it no more, every call throws.
    void closeInWindow();
    bool isClosed() const { return closedInWindow_ || !closedBy_.isEmpty(); }
    // Any cell changed since the last save (independent of the Saved flag).
    bool hasChanges() const;

    // Where lines for the operation log go (a formula cell read without its saved result).
    void setNotice(std::function<void(const QString& line)> notice) { notice_ = std::move(notice); }

    const CellStyles& styles() const { return styles_; }
    bool date1904() const { return date1904_; }
    const QString& sharedString(int index) const;

  signals:
    void cellChanged(int sheetPosition, int row, int column);
    void savedChanged(bool saved);
    void pathChanged(const QString& path);

  private:
    friend class XlsxSheet;
    struct SheetInfo {
        QString name;
        QString part;
        bool worksheet = false;
        std::unique_ptr<XlsxSheet> loaded;
    };
    void readWorkbookPart();
    void readSharedStrings(const std::vector<Relationship>& rels);
    void readStyles(const std::vector<Relationship>& rels);
    void noteChange(int sheetPosition, int row, int column);
    void noteUncalculated(int sheetPosition, int row, int column);
    // workbook.xml marked for a full recalculation when opened; empty when it already is.
    QByteArray workbookPartForSave();
    void writeTo(const QString& path);

    QString path_;
    Limits limits_;
    QByteArray bytes_;
    std::unique_ptr<Package> package_;
    QString workbookPart_;
    std::vector<SheetInfo> sheets_;
    QStringList sharedStrings_;
    CellStyles styles_;
    bool date1904_ = false;
    bool saved_ = true;
    QString closedBy_;
    bool closedInWindow_ = false;
    std::function<void(const QString&)> notice_;
    std::set<std::tuple<int, int, int>> reportedUncalculated_;
};

} // namespace tavrel::office::embedded
