#pragma once
// The table-scan library's two entries and the records passed through them. Rotawell
// loads the library at run time by path and finds the entries by name ("DEF", "GET").
//
// Every call of "DEF" passes a list of tagged elements and the index of its last element.
// An element is a value followed by a tag byte. The value has the width of a pointer on
// this platform (8 bytes here), because it may hold an address; the tag sits right after
// it and the element is padded to twice a pointer's width (16 bytes here, 8-byte aligned).
// Integers are 32-bit signed in the low bytes of the value, a Boolean is its first byte.
//
// Short text: the address of a length byte followed by that many characters.
// Long text: the address of the first character of a zero-terminated string whose
// 32-bit length stands in the four bytes before it.
// Texts are UTF-8.
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum TblScnTag {
    TBLSCN_INTEGER = 0,
    TBLSCN_BOOLEAN = 1,
    TBLSCN_SHORT_TEXT = 4,
    TBLSCN_ROUTINE = 5,
    TBLSCN_LONG_TEXT = 11
};

typedef struct TblScnValue {
    union {
        int32_t integer;
        uint8_t boolean;
        const void* address;
    } value;
    uint8_t tag;
    uint8_t unused[sizeof(void*) - 1];
} TblScnValue;

// Record kinds: element 0 of each definition record.
enum TblScnRecordKind { TBLSCN_TABLE = 1, TBLSCN_FIELD = 2, TBLSCN_INDEX = 3, TBLSCN_CHECK = 4 };

// Status codes sent to the status callback.
enum TblScnStatusCode {
    TBLSCN_START = 0,
    TBLSCN_FINISH = 1,
    TBLSCN_VERIFY = 2,
    TBLSCN_CREATE = 3,
    TBLSCN_MODIFY = 4,
    TBLSCN_REDO = 5,
    TBLSCN_FIX = 6
};

// Built by the library for the status callback: packed, integers little-endian.
#pragma pack(push, 1)
typedef struct TblScnStatus {
    uint8_t code;
    int32_t total;        // number of tables
    int32_t number;       // 1-based number of the table now worked on
    uint8_t table[256];   // length byte and up to 255 characters
    uint8_t action[256];  // length byte and up to 255 characters
} TblScnStatus;
#pragma pack(pop)

// Returns nonzero to go on, zero to stop.
typedef uint8_t (*TblScnStatusCallback)(const TblScnStatus* status);
// A table's definition routine: makes the "DEF" calls of its table.
typedef void (*TblScnDefinitionRoutine)(void);
typedef int32_t (*TblScnDefEntry)(const TblScnValue* list, int32_t last);
// Fills buffer with a length byte and up to size characters; length 0: nothing went wrong.
typedef void (*TblScnGetEntry)(uint8_t* buffer, int32_t size);

#ifdef __cplusplus
}

static_assert(sizeof(TblScnValue) == 2 * sizeof(void*), "element: pointer-wide value and tag");
static_assert(offsetof(TblScnValue, tag) == sizeof(void*), "tag follows the value");
static_assert(offsetof(TblScnStatus, total) == 1 && offsetof(TblScnStatus, number) == 5 &&
                  offsetof(TblScnStatus, table) == 9 && offsetof(TblScnStatus, action) == 265,
              "status record layout");
#endif
