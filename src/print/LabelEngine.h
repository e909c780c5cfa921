#pragma once
#include "print/LabelVariables.h"
#include "report/PrintListener.h"
#include <QImage>

namespace tavrel::print {

// The three labels of the print station, in the order of their templates and counters.
enum class LabelKind { Kiz = 0, Sticker = 1, Svod = 2 };
inline constexpr int kLabelKinds = 3;

// What a label command does with its label.
enum class EngineAction { Print, Preview, Design };

// What came of a label command. Failures are not an outcome: they throw AppError.
enum class LabelOutcome {
    Printed,   // at least one label came out
    Cancelled, // nothing came out: the print dialog or the preview was closed without printing,
               // the template holds nothing to print, or the designer was shown
};

// Lays out, prints, shows or opens a label with the given variables. The listener is told
// around every job that goes to the printer, before it goes (it may stop it) and after (the
// preview window may print several times).
class LabelEngine {
  public:
    virtual ~LabelEngine() = default;
    virtual LabelOutcome run(LabelKind kind, EngineAction action, const LabelVariables& values,
                             report::PrintListener& listener) = 0;
    // The picture the picture step just made (and wrote to kiz.bmp): the labels' "Picture1".
    virtual void setPicture(const QImage& picture) = 0;
};

} // namespace tavrel::print
