// Any byte stream is either refused by the shape check with a message or loads into the working
// table without a crash, and what loads saves again.
#include "platform/AppError.h"
#include "table/TableFile.h"
#include "table/WorkingTable.h"
#include <cstdint>

using namespace tavrel::table;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        tablefile::checkShape(bytes, QStringLiteral("fuzz.db"));
    } catch (const tavrel::platform::AppError& e) {
        if (e.message().isEmpty())
            __builtin_trap(); // a refusal always says why
        return 0;
    }
    WorkingTable table;
    tablefile::decodeInto(table, bytes);
    const tablefile::EncodeResult again = tablefile::encode(table);
    if (again.replaced != 0)
        __builtin_trap(); // everything decoded from the code page encodes back
    return 0;
}
