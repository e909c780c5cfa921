#include "report/designer/DesignerPrompts.h"
#include <QApplication>
#include <QColorDialog>
#include <QMessageBox>

DesignerPrompts::SaveChoice QtDesignerPrompts::askSaveChanges(const QString& text) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent_);
    box.setDefaultButton(QMessageBox::Yes);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return SaveChoice::Save;
    case QMessageBox::No:
        return SaveChoice::Discard;
    default:
        return SaveChoice::Cancel;
    }
}

std::optional<QColor> QtDesignerPrompts::chooseColor(const QColor& initial, const QString& title) {
    const QColor c = QColorDialog::getColor(initial.isValid() ? initial : QColor(Qt::black), parent_, title);
    if (!c.isValid())
        return std::nullopt;
    return c;
}
