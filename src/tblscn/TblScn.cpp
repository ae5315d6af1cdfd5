// The library's two C entries. "DEF" receives the run parameters, the table
// registrations, the run command and, during the run, each table's definition records;
// "GET" hands back the error text of the last run.
#include "tblscn/Checker.h"
#include "tblscn/Definitions.h"
#include "tblscn/TblScnApi.h"

#include <cstring>
#include <memory>

// extern "C" keeps the names unmangled and default visibility exports them, so the loader can find
// DEF and GET by name.
#define TBLSCN_ENTRY extern "C" __attribute__((visibility("default")))

namespace {

using namespace rw::tablescan;

// Kept between calls because a run is set up over several DEF calls: parameters first, then
// registrations, then the run command.
struct State
{
    QString folder;
    TblScnStatusCallback callback = nullptr;
    QList<Registration> tables;
    QString error;
    std::unique_ptr<DefinitionReader> receiving; // set while a definition routine runs
    // True while Checker::run is working, so that only definition records are accepted during that
    // time.
    bool running = false;
};

State& state()
{
    static State s;
    return s;
}

// The routine calls DEF back with its records while this function waits, and handle passes them to
// the reader set here. If a routine sends nothing, the reader is still there and its finish throws
// because the definition is incomplete.
rw::TableDef define(const Registration& r)
{
    State& s = state();
    s.receiving = std::make_unique<DefinitionReader>(r.fileName);
    r.routine();
    std::unique_ptr<DefinitionReader> reader = std::move(s.receiving);
    // A record the routine sent was refused: that refusal is the error.
    if (!reader)
        throw Failure{s.error.isEmpty() ? QStringLiteral("A table definition sent to the table check is not valid.")
                                        : s.error};
    return reader->finish();
}

// Definition records go first to an active reader. Otherwise the element count and the first tag
// decide which call this is: parameters, registration or run.
void handle(const TblScnValue* list, int count)
{
    State& s = state();
    const TblScnValue& first = list[0];
    if (s.receiving && first.tag == TBLSCN_INTEGER && first.value.integer >= TBLSCN_TABLE &&
        first.value.integer <= TBLSCN_CHECK) {
        s.receiving->add(list, count);
        return;
    }
    if (s.running)
        throw Failure{QStringLiteral("The table check received a call it did not expect during its run.")};
    if (count == 3 && first.tag == TBLSCN_BOOLEAN) {
        if (list[1].tag != TBLSCN_LONG_TEXT || list[2].tag != TBLSCN_ROUTINE)
            throw Failure{QStringLiteral("The table check's run parameters are not valid.")};
        s.folder = longText(list[1]);
        s.callback = reinterpret_cast<TblScnStatusCallback>(const_cast<void*>(list[2].value.address));
        // New run parameters discard earlier registrations and the last error.
        s.tables.clear();
        s.error.clear();
        return;
    }
    if (count == 2 && first.tag == TBLSCN_ROUTINE && list[1].tag == TBLSCN_SHORT_TEXT) {
        Registration r;
        r.routine = reinterpret_cast<TblScnDefinitionRoutine>(const_cast<void*>(first.value.address));
        r.fileName = shortText(list[1]);
        if (!r.routine || r.fileName.isEmpty())
            throw Failure{QStringLiteral("A table registration of the table check is not valid.")};
        s.tables << r;
        return;
    }
    if (count == 1 && first.tag == TBLSCN_INTEGER && first.value.integer == 0) {
        if (s.folder.isEmpty())
            throw Failure{QStringLiteral("The table check was started without a data folder.")};
        if (s.tables.isEmpty())
            throw Failure{QStringLiteral("The table check was started without any table.")};
        // Registrations are cleared after each run, so every run needs its own set.
        s.running = true;
        Checker checker(s.folder, s.callback, s.tables, &define);
        s.error = checker.run();
        s.running = false;
        s.tables.clear();
        return;
    }
    throw Failure{QStringLiteral("The table check received a call it does not know.")};
}

} // namespace

// last is the index of the last element, so a single element has last 0. Returns 0 on success and
// -1 after storing the error text. A failure also ends any run or definition in progress, so the
// next call starts fresh.
TBLSCN_ENTRY int32_t DEF(const TblScnValue* list, int32_t last)
{
    State& s = state();
    try {
        if (!list || last < 0)
            throw Failure{QStringLiteral("The table check received an empty call.")};
        handle(list, last + 1);
        return 0;
    } catch (const Failure& f) {
        s.error = f.text;
    } catch (const std::exception& e) {
        s.error = QStringLiteral("The table check failed: %1").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        s.error = QStringLiteral("The table check failed.");
    }
    s.running = false;
    s.receiving.reset();
    return -1;
}

TBLSCN_ENTRY void GET(uint8_t* buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return;
    QByteArray b = state().error.toUtf8();
    // The buffer must hold a length byte plus limit bytes. Trailing continuation bytes are
    // dropped, then a lead byte, so no character is split; for example, a 300-byte error with size
    // 400 is cut to 255 bytes or slightly fewer.
    const int limit = std::min(255, int(size));
    if (b.size() > limit) {
        b.truncate(limit);
        while (!b.isEmpty() && (uchar(b.back()) & 0xC0) == 0x80)
            b.chop(1);
        if (!b.isEmpty() && uchar(b.back()) >= 0xC0)
            b.chop(1);
    }
    buffer[0] = uint8_t(b.size());
    std::memcpy(buffer + 1, b.constData(), size_t(b.size()));
}
