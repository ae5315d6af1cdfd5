#pragma once
// When the whole data file is checked page by page. The check reads every page, which
// takes minutes on a large agency's file, so it runs only when there is a reason: the
// last program stopped without closing the file, the engine reported an error, damage
// was noted, or a week has passed since the last whole check. The reasons and the time
// of the last check are kept in a small owner-only file in the data folder
// (rotawell.checks), as is the name of what was kept before the last replay of an
// unfinished change (see KeptPages.h), until a whole check finds the file sound.
#include <QDateTime>
#include <QString>

namespace rw {

class WholeFileCheck
{
public:
    static constexpr int kDaysBetweenChecks = 7;

    static QString statePath(const QString& dataFolder);
    // Whether the whole check should run now.
    static bool due(const QString& dataFolder, const QDateTime& now = QDateTime::currentDateTime());
    // Asks for the whole check at the next chance. Never throws; false when the note
    // could not be written (the check then runs anyway, as the last one is not known).
    static bool noteDue(const QString& dataFolder, const QString& reason);
    // A whole check has ended. When it found the file whole, what was kept before the
    // last replay is no longer needed and goes.
    static void noteDone(const QString& dataFolder, bool whole, const QDateTime& at = QDateTime::currentDateTime());
    // The name (in the data folder) of what was kept before the last replay; empty: none.
    static QString keptBeforeReplay(const QString& dataFolder);
    static void noteKeptBeforeReplay(const QString& dataFolder, const QString& name);
    static void forgetKeptBeforeReplay(const QString& dataFolder);
    static QDateTime lastDone(const QString& dataFolder);
    static QString dueReason(const QString& dataFolder);
};

} // namespace rw
