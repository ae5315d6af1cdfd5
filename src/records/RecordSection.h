#pragma once
// The kit every record section (employees, clients, ...) is built from, so that each
// behaves alike and none copies another:
//  - looks: which pages of the section's page control and which of its switched
//    widgets (button groups, the navigator, BACK buttons) each state shows; hidden pages
//    are disabled too, so no key reaches them;
//  - the save check's colouring: a rejected entry yellow, an accepted one white;
//  - formatting on leaving a box (title case or upper case), with one focus rule:
//    switching to another window or opening a popup does not leave the box;
//  - the name search, with the section's button groups hidden while it is open;
//  - the editing flag that tells SAVE whether a new or a changed record is written;
//  - the handling of a step that may fail: the engine's failure becomes the section's
//    own message, and a damaged data file is said so;
//  - the buttons that need a record, enabled only while the table has one;
//  - Escape, which leaves a read-only page and never drops typed changes.
#include "dataui/Section.h"
#include "records/RecordServices.h"

#include <QHash>
#include <functional>

class QLabel;
class QLineEdit;
class QTabWidget;

namespace rw {

class DataSource;
class Dataset;
class FieldLink;

class RecordSection : public Section
{
    Q_OBJECT
public:
    explicit RecordSection(const RecordServices& services, QWidget* parent = nullptr);
    const RecordServices& services() const { return m_services; }

protected:
    // A line of the header above the pages: a field of the current record, bold, red and
    // larger than the text around it.
    static void bindHeaderLine(QLabel* line, DataSource* source, const QString& field);

    struct Look
    {
        QWidget* page = nullptr;  // the page in front
        QList<QWidget*> pages;    // the other pages whose tabs show
        QList<QWidget*> widgets;  // the switched widgets this look shows
    };
    // The page control and every widget that some look shows and another hides.
    void setLooks(QTabWidget* pages, const QList<QWidget*>& switched);
    void showLook(const Look& look);

    // A rejected entry turns yellow, an accepted one white.
    static void markEntry(QWidget* box, bool accepted);
    // Marks every entry and counts the rejected ones.
    static int checkEntries(const QList<std::pair<QWidget*, bool>>& checks);
    static void clearMarks(const QList<QWidget*>& boxes);

    enum class Case { Title, Upper };
    // Leaving the box runs `exit` (the section's named handler, which formats it).
    void onExit(QLineEdit* box, std::function<void()> exit);
    // Formats the box's text; a record being entered or changed takes it at once.
    static void formatEntry(QLineEdit* box, Case letterCase, FieldLink* link);

    // The name search on the employees or the clients; the groups hide while it is open.
    void runSearch(bool employees, const QList<QWidget*>& groups);

    void setEditFlag(bool on);
    bool editFlag() const;

    // True when the table holds a record; else shows the message and gives false.
    static bool needRecord(const Dataset* table, const QString& message);
    // Runs a step that may fail in the engine; a failure shows `message` and gives false.
    bool attempt(const std::function<void()>& step, const QString& message);

    // The buttons that need a record: enabled or disabled together.
    void setRecordButtons(const QList<QWidget*>& buttons) { m_recordButtons = buttons; }
    void enableRecordButtons(bool on);

    // Escape was pressed on the section: leave a read-only page if one shows.
    virtual void escapePressed() {}

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RecordServices m_services;
    QTabWidget* m_pages = nullptr;
    QList<QWidget*> m_switched;
    QHash<QObject*, std::function<void()>> m_exits;
    QList<QWidget*> m_recordButtons;
};

// Shown (besides the section's own message) when the engine reports a damaged file.
QString damagedFileMessage();

} // namespace rw
