#pragma once
#include <QString>
#include <functional>
#include <optional>

namespace tavrel::report {

// Looks a name up; none when nothing knows it.
using NameResolver = std::function<std::optional<QString>(const QString& name)>;

// Thrown inside the evaluator; the preparer turns it into an error naming the object.
struct ExpressionError {
    QString reason;
};

// The expressions of label templates: a name (as the whole expression), quoted literals in
// '…' or "…", numbers, <Name> references, '+' (addition for numbers, joining for texts) and
// parentheses, with an optional inline format suffix (" #n%2.2f", " #dFORMAT").
QString evaluateExpression(const QString& expression, const NameResolver& resolve);

// Replaces every delimited expression in a text object's text by its value. Delimiters nest,
// and delimiters inside quotes do not count; values are not scanned again.
QString expandText(const QString& text, const QString& open, const QString& close,
                   const std::function<QString(const QString& expression)>& evaluate);

} // namespace tavrel::report
