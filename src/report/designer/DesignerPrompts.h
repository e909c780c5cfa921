#pragma once
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

// The designer's own questions: the three-way question on closing with unsaved changes and the
// colour chooser. Tests answer them; the real ones are Qt's boxes.
class DesignerPrompts {
  public:
    enum class SaveChoice { Save, Discard, Cancel };
    virtual ~DesignerPrompts() = default;
    virtual SaveChoice askSaveChanges(const QString& text) = 0;
    virtual std::optional<QColor> chooseColor(const QColor& initial, const QString& title) = 0;
};

class QtDesignerPrompts : public DesignerPrompts {
  public:
    explicit QtDesignerPrompts(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    SaveChoice askSaveChanges(const QString& text) override;
    std::optional<QColor> chooseColor(const QColor& initial, const QString& title) override;

  private:
    QPointer<QWidget> parent_;
};
