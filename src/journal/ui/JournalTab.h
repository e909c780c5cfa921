#pragma once
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace tavrel::platform {
class Dialogs;
}

namespace tavrel::journal {

class JournalPanel;

// The tab "Журнал печати": the filters, the entries' table, finding a code, settling a claim
// without an outcome and the export. The panel is asked for when the tab is first shown (the
// journal in use is known only then).
class JournalTab : public QWidget {
  public:
    using PanelSource = std::function<JournalPanel*()>;
    JournalTab(PanelSource panel, platform::Dialogs& dialogs, QWidget* parent = nullptr);

    // Reads the journal again with the filters shown.
    void showEntries();
    void findCode();
    void confirmClaim();
    void releaseClaim();
    void exportEntries();
    // Every code without an outcome, whatever its day.
    void listOpenClaims();
    // The selected entries' full codes, one a line, as printed: what copying gives.
    QString selectedCodes() const;

    QLineEdit* findField() const { return find_; }
    QTableView* view() const { return view_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    JournalPanel* panel();
    void showFilter();
    void showOpenClaims();
    int currentRow() const;

    PanelSource source_;
    platform::Dialogs& dialogs_;
    JournalPanel* panel_ = nullptr;
    QDateEdit* from_;
    QDateEdit* to_;
    QLineEdit* text_;
    QComboBox* state_;
    QCheckBox* onlyTable_;
    QLineEdit* find_;
    QTableView* view_;
    QLabel* openClaims_;
    QPushButton* listOpen_;
    QProgressBar* progress_;
};

} // namespace tavrel::journal
