// Stand-ins for a wrong table-scan library: one without the entry "DEF", and one whose
// "GET" reports a text longer than the buffer.
#include "tblscn/TblScnApi.h"

#include <cstring>

#define FAKE_ENTRY extern "C" __attribute__((visibility("default")))

#ifndef WITHOUT_DEF
FAKE_ENTRY int32_t DEF(const TblScnValue*, int32_t) { return 0; }
#endif

FAKE_ENTRY void GET(uint8_t* buffer, int32_t size)
{
    char text[300];
    for (int i = 0; i < 300; ++i)
        text[i] = char('a' + i % 26);
    const int n = size < 255 ? size : 255;
    buffer[0] = uint8_t(n);
    std::memcpy(buffer + 1, text, size_t(n));
}
