#include "platform/ui/QtDialogs.h"
#include "platform/AppInfo.h"
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace tavrel::platform {

namespace {
void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, appinfo::title(), text, QMessageBox::Ok, parent);
    box.exec();
}
} // namespace

void QtDialogs::message(const QString& text) {
    showBox(parent_, QMessageBox::NoIcon, text);
}
void QtDialogs::error(const QString& text) {
    showBox(parent_, QMessageBox::Critical, text);
}
void QtDialogs::warning(const QString& text) {
    showBox(parent_, QMessageBox::Warning, text);
}

bool QtDialogs::question(const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No, parent_);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

bool QtDialogs::questionDefaultNo(const QString& text) {
    QMessageBox box(QMessageBox::Question, appinfo::title(), text, QMessageBox::Yes | QMessageBox::No, parent_);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void QtDialogs::notify(const QString& text) {
    // Not modal, and not focused: the scanner's next characters still go to the field.
    auto* box = new QMessageBox(QMessageBox::Warning, appinfo::title(), text, QMessageBox::Ok, parent_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

QString QtDialogs::openFile(const QString& filter, const QString& startDir) {
    return QDir::toNativeSeparators(QFileDialog::getOpenFileName(parent_, QString(), startDir, filter));
}

QString QtDialogs::saveFile(const QString& filter, const QString& startDir) {
    return QDir::toNativeSeparators(QFileDialog::getSaveFileName(parent_, QString(), startDir, filter));
}

QString QtDialogs::chooseDirectory(const QString& startDir) {
    // Qt's own directory dialog has "Create folder"; a typed name that does not exist is refused
    // there, so the operator creates it with that button and confirms.
    QFileDialog dlg(parent_, QString(), startDir);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    const QString dir = dlg.selectedFiles().first();
    if (!QDir(dir).exists()) {
        if (!question(QObject::tr("Создать папку %1?").arg(QDir::toNativeSeparators(dir)), appinfo::title()))
            return {};
        if (!QDir().mkpath(dir))
            return {};
    }
    return QDir::toNativeSeparators(dir);
}

Dialogs::SaveChoice QtDialogs::askSaveChanges(const QString& text) {
    QMessageBox box(QMessageBox::Question, appinfo::title(), text,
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

std::optional<QColor> QtDialogs::chooseColor(const QColor& initial, const QString& title) {
    const QColor c = QColorDialog::getColor(initial.isValid() ? initial : QColor(Qt::black), parent_, title);
    if (!c.isValid())
        return std::nullopt;
    return c;
}

} // namespace tavrel::platform
