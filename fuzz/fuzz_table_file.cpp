// Any byte stream loads into the working table without a crash, and what loads saves again.
#include "table/TableFile.h"
#include "table/WorkingTable.h"
#include <cstdint>

using namespace tavrel::table;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WorkingTable table;
    tablefile::decodeInto(table, QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    const tablefile::EncodeResult again = tablefile::encode(table);
    if (again.replaced != 0)
        __builtin_trap(); // everything decoded from the code page encodes back
    return 0;
}
