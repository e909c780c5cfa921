#pragma once
#include <QMainWindow>

namespace tavrel::office::embedded::ui {

// A window of a visible instance. Quit closes it without a question; the operator's close may ask.
class InstanceWindowBase : public QMainWindow {
    Q_OBJECT
  public:
    using QMainWindow::QMainWindow;
    void closeWithoutQuestion() {
        skipQuestion_ = true;
        close();
    }

  protected:
    bool skipQuestion() const { return skipQuestion_; }

  private:
    bool skipQuestion_ = false;
};

} // namespace tavrel::office::embedded::ui
