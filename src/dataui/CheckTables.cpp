/*
 * Runs the table-check library over a data folder. It loads the library, hands it the caller's
 * parameters, and registers one definition routine per table, each of which sends that table's
 * fields, indexes and checks back through the library's DEF entry before the run is started.
 * Progress comes back through statusEntry, which keeps a progress window up to date, asks before a
 * repair and collects what each repair did. State shared with the library lives in globals that
 * are set before a run and cleared after it. A failure inside a callback is kept instead of
 * unwinding through the library, and is rethrown once the library has returned. A folder on a
 * server skips the library and uses checkTablesOnServer with the same status callback.
 */
#include "dataui/CheckTables.h"
#include "dataui/ReplayChoice.h"

#include "database/Database.h"
#include "database/DbError.h"
#include "database/TableDefs.h"
#include "dataui/DataCheckWindow.h"
#include "platform/MessageService.h"
#include "platform/Installation.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <exception>
#include <utility>

namespace rw {

namespace {

// The library's entry "DEF" while CheckTables runs; the definition routines send through it.
TblScnDefEntry g_def = nullptr;
// A failure of the program's own code called by the library; passed on after the run.
std::exception_ptr g_failure;

// Outside a run g_def is null, so a definition routine called then sends nothing.
void send(const TblScnValues& list)
{
    if (g_def)
        g_def(list.data(), list.last());
}

void sendDefinition(const TableDef& t)
{
    TblScnValues table;
    // The values are positional: tag, file name, an empty text, language driver, the counts of
    // fields, indexes and checks, then two zero integers.
    table.integer(TBLSCN_TABLE)
        .shortText(t.fileName)
        .shortText(QString())
        .shortText(t.languageDriver)
        .integer(int32_t(t.fields.size()))
        .integer(t.indexCount())
        .integer(int32_t(t.checks.size()))
        .integer(0)
        .integer(0);
    send(table);
    for (const FieldDef& f : t.fields) {
        TblScnValues field;
        // Per field: tag, name, type, a zero, size, a zero.
        field.integer(TBLSCN_FIELD).shortText(f.name).integer(int32_t(f.type)).integer(0).integer(f.size).integer(0);
        send(field);
    }
    // The primary index goes first, then the secondary ones in their defined order.
    QList<IndexDef> indexes{t.primary};
    indexes << t.secondary;
    for (const IndexDef& ix : indexes) {
        TblScnValues index;
        index.integer(TBLSCN_INDEX).shortText(ix.name).shortText(QString()).shortText(QString()).shortText(QString());
        // The index's field numbers end with -1. After them come its number, its field count, a
        // zero, 2048 and its options.
        for (int no : ix.fields)
            index.integer(no);
        index.integer(-1)
            .integer(ix.number)
            .integer(int32_t(ix.fields.size()))
            .integer(0)
            .integer(2048)
            .integer(ix.options);
        send(index);
    }
    QList<CheckDef> checks = t.checks;
    // A stable sort keeps checks on the same field in their defined order. For example, checks on
    // fields 3, 1, 3 go out as 1, 3, 3, and the two on field 3 keep their relative order.
    std::stable_sort(checks.begin(), checks.end(), [](const CheckDef& a, const CheckDef& b) { return a.field < b.field; });
    for (const CheckDef& c : checks) {
        TblScnValues check;
        check.integer(TBLSCN_CHECK).integer(c.field).integer(c.kind);
        // The minimum, maximum and default bytes follow one another, one integer per byte, with
        // nothing marking where each list ends.
        for (const QList<int>* bytes : {&c.minimum, &c.maximum, &c.defaultValue})
            for (int b : *bytes)
                check.integer(b);
        check.longText(QByteArray(1, '\0')).shortText(QString()).integer(0);
        send(check);
    }
}

// One definition routine per table: the library calls them without arguments.
template <int N>
void defineTable()
{
    try {
        // Only the first failure is kept. Later routines still run, but a later failure is
        // dropped.
        sendDefinition(allTableDefinitions().at(N));
    } catch (...) {
        if (!g_failure)
            g_failure = std::current_exception();
    }
}

// Room for the ten tables and Rotawell's own beside them.
template <std::size_t... N>
constexpr std::array<TblScnDefinitionRoutine, sizeof...(N)> definitionRoutines(std::index_sequence<N...>)
{
    // This expands to defineTable<0> through defineTable<15>. runTableCheck refuses definition
    // lists longer than this.
    return {&defineTable<int(N)>...};
}
constexpr auto kDefinitionRoutines = definitionRoutines(std::make_index_sequence<16>());

// Closes the library when it leaves scope, including when a definition call throws.
class LoadedLibrary
{
public:
    explicit LoadedLibrary(void* handle) : m_handle(handle) {}
    ~LoadedLibrary() { dlclose(m_handle); }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    void* symbol(const char* name) const { return dlsym(m_handle, name); }

private:
    void* m_handle;
};

QString lengthPrefixed(const uint8_t* text)
{
    // The first byte is the length and the UTF-8 bytes follow. For example, {3,'a','b','c'} gives
    // "abc".
    return QString::fromUtf8(reinterpret_cast<const char*>(text + 1), text[0]);
}

QString applicationTitle()
{
    const QString title = QGuiApplication::applicationDisplayName();
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

// What a repair did, said to the user once the check has ended.
QStringList g_repairs;
// Set once the user agrees to a fix. Only after that are REDO actions recorded as repairs.
bool g_repairing = false;

// Returns 0 once the user has cancelled (tag -1) or the window is gone, and nonzero otherwise.
uint8_t statusCallback(const TblScnStatus* status)
{
    int32_t total = 0;
    int32_t number = 0;
    // The counts are copied out, so the fields of the status record need no alignment.
    std::memcpy(&total, &status->total, sizeof total);
    std::memcpy(&number, &status->number, sizeof number);
    const QString table = lengthPrefixed(status->table);

    switch (status->code) {
    // Clears the repair state and replaces any window left over from an earlier run.
    case TBLSCN_START: {
        g_repairs.clear();
        g_repairing = false;
        delete activeDataCheckWindow;
        activeDataCheckWindow = new DataCheckWindow;
        activeDataCheckWindow->setWindowTitle(applicationTitle());
        const QIcon icon = QApplication::windowIcon();
        if (!icon.isNull())
            activeDataCheckWindow->iconLabel->setPixmap(icon.pixmap(32, 32));
        activeDataCheckWindow->operationLabel->setText(QStringLiteral("Start"));
        QRect bar = activeDataCheckWindow->progressShape->geometry();
        bar.setWidth(0);
        activeDataCheckWindow->progressShape->setGeometry(bar);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = activeDataCheckWindow->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            activeDataCheckWindow->move(frame.topLeft());
        }
        activeDataCheckWindow->show();
        return activeDataCheckWindow->tag() != -1;
    }
    // Without a window, FINISH reports 1. With one, it tells the user about a cancel, removes the
    // window and reports 0 if the run was cancelled.
    case TBLSCN_FINISH: {
        if (!activeDataCheckWindow)
            return 1;
        activeDataCheckWindow->operationLabel->setText(QStringLiteral("Finish"));
        const bool cancelled = activeDataCheckWindow->tag() == -1;
        if (cancelled)
            Messages::plain(QStringLiteral("Operation terminated by user"));
        activeDataCheckWindow->close();
        delete activeDataCheckWindow;
        activeDataCheckWindow = nullptr;
        return !cancelled;
    }
    default:
        break;
    }
    if (!activeDataCheckWindow)
        return 1;
    activeDataCheckWindow->tablesLabel->setText(QStringLiteral("%1/%2").arg(number).arg(total));
    activeDataCheckWindow->currentLabel->setText(table);
    QRect bar = activeDataCheckWindow->progressShape->geometry();
    // The bar spans the frame less 20 pixels, scaled by number over total. For example, a
    // 220-pixel frame at 3 of 10 gives 200*3/10 = 60. The product is widened to qint64, and a
    // total of 0 gives width 0.
    const int width = total > 0 ? int(qint64(activeDataCheckWindow->mainFrame->width() - 20) * number / total) : 0;
    bar.setWidth(std::max(0, width));
    activeDataCheckWindow->progressShape->setGeometry(bar);
    switch (status->code) {
    case TBLSCN_VERIFY: activeDataCheckWindow->operationLabel->setText(QStringLiteral("Verify")); break;
    case TBLSCN_CREATE: activeDataCheckWindow->operationLabel->setText(QStringLiteral("Create")); break;
    case TBLSCN_MODIFY: activeDataCheckWindow->operationLabel->setText(QStringLiteral("Modify")); break;
    case TBLSCN_REDO:
        activeDataCheckWindow->operationLabel->setText(QStringLiteral("Redo"));
        if (g_repairing)
            g_repairs << lengthPrefixed(status->action);
        break;
    // A No answer tags the window -1, so the return below is 0.
    case TBLSCN_FIX: {
        activeDataCheckWindow->operationLabel->setText(QStringLiteral("Fix"));
        ShownMessage question;
        question.type = MsgType::Warning;
        question.caption = QStringLiteral("Warning");
        question.text = QStringLiteral("Table %1 seems to be corrupted. %2 is now going to try to fix it. CAUTION: "
                                       "it's strongly advisable to back the table up before procceeding.")
                            .arg(baseTableName(table), applicationTitle()) +
                        QStringLiteral("\n\nDo you wish to procceed?");
        question.buttons = {MsgButton::Yes, MsgButton::No};
        question.defaultButton = MsgButton::No;
        // The progress window stays on top; the question must not be hidden behind it.
        const bool wasVisible = activeDataCheckWindow->isVisible();
        // Changing a window flag hides a visible widget, which is why the window is shown again
        // here and after the question.
        activeDataCheckWindow->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        if (wasVisible)
            activeDataCheckWindow->show();
        const MsgButton answer = Messages::ask(question);
        if (answer == MsgButton::Yes)
            g_repairing = true;
        if (activeDataCheckWindow) {
            activeDataCheckWindow->setWindowFlag(Qt::WindowStaysOnTopHint, true);
            if (wasVisible)
                activeDataCheckWindow->show();
            if (answer != MsgButton::Yes)
                activeDataCheckWindow->setTag(-1);
        }
        break;
    }
    default:
        break;
    }
    // With no window left, 0 is returned.
    if (!activeDataCheckWindow)
        return 0;
    // Long actions (a backup's file name) keep both ends visible; the whole text is the tip.
    const QString action = lengthPrefixed(status->action);
    QLabel* label = activeDataCheckWindow->actionLabel;
    label->setText(label->fontMetrics().elidedText(action, Qt::ElideMiddle, label->width()));
    label->setToolTip(action);
    return activeDataCheckWindow->tag() != -1;
}

} // namespace

TblScnValue& TblScnValues::add(uint8_t tag)
{
    TblScnValue v;
    // Zero-fills the whole value, so union bytes the tag does not use are zero. The returned
    // reference is meant to be filled at once, before the next add.
    std::memset(&v, 0, sizeof v);
    v.tag = tag;
    m_items.push_back(v);
    return m_items.back();
}

TblScnValues& TblScnValues::integer(int32_t v)
{
    add(TBLSCN_INTEGER).value.integer = v;
    return *this;
}

TblScnValues& TblScnValues::boolean(bool v)
{
    add(TBLSCN_BOOLEAN).value.boolean = v ? 1 : 0;
    return *this;
}

TblScnValues& TblScnValues::shortText(const QString& text)
{
    // Capped at 255 bytes so the count fits the prefix byte. For example, 300 bytes become 255,
    // prefixed by 255.
    QByteArray bytes = text.toUtf8().left(255);
    bytes.prepend(char(uint8_t(bytes.size())));
    m_texts.push_back(bytes);
    add(TBLSCN_SHORT_TEXT).value.address = m_texts.back().constData();
    return *this;
}

TblScnValues& TblScnValues::longText(const QByteArray& text)
{
    // Layout: a 4-byte length in the machine's byte order, the text, then a zero byte. The address
    // points past the length, so "ab" gives 02 00 00 00 'a' 'b' 00 on a little-endian machine,
    // with the address at 'a'.
    QByteArray bytes(4, '\0');
    const int32_t n = int32_t(text.size());
    std::memcpy(bytes.data(), &n, sizeof n);
    bytes += text;
    bytes += '\0';
    m_texts.push_back(bytes);
    add(TBLSCN_LONG_TEXT).value.address = m_texts.back().constData() + 4;
    return *this;
}

TblScnValues& TblScnValues::routine(const void* address)
{
    add(TBLSCN_ROUTINE).value.address = address;
    return *this;
}

QString tableScanLibraryName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("tblscn.dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("libtblscn.dylib");
#else
    return QStringLiteral("libtblscn.so");
#endif
}

uint8_t statusEntry(const TblScnStatus* status)
{
    // Nothing may unwind through the library: a failure stops the run and is passed on.
    try {
        // statusCallback's UI work can throw, and nothing may unwind through the library, so a
        // failure stops the run and is passed on.
        return statusCallback(status);
    } catch (...) {
        if (!g_failure)
            g_failure = std::current_exception();
        return 0;
    }
}

void runTableCheck(std::span<const TblScnValue> parameters)
{
    // The first value must be a boolean, as checkTablesIn sends it.
    if (parameters.empty() || parameters[0].tag != TBLSCN_BOOLEAN)
        throw CheckTablesError(QStringLiteral("CheckTables invalid parameter"));

    // A length-prefixed text. A first byte of 0 means no error.
    uint8_t error[256];
    error[0] = 0;

    const QString bare = tableScanLibraryName();
    // This system has no registry; without the engine's folder the program's own library
    // folder (beside the program in the build) is tried first.
    const std::optional<QString> folder = Registry::readString(
        RegistryRoot::LocalMachine, QStringLiteral("Software\\Borland\\Database Engine"), QStringLiteral("DLLPath"), 260);
    // The engine's folder from the registry when it is given, and the program's library folder
    // otherwise.
    QString path = QDir(folder ? *folder : installation::libraryFolder()).filePath(bare);
    void* handle = nullptr;
    // Tries the full path first and then the bare name. A library already loaded in this process
    // is refused as busy. When the bare name also fails to load, the loop throws.
    for (;;) {
        const QByteArray name = QFile::encodeName(path);
        if (void* already = dlopen(name.constData(), RTLD_NOW | RTLD_NOLOAD)) {
            dlclose(already);
            throw CheckTablesError(QStringLiteral("TBLSCN.DLL is busy"));
        }
        handle = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
        if (handle)
            break;
        if (path == bare)
            throw CheckTablesError(QStringLiteral("Could not find TBLSCN.DLL"));
        path = bare;
    }

    std::exception_ptr failure;
    {
        LoadedLibrary library(handle);
        auto def = reinterpret_cast<TblScnDefEntry>(library.symbol("DEF"));
        auto get = reinterpret_cast<TblScnGetEntry>(library.symbol("GET"));
        if (!def || !get) {
            // Capped at 255 bytes to fit the length byte of error.
            const QByteArray text = (path + QStringLiteral(" Invalid version")).toUtf8().left(255);
            error[0] = uint8_t(text.size());
            std::memcpy(error + 1, text.constData(), size_t(text.size()));
        } else {
            g_def = def;
            g_failure = nullptr;
            try {
                // The caller's parameters are passed first, with size minus one as the count.
                def(parameters.data(), int32_t(parameters.size()) - 1);
                const QList<TableDef>& defs = allTableDefinitions();
                if (defs.size() > int(kDefinitionRoutines.size()))
                    throw LogicError(QStringLiteral("more tables than definition routines"));
                // Routine i is registered under the file name of definition i, so defineTable<i>
                // sends that same table.
                for (int i = 0; i < int(kDefinitionRoutines.size()) && i < defs.size(); ++i) {
                    TblScnValues reg;
                    reg.routine(reinterpret_cast<const void*>(kDefinitionRoutines[size_t(i)]))
                        .shortText(defs[i].fileName);
                    def(reg.data(), reg.last());
                }
                // A list holding only a zero is sent after all the registrations.
                TblScnValues run;
                run.integer(0);
                def(run.data(), run.last());
            } catch (...) {
                failure = std::current_exception();
            }
            // A failure thrown by a DEF call takes precedence over one kept by a callback.
            if (!failure && g_failure)
                failure = g_failure;
            // Cleared before GET, so send() after the run has no effect.
            g_def = nullptr;
            g_failure = nullptr;
            get(error, 255);
        }
    }
    // The progress window never outlives the check.
    delete activeDataCheckWindow;
    activeDataCheckWindow = nullptr;

    // The library's error text is raised in preference to a failure.
    if (error[0] != 0)
        throw CheckTablesError(QString::fromUtf8(reinterpret_cast<const char*>(error + 1), error[0]));
    if (failure)
        std::rethrow_exception(failure);
}

namespace {
// On a server the check runs in the program, through the folder's connection, and its
// progress shows in the same window.
void checkOnServer(const QString& dataFolder)
{
    // A failure from an earlier run must not be blamed on this one.
    g_failure = nullptr;
    const QString error = checkTablesOnServer(dataFolder, &statusEntry);
    delete activeDataCheckWindow;
    activeDataCheckWindow = nullptr;
    g_repairs.clear();
    // A kept callback failure is raised in preference to the server's error text.
    if (std::exception_ptr failure = std::exchange(g_failure, nullptr))
        std::rethrow_exception(failure);
    if (!error.isEmpty())
        throw CheckTablesError(error);
}
} // namespace

void checkTablesIn(const QString& dataFolder)
{
    TblScnValues parameters;
    // The values are positional: the boolean runTableCheck requires, the folder, and the status
    // routine.
    parameters.boolean(false).longText(dataFolder).routine(reinterpret_cast<const void*>(&statusEntry));
    try {
        if (Database::onServer(dataFolder)) {
            checkOnServer(dataFolder);
            return;
        }
        replayAndOfferStateBefore(dataFolder);
        runTableCheck(parameters.span());
        // Repairs are reported only after a check that returned normally. After a throw, the list
        // stays until the next START clears it.
        if (!g_repairs.isEmpty())
            Messages::information(QStringLiteral("Rotawell repaired its data file:") + QLatin1Char('\n') +
                                  g_repairs.join(QLatin1Char('\n')));
        g_repairs.clear();
    } catch (const CheckTablesError&) {
        throw;
    } catch (const DbError& e) {
        throw CheckTablesError(e.text());
    } catch (const std::exception& e) {
        throw CheckTablesError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        throw CheckTablesError(QStringLiteral("The table check failed."));
    }
}

} // namespace rw
