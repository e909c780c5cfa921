#pragma once
#include <QStringList>

namespace tavrel::report {

// The seven label variables the program hands to every template, in the order the
// insert-variable menu lists them.
inline QStringList labelVariableNames() {
    return {QStringLiteral("MyNameStick"), QStringLiteral("MyArtStick"), QStringLiteral("MyTextStick"),
            QStringLiteral("MyArtKiz"),    QStringLiteral("MyTextKiz"),  QStringLiteral("MyMiniKiz"),
            QStringLiteral("MyFullKiz")};
}

} // namespace tavrel::report
