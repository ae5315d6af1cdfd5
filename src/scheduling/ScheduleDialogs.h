#pragma once
// The scheduling dialogs made once at start-up and kept for the whole run: the
// appointment editor, the visible-schedules dialog and the share dialog. The start-up
// sequence fills the two schedule check lists.
#include <QDialog>

class QListWidget;
class QPushButton;

// The appointment editor: makes a new appointment or changes an existing one.
class TApptEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TApptEdit(QWidget* parent = nullptr);
};

// A dialog holding a check list of schedule names with OK and Cancel.
class TScheduleCheckDialog : public QDialog
{
    Q_OBJECT
public:
    TScheduleCheckDialog(const QString& objectName, const QString& caption, QWidget* parent);

    QListWidget* ResourcesCheckList() const { return m_ResourcesCheckList; }
    QPushButton* OKButton() const { return m_OKButton; }
    QPushButton* CancelButton() const { return m_CancelButton; }

    // Appends an unticked entry.
    void addSchedule(const QString& name);
    QStringList schedules() const;
    QStringList ticked() const;
    void setTicked(int row, bool ticked);

private:
    QListWidget* m_ResourcesCheckList = nullptr;
    QPushButton* m_OKButton = nullptr;
    QPushButton* m_CancelButton = nullptr;
};

// Chooses the schedules the group view shows side by side.
class TVisibleResources : public TScheduleCheckDialog
{
    Q_OBJECT
public:
    explicit TVisibleResources(QWidget* parent = nullptr);
};

// Puts the selected appointment on any set of schedules.
class TShare : public TScheduleCheckDialog
{
    Q_OBJECT
public:
    explicit TShare(QWidget* parent = nullptr);
};

