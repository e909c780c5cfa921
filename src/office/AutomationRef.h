#pragma once
#include "office/OfficeError.h"
#include <QString>
#include <memory>

namespace tavrel::office {

// A program-wide automation reference (E, nom, kis, wdApp, ...): empty until an instance is
// created into it, replaced (and so released) by the next one. A call through an empty
// reference throws, as a call on an unassigned variant does.
template <class T> class AutomationRef {
  public:
    explicit AutomationRef(QString kind) : kind_(std::move(kind)) {}
    void reset(std::unique_ptr<T> instance) { instance_ = std::move(instance); }
    bool isSet() const { return instance_ != nullptr; }
    T* operator->() const { return &get(); }
    T& get() const {
        if (!instance_)
            throw Error(QStringLiteral("Приложение %1 не запущено").arg(kind_));
        return *instance_;
    }

  private:
    QString kind_;
    std::unique_ptr<T> instance_;
};

} // namespace tavrel::office
