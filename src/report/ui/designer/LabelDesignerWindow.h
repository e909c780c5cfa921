#pragma once
#include "platform/Dialogs.h"
#include "report/PreparedReport.h"
#include "report/ui/designer/DesignCanvas.h"
#include "report/ui/designer/DesignDocument.h"
#include "report/ui/designer/PagePanel.h"
#include "report/ui/designer/PropertiesPanel.h"
#include <QDialog>
#include <functional>
#include <optional>

namespace tavrel::platform {
class Dialogs;
}
class QAction;
class QComboBox;
class QLabel;
class QScrollArea;

class QListWidget;

namespace tavrel::report {

// The label designer: the page with its objects in the middle, the properties of the selected
// objects and the page and print settings on the right, commands in the menu and tool bar.
class LabelDesignerWindow : public QDialog {
    Q_OBJECT
  public:
    using ValueFor = std::function<std::optional<QString>(const QString&)>;

    // Loads the template at `path`; a missing file starts a new design. Throws AppError when the
    // file cannot be read or is not a template.
    LabelDesignerWindow(const QString& path, platform::Dialogs& dialogs, ValueFor valueFor,
                        QWidget* parent = nullptr);

    DesignDocument& document() { return doc_; }
    DesignCanvas* canvas() const { return canvas_; }
    PropertiesPanel* properties() const { return properties_; }
    PagePanel* pagePanel() const { return pagePanel_; }
    // Every object of the page by name and kind, unknown kinds too; choosing one selects it.
    QListWidget* objectList() const { return objectList_; }
    // When on, the add buttons arm the page: the object is then drawn there with the mouse.
    QAction* drawWithMouseAction() const { return drawWithMouse_; }
    QString path() const { return path_; }
    bool isNewDesign() const { return newDesign_; }

    // Adds an object of the kind at a free place of the printable area and selects it.
    QString addObject(NewObjectKind kind);
    bool save();
    bool saveAs();
    void copy();
    void cut();
    void paste();
    void deleteSelection();
    // The label with the current variable values, as printing would lay it out.
    PreparedReport preparePreview();
    void showPreview();
    void zoomToFit();

    // Closing: with unsaved changes the operator decides whether to save, discard, or stay.
    void reject() override;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void buildActions();
    void buildLayout();
    void updateState();
    bool writeTo(const QString& path);
    QString askFileName();
    void setZoom(double zoom);

    DesignDocument doc_;
    platform::Dialogs& dialogs_;
    ValueFor valueFor_;
    QString path_;
    bool newDesign_ = false;
    bool fitted_ = false;
    QByteArray clipboard_;
    int pasteCount_ = 0;

    DesignCanvas* canvas_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    PropertiesPanel* properties_ = nullptr;
    PagePanel* pagePanel_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QLabel* position_ = nullptr;
    QListWidget* objectList_ = nullptr;
    bool fillingList_ = false;
    void fillObjectList();
    QLabel* selectionInfo_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QAction* save_ = nullptr;
    QList<QAction*> needSelection_;
    QList<QAction*> addActions_;
    QAction* preview_ = nullptr;
    QAction* snap_ = nullptr;
    QAction* drawWithMouse_ = nullptr;
    QAction* saveAs_ = nullptr;
    QAction* copy_ = nullptr;
    QAction* cut_ = nullptr;
    QAction* paste_ = nullptr;
    QAction* delete_ = nullptr;
    QAction* selectAll_ = nullptr;
    QAction* forward_ = nullptr;
    QAction* backward_ = nullptr;
    QAction* front_ = nullptr;
    QAction* back_ = nullptr;
    QAction* gridAlign_ = nullptr;
    QAction* zoomIn_ = nullptr;
    QAction* zoomOut_ = nullptr;
    QAction* zoomFit_ = nullptr;
    QAction* close_ = nullptr;
};

} // namespace tavrel::report
