/*
 * Leads the user through a Paradox import: a folder is chosen, the tables found there are listed,
 * the user confirms, and again when the data file already holds data, then importTables runs under
 * the progress window and the outcome is reported. foundText and reportText turn what was found
 * and what was written into one line per table for the messages' details. run answers true only
 * when the tables were written.
 */
#include "datafile/ParadoxImportSteps.h"

#include "database/DbError.h"
#include "datafile/ImportProgressDialog.h"
#include "datafile/core/ParadoxImport.h"
#include "platform/FileDialogService.h"
#include "platform/MessageService.h"

#include <QDir>
#include <QObject>
#include <QStringList>

namespace rw::paradox {

namespace {

// These helpers are no QObject, so their texts are translated in QObject's context.
QString tr(const char* text) { return QObject::tr(text); }

// Ready gives an empty text; only the other states are passed in here.
QString skippedText(FoundTable::State state, const QString& reason)
{
    switch (state) {
    case FoundTable::State::Missing: return tr("not found");
    case FoundTable::State::OtherLayout: return tr("of another layout, skipped (%1)").arg(reason);
    case FoundTable::State::Unreadable: return tr("cannot be read, skipped (%1)").arg(reason);
    case FoundTable::State::Ready: break;
    }
    return {};
}

// "3 with a key that would repeat, 1 with a required field empty": the counts that are
// not nought.
QString counted(const QList<std::pair<qint64, QString>>& parts)
{
    // When every count is nought the result is empty.
    QStringList out;
    for (const auto& [n, why] : parts)
        if (n > 0)
            out << why.arg(n);
    return out.join(QStringLiteral(", "));
}

void couldNotImport(const QString& why)
{
    Messages::error(tr("The Paradox tables could not be imported; nothing was changed."), why);
}

// Only Yes counts as consent; No or closing the box give false.
bool ask(MsgType type, const QString& text, const QString& detail)
{
    ShownMessage m;
    m.type = type;
    m.text = text;
    m.detail = detail;
    m.buttons = {MsgButton::Yes, MsgButton::No};
    // Writing replaces what the data file holds: Enter alone never does it.
    m.defaultButton = MsgButton::No;
    return Messages::ask(m) == MsgButton::Yes;
}

} // namespace

ParadoxImportSteps::ParadoxImportSteps(QWidget* parent, const QString& dataFolder, const QString& startFolder)
    : m_parent(parent), m_dataFolder(dataFolder), m_startFolder(startFolder)
{
}

// Example: a ready table with 120 rows and no memo note gives "name: 120 rows".
QString ParadoxImportSteps::foundText(const FoundTable& t)
{
    QString line = t.definition->fileName + QStringLiteral(": ");
    if (t.state != FoundTable::State::Ready)
        return line + skippedText(t.state, t.reason);
    line += tr("%1 rows").arg(t.rows);
    if (!t.memoNote.isEmpty())
        line += QStringLiteral("; ") + tr("%1, so its memos and pictures kept there come across empty").arg(t.memoNote);
    return line;
}

// Refusals and emptied fields are named only when their totals are above nought; the backup's path
// follows after an empty line.
QString ParadoxImportSteps::reportText(const ImportReport& report)
{
    QStringList lines;
    for (const TableReport& t : report.tables) {
        QString line = t.fileName + QStringLiteral(": ");
        if (t.state != FoundTable::State::Ready) {
            lines << line + skippedText(t.state, t.reason);
            continue;
        }
        line += tr("%1 read, %2 written").arg(t.read).arg(t.written);
        if (t.refused() > 0)
            line += QStringLiteral("; ") + tr("refused: %1").arg(counted({{t.repeatedKey, tr("%1 with a key that would repeat")},
                                                                           {t.emptyRequired, tr("%1 with a key or required field empty")},
                                                                           {t.unreadable, tr("%1 that could not be read")}}));
        if (t.emptied() > 0)
            line += QStringLiteral("; ") +
                    tr("fields left empty: %1").arg(counted({{t.memoMissing, tr("%1 kept in the missing .MB file")},
                                                             {t.memoDamaged, tr("%1 kept in the damaged .MB file")},
                                                             {t.notBitmap, tr("%1 pictures that are no bitmap")},
                                                             {t.outOfRange, tr("%1 dates or times out of range")}}));
        lines << line;
    }
    if (!report.backupPath.isEmpty())
        lines << QString() << tr("The data file as it was before the import is kept in %1").arg(QDir::toNativeSeparators(report.backupPath));
    return lines.join(QLatin1Char('\n'));
}

bool ParadoxImportSteps::run()
{
    const QString folder = FileDialogs::getExistingDirectory(m_parent, {tr("Import Paradox Data"), m_startFolder, QString(), QString()});
    if (folder.isEmpty())
        return false;

    // Every table of the layout is listed, found or not, so both messages show the whole picture.
    const QList<FoundTable> tables = findTables(folder);
    QStringList found;
    for (const FoundTable& t : tables)
        found << foundText(t);
    // With no table ready nothing can be imported: the list is shown as details and nothing
    // changes.
    if (!anyReady(tables)) {
        ShownMessage m;
        m.type = MsgType::Warning;
        m.text = tr("No Paradox table of Rotawell's layout was found in %1.").arg(QDir::toNativeSeparators(folder));
        m.detail = found.join(QLatin1Char('\n'));
        m.buttons = {MsgButton::Ok};
        m.defaultButton = MsgButton::Ok;
        Messages::ask(m);
        return false;
    }
    if (!ask(MsgType::Confirmation,
             tr("Import these tables from %1 into Rotawell? A backup copy of the data file is made first.")
                 .arg(QDir::toNativeSeparators(folder)),
             found.join(QLatin1Char('\n'))))
        return false;

    try {
        // The second question is asked only when data is there; a DbError while looking ends the
        // run before anything is written.
        if (holdsData(m_dataFolder) &&
            !ask(MsgType::Warning,
                 tr("Rotawell already holds data. Replace all of it with the imported tables?"),
                 tr("Every carer, client, visit, invoice and setting it holds now is removed, also in the "
                    "tables that are not imported.")))
            return false;
    } catch (const DbError& e) {
        couldNotImport(e.text());
        return false;
    }

    ImportReport report;
    {
        // The progress window lives only in this block, so it is gone before any message box; the
        // callback's false asks importTables to stop.
        ImportProgressDialog progress(m_parent);
        progress.show();
        report = importTables(m_dataFolder, tables, [&progress](const ImportProgress& p) { return progress.step(p); });
    }
    // Cancelling is checked before the write's result, so a cancelled run is never reported as a
    // failure.
    if (report.cancelled) {
        Messages::information(tr("The import was cancelled; nothing was changed."));
        return false;
    }
    // The import ran but wrote nothing; its own failure text goes in the details.
    if (!report.written) {
        couldNotImport(report.failure);
        return false;
    }
    ShownMessage done;
    done.type = MsgType::Information;
    // Every open table, list and loaded schedule of this run was read from the data
    // as it was; a fresh start reads the imported data everywhere.
    done.text = tr("The Paradox tables were imported. Rotawell closes now: start it again to work with the imported data.");
    done.detail = reportText(report);
    done.buttons = {MsgButton::Ok};
    done.defaultButton = MsgButton::Ok;
    Messages::ask(done);
    // Only here has the data file changed.
    return true;
}

} // namespace rw::paradox
