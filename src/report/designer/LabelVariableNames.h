#pragma once
#include <QStringList>

// The seven label variables the program hands to every template, in the order the
// insert-variable menu lists them.
inline QStringList labelVariableNames() {
    return {QStringLiteral("MyNameStick"), QStringLiteral("MyArtStick"), QStringLiteral("MyTextStick"),
            QStringLiteral("MyArtKiz"),    QStringLiteral("MyTextKiz"),  QStringLiteral("MyMiniKiz"),
            QStringLiteral("MyFullKiz")};
}
