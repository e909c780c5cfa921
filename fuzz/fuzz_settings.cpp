// Any settings file reads and takes a write without a crash; reading it whole answers every key as
// reading the key alone does; the written key reads back.
#include "settings/ProfileString.h"
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

using namespace tavrel::settings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QString ini = dir.filePath("fuzz.ini");
    {
        QFile f(ini);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const ProfileSnapshot all = ProfileSnapshot::read(ini);
    for (const char* section : {"Options", "Files", "options"})
        for (const char* key : {"cb_shkod", "e_kis_dir", "auto", "A", ""})
            if (all.value(section, key, "-") != readProfileString(ini, section, key, "-"))
                __builtin_trap();
    try {
        writeProfileString(ini, "Options", "cb_shkod", "7");
    } catch (...) {
        return 0;
    }
    if (readProfileString(ini, "Options", "cb_shkod", "") != QStringLiteral("7"))
        __builtin_trap();
    return 0;
}
