#pragma once
#include "report/PreparedReport.h"
#include <QDialog>

class QLabel;

namespace tavrel::report {

// A prepared label shown as it will print, page under page, at a chosen zoom.
class DesignPreview : public QDialog {
    Q_OBJECT
  public:
    DesignPreview(PreparedReport report, QWidget* parent = nullptr);

  private:
    void render(double zoom);
    PreparedReport report_;
    QLabel* pages_ = nullptr;
};

} // namespace tavrel::report
