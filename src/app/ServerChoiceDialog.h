#pragma once
// File -> "Agency Data on a Server…": where this working folder's agency data lives, the
// data file in it or a PostgreSQL database by libpq service name. Try connects and says
// what is there; a database without Rotawell's data can receive the folder's data file
// in one step. The choice is remembered for the folder and takes effect at the next
// start: the program ends after a change, as after the Paradox import, so that nothing
// read from the old data stays on screen.
#include "database/Database.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace rw {

class ServerChoiceDialog : public QDialog
{
    Q_OBJECT
public:
    struct Context
    {
        QString workingFolder;
        // Changes held outside the tables (the schedules' appointments), written before
        // the data file is copied or left. Throws DbError.
        std::function<void()> saveHeldChanges;
    };
    explicit ServerChoiceDialog(const Context& context, QWidget* parent = nullptr);

    // After OK: whether the choice changed, so that the program must start again.
    bool changed() const { return m_changed; }

    QRadioButton* dataFileChoice() const { return m_dataFileChoice; }
    QRadioButton* serverChoice() const { return m_serverChoice; }
    QLineEdit* serviceEdit() const { return m_serviceEdit; }
    QLineEdit* databaseEdit() const { return m_databaseEdit; }
    QPushButton* tryButton() const { return m_tryButton; }
    QLabel* stateLabel() const { return m_stateLabel; }
    QCheckBox* copyCheck() const { return m_copyCheck; }
    QPushButton* okButton() const { return m_okButton; }

    void onTryClicked();
    void onOkClicked();

private:
    // What Try found of the server named.
    struct Found
    {
        ServerChoice server;
        bool reached = false;
        QString obstacle; // why Rotawell cannot work there (unreachable, version, rights)
        QString newerWarning;
        QString version;
        bool holdsData = false;
        qint64 fileRows = 0;
    };
    Found tryServer(const ServerChoice& server) const;
    void showFound(const Found& found);
    void onChoiceToggled();
    void onNamesEdited();
    ServerChoice typed() const;
    QString dataFolder() const;
    bool chooseServer();
    bool chooseDataFile();

    Context m_context;
    ServerChoice m_current;
    Found m_found;
    bool m_tried = false;
    bool m_changed = false;
    QLabel* m_currentLabel;
    QRadioButton* m_dataFileChoice;
    QRadioButton* m_serverChoice;
    QLineEdit* m_serviceEdit;
    QLineEdit* m_databaseEdit;
    QPushButton* m_tryButton;
    QLabel* m_stateLabel;
    QCheckBox* m_copyCheck;
    QPushButton* m_okButton;
};

} // namespace rw
