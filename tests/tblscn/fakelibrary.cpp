// Stand-ins for the table-scan library: one without the entry "DEF", one whose "GET"
// reports a text longer than the buffer, and one that writes every list it receives to
// "records.txt" in the data folder (calling the definition routines on the run command).
#include "tblscn/TblScnApi.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Builds one of three test libraries, chosen at compile time. With RECORDING, DEF appends one line
// per received list to records.txt in the folder named by the parameter call, and runs the
// registered routines when it gets a lone integer 0. With WITHOUT_DEF, no DEF is exported.
// Otherwise DEF does nothing and GET returns a 255-letter text.
#define FAKE_ENTRY extern "C" __attribute__((visibility("default")))

#if defined(RECORDING)
namespace {
std::string g_file;
std::vector<TblScnDefinitionRoutine> g_routines;

// Prints the tag as a number, then a colon, then the value. A long text's length sits in the four
// bytes before its address, and a zero byte inside it prints as \0.
std::string describe(const TblScnValue& v)
{
    std::string out = std::to_string(int(v.tag)) + ":";
    switch (v.tag) {
    case TBLSCN_INTEGER: return out + std::to_string(v.value.integer);
    case TBLSCN_BOOLEAN: return out + std::to_string(int(v.value.boolean));
    case TBLSCN_SHORT_TEXT: {
        const auto* p = static_cast<const unsigned char*>(v.value.address);
        return out + std::string(reinterpret_cast<const char*>(p + 1), p[0]);
    }
    case TBLSCN_LONG_TEXT: {
        const auto* p = static_cast<const char*>(v.value.address);
        int32_t n;
        std::memcpy(&n, p - 4, 4);
        std::string text;
        for (int i = 0; i < n; ++i)
            text += p[i] ? std::string(1, p[i]) : std::string("\\0");
        return out + text + (p[n] == 0 ? "" : "<unterminated>");
    }
    case TBLSCN_ROUTINE: return out + (v.value.address ? "routine" : "null");
    default: return out + "?";
    }
}
} // namespace

FAKE_ENTRY int32_t DEF(const TblScnValue* list, int32_t last)
{
    // A Boolean first entry in a three-entry list is the parameter call: its second entry names
    // the folder, and earlier registrations are dropped.
    if (list[0].tag == TBLSCN_BOOLEAN && last == 2) {
        const auto* p = static_cast<const char*>(list[1].value.address);
        g_file = std::string(p) + "/records.txt";
        g_routines.clear();
    }
    if (list[0].tag == TBLSCN_ROUTINE)
        g_routines.push_back(reinterpret_cast<TblScnDefinitionRoutine>(const_cast<void*>(list[0].value.address)));
    if (FILE* f = std::fopen(g_file.c_str(), "a")) {
        std::string line;
        for (int i = 0; i <= last; ++i)
            line += (i ? " " : "") + describe(list[i]);
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
    // A lone integer 0 runs the registered routines in order, and their own DEF calls land in the
    // same file.
    if (last == 0 && list[0].tag == TBLSCN_INTEGER && list[0].value.integer == 0)
        for (auto routine : g_routines)
            routine();
    return 0;
}
#elif !defined(WITHOUT_DEF)
FAKE_ENTRY int32_t DEF(const TblScnValue*, int32_t) { return 0; }
#endif

FAKE_ENTRY void GET(uint8_t* buffer, int32_t size)
{
#if defined(RECORDING)
    buffer[0] = 0;
    (void)size;
#else
    char text[300];
    for (int i = 0; i < 300; ++i)
        text[i] = char('a' + i % 26);
    // Capped at 255, the most a length byte holds: with size 255, the buffer gets 255 letters
    // after its length byte.
    const int n = size < 255 ? size : 255;
    buffer[0] = uint8_t(n);
    std::memcpy(buffer + 1, text, size_t(n));
#endif
}
