#pragma once
// The whole-data operations of the File menu, and the day's automatic backup:
//  - "Import Paradox Data…": the agency's Paradox tables brought in; the program then
//    ends, so that its next start reads the imported tables;
//  - "Back Up Data…": a backup written to a folder the user chooses, which is
//    remembered for the next time;
//  - "Restore Data…": a backup checked and put in place of the data file, with every
//    open table closed around the change and opened again on the restored data;
//  - the day's backup, written beside the user's work once the window is up.
// Import and restore replace the data under every section: the import is offered from
// the home page only; a restore asked for in a section first takes it back to the home
// page, as its HOME button does, asking when a change is being made.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QThread;
class QWidget;

namespace rw {

class DataFileMenu : public QObject
{
    Q_OBJECT
public:
    // What the operations need of the rest of the program.
    struct Context
    {
        QWidget* window = nullptr; // the parent of their dialogs
        QString workingFolder;     // the data folder and the automatic backups are below it
        // Changes held outside the tables (the schedules' appointments): written before a
        // restore replaces the file (throws DbError), and read again afterwards.
        std::function<void()> saveHeldChanges;
        std::function<void()> readHeldAgain;
        // Takes the section shown back to the home page (asking when a change is being
        // made); false when the user keeps the change.
        std::function<bool()> leaveSection;
    };

    // Puts its actions into the File menu before `before` (Exit).
    DataFileMenu(const Context& context, QMenu* file, QAction* before, QObject* parent = nullptr);
    ~DataFileMenu() override; // waits for the day's backup

    // Whether the home page shows (the import is for the home page only).
    void setHomeShown(bool home);

    // At start, before the tables are checked: a data file of no bytes holds no agency
    // (a disk that was full, a restore by hand that failed). The user is told, and
    // offered the newest whole backup of the automatic backups' folder in its place;
    // without one, or when they decline, Rotawell starts on the empty file as before.
    static void offerBackupForEmptyData(const QString& workingFolder);

    // The day's backup, beside the user's work; only a failure is told.
    void startDailyBackup();
    void waitForDailyBackup();

    // Handlers.
    void onImportParadoxDataClicked(); // ImportParadoxData1Click
    void onBackUpDataClicked(); // BackUpData1Click
    void onRestoreDataClicked(); // RestoreData1Click

signals:
    // The data file now holds the imported tables: the program ends without a question.
    void imported();

private:
    QString dataFolder() const;
    QString backupFolder() const;

    Context m_context;
    bool m_home = true;
    QAction* m_importAction;
    QAction* m_backUpAction;
    QAction* m_restoreAction;
    std::unique_ptr<QThread> m_dailyBackup;
};

} // namespace rw
