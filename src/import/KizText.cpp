#include "import/KizText.h"

namespace tavrel::import {

QString kizCodeFrom(const QString& fullKizText) {
    QString code;
    code.reserve(fullKizText.size());
    for (qsizetype i = 0; i < fullKizText.size(); ++i)
        if (i != 0 && i != 3 && i != 18 && i != 21)
            code += fullKizText[i];
    return code;
}

QString shortKizFrom(const QString& kizCode) {
    return kizCode.mid(3, 13);
}

} // namespace tavrel::import
