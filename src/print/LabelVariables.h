#pragma once
#include <QString>
#include <optional>

namespace tavrel::print {

// The seven texts the label templates receive by name. Each command fills only its own ones;
// the rest keep what an earlier command left.
struct LabelVariables {
    QString MyNameStick, MyArtStick, MyTextStick;
    QString MyArtKiz, MyTextKiz, MyMiniKiz, MyFullKiz;

    // The value for a template's name, matched exactly (letter case included); an empty
    // variable is still a value. Names that are not ours get none.
    std::optional<QString> value(const QString& name) const;
};

} // namespace tavrel::print
