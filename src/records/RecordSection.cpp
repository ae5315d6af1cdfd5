/*
 * Holds the shared parts of every record section. setLooks stores the page control and the
 * switched widgets, and each showLook call then sets which of them show. Exit handlers are kept
 * per box and run from eventFilter when the box loses focus. Edit-flag calls go to the EditingFlag
 * in the services, and with none set they do nothing. attempt and needRecord turn an empty table
 * or an engine failure into the section's own message and a false result, so the caller can stop.
 */
#include "records/RecordSection.h"

#include "database/DbError.h"
#include "database/Dataset.h"
#include "database/DataModule.h"
#include "dataui/DataControls.h"
#include "dataui/Pages.h"
#include "platform/MessageService.h"
#include "records/EditingFlag.h"
#include "records/NameFormat.h"
#include "records/NameSearchDialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QShortcut>
#include <QTabWidget>

namespace rw {

QString damagedFileMessage()
{
    return QStringLiteral("The data file is damaged. Restart Rotawell: it will check the data file and offer to "
                          "repair it.");
}

void RecordSection::bindHeaderLine(QLabel* l, DataSource* source, const QString& field)
{
    QFont f = l->font();
    f.setBold(true);
    // A font sized in pixels reports a point size of -1, so only a point-sized font is enlarged,
    // e.g. 10 pt becomes 14 pt; a pixel-sized one keeps its size and is only made bold.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * 1.4);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    l->setPalette(p);
    bindLabel(l, source, field);
}

RecordSection::RecordSection(const RecordServices& services, QWidget* parent)
    : Section(parent), m_services(services)
{
    // The shortcut fires only while the focus is inside this section, and the lambda calls the
    // virtual escapePressed, so each section's own override runs.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { escapePressed(); });
}

void RecordSection::setLooks(QTabWidget* pages, const QList<QWidget*>& switched)
{
    m_pages = pages;
    m_switched = switched;
}

void RecordSection::showLook(const Look& look)
{
    showPages(m_pages, look.page, look.pages);
    // A switched widget shows only when the look lists it, so every widget a look should show must
    // be in both setLooks' list and the look's own list.
    for (QWidget* w : std::as_const(m_switched))
        w->setVisible(look.widgets.contains(w));
}

void RecordSection::markEntry(QWidget* box, bool accepted)
{
    QPalette p = box->palette();
    // The Base role is the background behind an entry's text, which is where the yellow or white
    // shows.
    p.setColor(QPalette::Base, accepted ? QColor(Qt::white) : QColor(Qt::yellow));
    box->setPalette(p);
}

int RecordSection::checkEntries(const QList<std::pair<QWidget*, bool>>& checks)
{
    int rejected = 0;
    // Accepted entries are set back to white in the same pass, so the marks of an earlier check
    // clear themselves; three checks with one false give 1.
    for (const auto& [box, accepted] : checks) {
        markEntry(box, accepted);
        if (!accepted)
            ++rejected;
    }
    return rejected;
}

void RecordSection::clearMarks(const QList<QWidget*>& boxes)
{
    for (QWidget* box : boxes)
        markEntry(box, true);
}

void RecordSection::onExit(QLineEdit* box, std::function<void()> exit)
{
    m_exits.insert(box, std::move(exit));
    box->installEventFilter(this);
}

void RecordSection::formatEntry(QLineEdit* box, Case letterCase, FieldLink* link)
{
    const QString typed = box->text();
    const QString formatted = letterCase == Case::Upper ? upperCase(typed) : titleCase(typed);
    // An unchanged text is neither set again nor written to the field.
    if (formatted == typed)
        return;
    box->setText(formatted);
    // Only a record being entered or changed takes the text; leaving a box never
    // starts editing by itself.
    const Dataset* ds = link && link->dataSource() ? link->dataSource()->dataset() : nullptr;
    // With no link, or a link with no source or dataset, only the box's text changes.
    if (ds && (ds->state() == Dataset::State::Edit || ds->state() == Dataset::State::Insert))
        link->write(formatted);
}

void RecordSection::runSearch(bool employees, const QList<QWidget*>& groups)
{
    NameSearchDialog* dialog = services().search;
    if (!dialog)
        return;
    for (QWidget* g : groups)
        g->hide();
    // The guard shows the groups again even when exec ends by an exception, as the dialog rethrows
    // engine failures after closing.
    auto restore = qScopeGuard([&] {
        for (QWidget* g : groups)
            g->show();
    });
    // The tick is set on every search so the asked table is searched, while the typed names stay
    // from the last search.
    dialog->searchPersonnelCheck()->setChecked(employees);
    dialog->exec();
}

void RecordSection::setEditFlag(bool on)
{
    // With no shared flag, set is ignored and editFlag() gives false.
    if (m_services.editing)
        m_services.editing->set(on);
}

bool RecordSection::editFlag() const { return m_services.editing && m_services.editing->isSet(); }

bool RecordSection::needRecord(const Dataset* table, const QString& message)
{
    if (!table->isEmpty())
        return true;
    Messages::error(message);
    return false;
}

bool RecordSection::attempt(const std::function<void()>& step, const QString& message)
{
    // Only DbError is caught; any other exception passes on to the caller. A damaged file adds a
    // second message after the section's own.
    try {
        step();
        return true;
    } catch (const DbError& e) {
        Messages::error(message);
        if (e.damaged())
            Messages::error(damagedFileMessage());
        return false;
    }
}

void RecordSection::enableRecordButtons(bool on)
{
    for (QWidget* b : std::as_const(m_recordButtons))
        b->setEnabled(on);
}

bool RecordSection::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another window or opening a menu does not leave the box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // A box with no handler gives an empty function, which tests false, so only registered
            // boxes run one.
            if (auto exit = m_exits.value(watched))
                exit();
        }
    }
    // The event always goes on to the base filter, so the box still loses focus as usual.
    return Section::eventFilter(watched, event);
}

} // namespace rw
