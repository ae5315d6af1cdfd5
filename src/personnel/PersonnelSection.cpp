/*
 * The personnel page shows one employee record at a time from the shared personnel data source and
 * lets the user search, add, edit, delete and save it. The constructor takes the form's controls
 * into members, binds labels, boxes and pictures to the record's fields, and connects the buttons
 * and exit handlers. m_state, set only through setState, chooses the page shown and whether the
 * health, comments and photo controls can be changed. A save checks the National Insurance box,
 * asks for confirmation, checks entries, and compares the employee's schedule name with every
 * other employee's. Only then does writeRecord post the record, renaming its visits' links in the
 * same transaction when the schedule name changed.
 */
#include "personnel/PersonnelSection.h"

#include "database/Database.h"
#include "database/Query.h"
#include "database/DataModule.h"
#include "database/Shared.h"
#include "dataui/DataControls.h"
#include "dataui/PictureDialog.h"
#include "dataui/SaveCheck.h"
#include "personnel/NationalInsuranceEdit.h"
#include "platform/MessageService.h"
#include "records/DateBox.h"
#include "records/RecordTexts.h"
#include "records/RichText.h"
#include "scheduling/core/StoreQueries.h"
#include "scheduling/core/VisitNotices.h"
#include "ui_PersonnelSection.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTextEdit>

namespace rw {

namespace {
// Used for the date labels and for the text round trip in writeDate.
const QString kDateFormat = QStringLiteral("dd/MM/yyyy");
// The birth date an inserted record starts with; its join date starts as today.
const QDate kDefaultBirthDate(1980, 1, 1);

QString field(const char* name) { return QString::fromLatin1(name); }

// Empty text for a missing or invalid date, else for example 1 January 1980 shows as "01/01/1980".
QString dateText(const rw::Field& f)
{
    const QDate d = f.asDate();
    return d.isValid() ? d.toString(kDateFormat) : QString();
}

} // namespace

// takeControls must run before bindFields and connectHandlers, since both use the member pointers
// it fills.
PersonnelSection::PersonnelSection(const rw::RecordServices& services, const EmployeeLinks& links, QWidget* parent)
    : rw::RecordSection(services, parent), m_employeeLinks(links)
{
    // Owned by the section and opened only while checkScheduleName runs.
    m_employeeNames = new rw::Query(this);
    m_employeeNames->setObjectName(QStringLiteral("EmployeeNamesQuery"));
    m_employeeNames->setSql(QStringLiteral("Select PersonalUnique, Firstname, Surname From personaldetails"));
    // The page shows one employee at a time: stepping onto one shows what other desks saved.
    table()->setRereadOnStep(true);

    Ui::PersonnelSection ui;
    ui.setupUi(this);
    takeControls(ui);
    bindFields(ui);
    connectHandlers();

    // Every entry box starts white; the save check colours the ones it examines.
    QList<QWidget*> entries{m_birthDateEdit, m_joinDateEdit};
    // Only the amend page's direct line edits, plus the two date boxes, are cleared; line edits
    // nested deeper are left as they are.
    for (QLineEdit* box : m_amendPage->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        entries << box;
    clearMarks(entries);

    setLooks(m_pages, {m_navigator, m_searchPanel, m_buttonsPanel, m_savePanel, m_closeHealthButton,
                       m_closeCommentsButton});
    setRecordButtons(
        {m_deleteButton, m_editButton, m_searchButton, m_viewHealthButton, m_viewCommentsButton});
    setState(State::View);
}

void PersonnelSection::takeControls(const Ui::PersonnelSection& ui)
{
    m_navigator = ui.DBNavigator1;
    m_searchPanel = ui.pnlSearch;
    m_buttonsPanel = ui.pnlButtons;
    m_savePanel = ui.pnlSave;
    m_searchButton = ui.btnPersonalSearch;
    m_addButton = ui.btnPersonalAdd;
    m_deleteButton = ui.btnPersonalDelete;
    m_editButton = ui.btnPersonalEdit;
    m_homeButton = ui.btnPersonalBack;
    m_saveNewButton = ui.btnSaveNew;
    m_cancelButton = ui.btnPersonalCancel;
    m_pages = ui.pcPersonal;
    m_detailsPage = ui.tsPersonalDetails;
    m_amendPage = ui.tsAmendPersonal;
    m_healthPage = ui.tsHealth;
    m_commentsPage = ui.tsComments;
    m_viewHealthButton = ui.viewhealth;
    m_viewCommentsButton = ui.viewcomment;
    m_closeHealthButton = ui.btnCloseHealth;
    m_closeCommentsButton = ui.btnCloseComments;
    m_photoEdit = ui.DBImage2;
    m_firstNameEdit = ui.DBEdit1;
    m_surnameEdit = ui.DBEdit2;
    m_addressFirstLineEdit = ui.DBEdit3;
    m_addressSecondLineEdit = ui.DBEdit4;
    m_townEdit = ui.DBEdit5;
    m_countyEdit = ui.DBEdit6;
    m_postcodeEdit = ui.DBEdit7;
    m_nextOfKinEdit = ui.DBEdit9;
    m_nationalInsuranceEdit = ui.NImask;
    m_birthDateEdit = ui.dobedit;
    m_joinDateEdit = ui.joinedit;
    m_healthEdit = ui.DBRichEdit1;
    m_commentsEdit = ui.DBRichEdit2;
}

void PersonnelSection::bindFields(const Ui::PersonnelSection& ui)
{
    // Every binding below uses this one source, so the details page's labels and the amend page's
    // boxes show the same current record.
    rw::DataSource* ds = services().data->personnelSource();
    bindHeaderLine(ui.DBTextFirstname, ds, field("Firstname"));
    bindHeaderLine(ui.DBTextSurname, ds, field("Surname"));
    m_navigator->setDataSource(ds);
    const std::pair<QLabel*, const char*> texts[] = {
        {ui.DBTextAddress1, "Address1"},   {ui.DBTextAddress2, "Address2"},
        {ui.DBTextAddress3, "Address3"},   {ui.DBTextCounty, "County"},
        {ui.DBTextPostcode, "Postcode"},   {ui.DBTextNextofkin, "Nextofkin"},
        {ui.DBTextEmail, "Email"},         {ui.DBTextNatInsuranceNo, "NatInsuranceNo"},
        {ui.DBTextTelephone, "Telephone"}, {ui.DBTextMobile, "Mobile"}};
    for (const auto& [shown, name] : texts)
        rw::bindLabel(shown, ds, field(name));
    rw::bindLabel(ui.DBTextDOB, ds, field("DOB"), dateText);
    rw::bindLabel(ui.DBTextJoindate, ds, field("Joindate"), dateText);
    rw::bindPicture(ui.DBImage1, ds, field("Image"));
    // The view picture and the editable picture both show the "Image" field.
    rw::bindPicture(m_photoEdit, ds, field("Image"));

    // Email, Telephone and Mobile have no members, but all eleven boxes are kept in m_links with
    // their bindings for exitBox.
    const std::pair<QLineEdit*, const char*> boxes[] = {
        {m_firstNameEdit, "Firstname"},        {m_surnameEdit, "Surname"},
        {m_addressFirstLineEdit, "Address1"},  {m_addressSecondLineEdit, "Address2"},
        {m_townEdit, "Address3"},              {m_countyEdit, "County"},
        {m_postcodeEdit, "Postcode"},          {ui.DBEdit8, "Email"},
        {m_nextOfKinEdit, "Nextofkin"},        {ui.DBEdit10, "Telephone"},
        {ui.DBEdit11, "Mobile"}};
    for (const auto& [box, name] : boxes)
        m_links.insert(box, rw::bindLineEdit(box, ds, field(name)));
    rw::bindRichTextEdit(m_healthEdit, ds, field("Health"));
    rw::bindRichTextEdit(m_commentsEdit, ds, field("Comments"));
}

void PersonnelSection::connectHandlers()
{
    connect(m_homeButton, &QPushButton::clicked, this, &PersonnelSection::onHomeClicked);
    connect(m_searchButton, &QPushButton::clicked, this, &PersonnelSection::onSearchClicked);
    connect(m_addButton, &QPushButton::clicked, this, &PersonnelSection::onAddClicked);
    connect(m_deleteButton, &QPushButton::clicked, this, &PersonnelSection::onDeleteClicked);
    connect(m_editButton, &QPushButton::clicked, this, &PersonnelSection::onEditClicked);
    connect(m_saveNewButton, &QPushButton::clicked, this, &PersonnelSection::onSaveNewClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &PersonnelSection::onCancelClicked);
    connect(m_viewHealthButton, &QPushButton::clicked, this, &PersonnelSection::onViewHealthClicked);
    connect(m_viewCommentsButton, &QPushButton::clicked, this, &PersonnelSection::onViewCommentsClicked);
    connect(m_closeHealthButton, &QPushButton::clicked, this, &PersonnelSection::onCloseHealthClicked);
    connect(m_closeCommentsButton, &QPushButton::clicked, this, &PersonnelSection::onCloseCommentsClicked);
    // Outside inserting and editing the refusal changes no page.
    connect(m_nationalInsuranceEdit, &NationalInsuranceEdit::refused, this, [this] {
        if (m_state == State::Inserting || m_state == State::Editing)
            m_pages->setCurrentWidget(m_amendPage);
    });
    // The photo opens the picture dialog on a double click, Enter or Space.
    m_photoEdit->installEventFilter(this);

    // Names and address lines are title-cased on leaving and the postcode upper-cased; Email,
    // Telephone and Mobile get no exit handler.
    onExit(m_firstNameEdit, [this] { onFirstNameEdited(); });
    onExit(m_surnameEdit, [this] { onSurnameEdited(); });
    onExit(m_addressFirstLineEdit, [this] { onAddressFirstLineEdited(); });
    onExit(m_addressSecondLineEdit, [this] { onAddressSecondLineEdited(); });
    onExit(m_townEdit, [this] { onTownEdited(); });
    onExit(m_countyEdit, [this] { onCountyEdited(); });
    onExit(m_postcodeEdit, [this] { onPostcodeEdited(); });
    onExit(m_nextOfKinEdit, [this] { onNextOfKinEdited(); });
}

rw::Table* PersonnelSection::table() const { return services().data->personnelTable(); }

rw::SectionPlace PersonnelSection::place() const
{
    return {QStringLiteral("tsPersonnel"), tr("Personnel"), 1, QStringLiteral("btnPersonnel"), tr("Personnel"),
            tr("click to see employees"), rw::SectionPlace::Colour::Green, 0, 2};
}

// The health and comments editors are read-only, and the photo disabled, in every state but
// Inserting and Editing.
void PersonnelSection::setState(State s)
{
    m_state = s;
    const bool editing = s == State::Inserting || s == State::Editing;
    switch (s) {
    case State::View:
        showLook({m_detailsPage, {}, {m_navigator, m_searchPanel, m_buttonsPanel}});
        break;
    case State::HealthView: showLook({m_healthPage, {}, {m_closeHealthButton}}); break;
    case State::CommentsView: showLook({m_commentsPage, {}, {m_closeCommentsButton}}); break;
    case State::Inserting:
    case State::Editing: showLook({m_amendPage, {m_healthPage, m_commentsPage}, {m_savePanel}}); break;
    }
    m_healthEdit->setReadOnly(!editing);
    m_commentsEdit->setReadOnly(!editing);
    m_photoEdit->setEnabled(editing);
}

// Always returns true; a failed reread is swallowed and the page keeps what it last read.
bool PersonnelSection::enter()
{
    setState(State::View);
    // Other desks may have changed the record since the page last read it.
    try {
        if (table()->isActive())
            table()->rereadCurrent();
    } catch (const rw::DbError&) {
        // The page shows what it read last; the next step that reads says what failed.
    }
    // This only disables the record buttons; they are enabled again by a save or are left as they
    // were.
    if (!table()->isActive() || table()->isEmpty())
        enableRecordButtons(false);
    return true;
}

void PersonnelSection::onHomeClicked()
{
    emit homeRequested();
}

void PersonnelSection::onSearchClicked()
{
    if (!needRecord(table(), QStringLiteral("Unable to search = no records in database. [RWL:L00750]")))
        return;
    runSearch(true, {m_searchPanel, m_buttonsPanel, m_navigator});
}

void PersonnelSection::onAddClicked()
{
    // The edit flag chooses the save question and the failure messages, so it is cleared before
    // the insert and set before an edit.
    setEditFlag(false);
    if (!attempt([this] { table()->insert(); }, QStringLiteral("Unable to insert a new record. [RWL:L00816]")))
        return;
    setState(State::Inserting);
    m_firstNameEdit->setFocus(Qt::OtherFocusReason);
    // setStoredText also resets the box's entry text and typed flags, so Escape in a new record
    // returns to an empty number.
    m_nationalInsuranceEdit->setStoredText(QString());
    m_birthDateEdit->setDate(kDefaultBirthDate);
    m_joinDateEdit->setDate(QDate::currentDate());
}

void PersonnelSection::onEditClicked()
{
    if (!needRecord(table(), QStringLiteral("Unable to EDIT as there are no records. [RWL:L00872]")))
        return;
    setEditFlag(true);
    if (!attempt([this] { table()->edit(); }, QStringLiteral("Unable to EDIT the record. [RWL:L00904]")))
        return;
    setState(State::Editing);
    m_firstNameEdit->setFocus(Qt::OtherFocusReason);
    // Loading the stored number makes it the text Escape returns to.
    m_nationalInsuranceEdit->setStoredText(table()->field(field("NatInsuranceNo")).asString());
    // A record without a date shows none and keeps none, unless the user picks one.
    m_birthDateEdit->setDateOrNull(table()->field(field("DOB")).asDate());
    m_joinDateEdit->setDateOrNull(table()->field(field("Joindate")).asDate());
}

// A null picker stores a null date and counts as accepted. Otherwise the date is stored only if it
// is valid and reads back unchanged from its dd/MM/yyyy text; any other date stores null and
// returns false, so the box counts as one rejected entry.
bool PersonnelSection::writeDate(rw::DateBox* picker, const QString& fieldName)
{
    if (picker->isNull()) {
        table()->setValue(fieldName, QVariant());
        return true;
    }
    const QDate d = picker->date();
    const bool convertible = d.isValid() && QDate::fromString(d.toString(kDateFormat), kDateFormat) == d;
    table()->setValue(fieldName, convertible ? QVariant(d) : QVariant());
    return convertible;
}

void PersonnelSection::onSaveNewClicked()
{
    // A half-typed National Insurance number may not leave its box, so it is not saved.
    if (m_nationalInsuranceEdit->typedSinceEntry() && m_nationalInsuranceEdit->isPartFilled()) {
        if (!m_nationalInsuranceEdit->refusalShown())
            m_nationalInsuranceEdit->refuse();
        else
            m_nationalInsuranceEdit->takeFocusBack();
        return;
    }
    const QString question = rw::saveRecordQuestion(editFlag());
    if (!rw::Messages::confirm(question))
        return;

    // A box holding only spaces or control characters counts as empty.
    auto filled = [](QLineEdit* box) { return !rw::trimBlanksAndControls(box->text()).isEmpty(); };
    // First name, surname and postcode are required; rejected counts those that are empty.
    int rejected =
        checkEntries({{m_firstNameEdit, filled(m_firstNameEdit)}, {m_surnameEdit, filled(m_surnameEdit)}, {m_postcodeEdit, filled(m_postcodeEdit)}});
    try {
        // The dates and the NI number are copied into the record whatever the check says.
        if (!services().data->personnelSource()->ensureEditing())
            throw rw::DbError(QStringLiteral("The record is not being edited"));
        rejected += checkEntries({{m_birthDateEdit, writeDate(m_birthDateEdit, field("DOB"))}});
        rejected += checkEntries({{m_joinDateEdit, writeDate(m_joinDateEdit, field("Joindate"))}});
        table()->setValue(field("NatInsuranceNo"), m_nationalInsuranceEdit->storedText());
    } catch (const rw::DbError&) {
        // A database failure while copying counts as at least one rejected entry, so the user sees
        // the invalid entries message.
        rejected = qMax(rejected, 1);
    }

    // Any rejection stops here with the record still being inserted or edited.
    if (rejected > 0) {
        rw::Messages::error(rw::invalidEntriesMessage(rejected, QStringLiteral("L01396")));
        return;
    }

    // The employee's visits are filed under their schedule name: one that another
    // employee has already would put both employees' visits on one schedule.
    const QString schedName = rw::schedName(table()->field(field("Firstname")).asString(),
                                            table()->field(field("Surname")).asString());
    // check.stored is this record's schedule name as the table holds it (empty for a new record);
    // check.sharing lists other employees with the new name.
    ScheduleNameCheck check;
    try {
        check = checkScheduleName(schedName);
    } catch (const rw::DbError& e) {
        if (!rw::toldConnectionLost(table(), e))
            rw::Messages::error(e.text());
        return;
    }
    // The user is asked only when another employee already has the name; No keeps the record on
    // screen unsaved.
    if (!check.sharing.isEmpty() && !scheduleNameAccepted(schedName, check.sharing))
        return;
    // writeRecord returns false only when the save left the record still being edited.
    if (!writeRecord(check.stored, schedName))
        return; // refused for now: the typing stays on screen
    setState(State::View);
    clearMarks(checkedBoxes());
    // A successful save may be the first record, so the buttons are enabled again when the table
    // has rows.
    if (!table()->isEmpty())
        enableRecordButtons(true);
}

void PersonnelSection::onCancelClicked()
{
    clearMarks(checkedBoxes());
    // Discards the record's changes before the view look comes back.
    table()->cancel();
    setState(State::View);
}

QList<QWidget*> PersonnelSection::checkedBoxes() const
{
    return {m_firstNameEdit, m_surnameEdit, m_postcodeEdit, m_birthDateEdit, m_joinDateEdit};
}

void PersonnelSection::onDeleteClicked()
{
    if (!needRecord(table(), QStringLiteral("Unable to EDIT as there are no records. [RWL:L00831]")))
        return;
    // Only Yes deletes: closing the box any other way keeps the record.
    if (!rw::Messages::confirm(rw::deleteRecordQuestion(table()->field(field("Firstname")).asString(),
                                                        table()->field(field("Surname")).asString()),
                               rw::MsgButton::No))
        return;
    // After a delete that empties the table the record buttons are disabled, and employeesChanged
    // is emitted when a notices object was given.
    if (!attempt([this] { table()->remove(); }, QStringLiteral("Unable to delete specified record. [RWL:L00856]")))
        return;
    if (table()->isEmpty())
        enableRecordButtons(false);
    if (m_employeeLinks.notices)
        emit m_employeeLinks.notices->employeesChanged();
}


// Reads every employee's names. The row whose PersonalUnique matches this record gives the stored
// schedule name; when inserting, own is -1 and no row is expected to match. Every other row whose
// schedule name equals the new one adds its trimmed "first surname" to sharing, so duplicates give
// one entry each. The scope guard closes the query on every exit, including a thrown DbError.
PersonnelSection::ScheduleNameCheck PersonnelSection::checkScheduleName(const QString& schedName)
{
    const bool inserting = table()->state() == rw::Dataset::State::Insert;
    const qint64 own = inserting ? -1 : table()->field(field("PersonalUnique")).asLargeInt();
    ScheduleNameCheck check;
    // The query is pointed at the table's database on each call.
    m_employeeNames->setDatabaseName(table()->databaseName());
    m_employeeNames->open();
    auto closeNames = qScopeGuard([this] { m_employeeNames->close(); });
    for (m_employeeNames->first(); !m_employeeNames->eof(); m_employeeNames->next()) {
        const QString first = m_employeeNames->fieldAt(1).asString();
        const QString surname = m_employeeNames->fieldAt(2).asString();
        if (m_employeeNames->fieldAt(0).asLargeInt() == own)
            check.stored = rw::schedName(first, surname);
        else if (rw::schedName(first, surname) == schedName)
            check.sharing << first.trimmed() + QLatin1Char(' ') + surname.trimmed();
    }
    return check;
}

// Asks with a warning and No as the default; only Yes returns true.
bool PersonnelSection::scheduleNameAccepted(const QString& schedName, const QStringList& sharing)
{
    rw::ShownMessage question;
    question.type = rw::MsgType::Warning;
    QString text = QStringLiteral("The schedule name \"%1\" is already that of %2: their visits and this employee's "
                                  "would show on one schedule.")
                       .arg(schedName, sharing.join(QStringLiteral(", ")));
    // A name at the full schedule name size may come from cut-down first names and surnames, so
    // the note on cutting is added only then.
    if (schedName.size() >= rw::kSchedNameSize)
        text += QLatin1Char('\n') + QStringLiteral("A schedule name keeps the first %1 characters of the first name "
                                                   "and surname.")
                                         .arg(rw::kSchedNameSize);
    question.text = text + QStringLiteral("\n\nSave anyway?");
    question.buttons = {rw::MsgButton::Yes, rw::MsgButton::No};
    question.defaultButton = rw::MsgButton::No;
    return rw::Messages::ask(question) == rw::MsgButton::Yes;
}

// The record, and, when its schedule name changes, the links of its visits with it, in
// one transaction: the visits follow the employee. The links go first, so that a record
// that cannot be written stays pending, as any failed save leaves it.
bool PersonnelSection::writeRecord(const QString& storedName, const QString& schedName)
{
    // A new record has no stored name, so it is never a rename; an edit is one only when the
    // stored name differs from the new one.
    const bool renamed = !storedName.isEmpty() && storedName != schedName;
    rw::sched::StoreQueries* store = m_employeeLinks.store;
    rw::SaveOutcome outcome = rw::SaveOutcome::Saved;
    // attempt shows the chosen message when the write throws; outcome says how the checked save
    // ended.
    const bool written = attempt(
        [&] {
            outcome = rw::saveChecked(table(), [&] { writeRecordOnce(storedName, schedName, renamed); });
        },
        editFlag() ? QStringLiteral("Unable to update record in Personnel database [RWL:L01409]")
                   : QStringLiteral("Unable to save new record in Personnel database [RWL:L01411]"));
    // False keeps the edit look and the typing on screen.
    if (written && outcome == rw::SaveOutcome::StillEditing)
        return false;
    // A write that failed also returns true, as does any write when no notices object was given,
    // so the caller returns to the view look.
    if (!written || !m_employeeLinks.notices)
        return true;
    // When the other desk's version is shown instead of this save, only employeesChanged is
    // emitted, not scheduleRenamed.
    if (outcome == rw::SaveOutcome::TheirsShown) {
        // Their version may have renamed the employee.
        emit m_employeeLinks.notices->employeesChanged();
        return true;
    }
    // scheduleRenamed is emitted only when a store was given, because only then were the visits'
    // links renamed.
    if (renamed && store)
        emit m_employeeLinks.notices->scheduleRenamed(storedName, schedName);
    // Also emitted for a new record, whose stored name is empty.
    if (renamed || storedName.isEmpty())
        emit m_employeeLinks.notices->employeesChanged();
    return true;
}

// The link queries run in this order, each with the old and new names, before the record is
// posted; commit is reached only when every query and the post returned without throwing.
void PersonnelSection::writeRecordOnce(const QString& storedName, const QString& schedName, bool renamed)
{
    rw::sched::StoreQueries* store = m_employeeLinks.store;
    rw::Transaction transaction(table()->databaseName());
    if (renamed && store) {
        for (rw::Query* q : {store->dropDoubledLinksQuery, store->renameScheduleQuery}) {
            q->setDatabaseName(table()->databaseName());
            q->setParam(QStringLiteral("OldName"), storedName);
            q->setParam(QStringLiteral("NewName"), schedName);
            q->execSql();
        }
        // Other desks are told both names before the transaction commits.
        rw::sched::tellOtherDesks(table()->databaseName(), {storedName, schedName});
    }
    table()->post();
    transaction.commit();
}

void PersonnelSection::onViewHealthClicked() { setState(State::HealthView); }
void PersonnelSection::onViewCommentsClicked() { setState(State::CommentsView); }
void PersonnelSection::onCloseHealthClicked() { setState(State::View); }
void PersonnelSection::onCloseCommentsClicked() { setState(State::View); }

// The photo is changed only while inserting or editing; the working folder falls back to the
// current one when the services give none.
void PersonnelSection::onPhotoDoubleClicked()
{
    if (m_state != State::Inserting && m_state != State::Editing)
        return;
    const QString working = services().workingFolder.isEmpty() ? rw::currentWorkingFolder() : services().workingFolder;
    const rw::PictureChoice choice = rw::choosePicture(this, working);
    if (choice.outcome == rw::PictureOutcome::Cancelled)
        return;
    try {
        // A chosen picture is stored only when the source is editing; any other outcome, or a
        // DbError, ends in the error message.
        if (choice.outcome == rw::PictureOutcome::Chosen && services().data->personnelSource()->ensureEditing()) {
            table()->setValue(field("Image"), choice.stored);
            return;
        }
    } catch (const rw::DbError&) {
    }
    rw::Messages::error(QStringLiteral("There was a problem while opening the picture dialog [RWL:L01226]"));
}

// formatEntry gets the binding kept for the box in m_links, or a default value for a box that was
// never bound.
void PersonnelSection::exitBox(QLineEdit* box, Case letterCase) { formatEntry(box, letterCase, m_links.value(box)); }

void PersonnelSection::onFirstNameEdited() { exitBox(m_firstNameEdit, Case::Title); }
void PersonnelSection::onSurnameEdited() { exitBox(m_surnameEdit, Case::Title); }
void PersonnelSection::onAddressFirstLineEdited() { exitBox(m_addressFirstLineEdit, Case::Title); }
void PersonnelSection::onAddressSecondLineEdited() { exitBox(m_addressSecondLineEdit, Case::Title); }
void PersonnelSection::onTownEdited() { exitBox(m_townEdit, Case::Title); }
void PersonnelSection::onCountyEdited() { exitBox(m_countyEdit, Case::Title); }
void PersonnelSection::onPostcodeEdited() { exitBox(m_postcodeEdit, Case::Upper); }
void PersonnelSection::onNextOfKinEdited() { exitBox(m_nextOfKinEdit, Case::Title); }

// Escape closes the health or comments view; in the other states it does nothing here.
void PersonnelSection::escapePressed()
{
    if (m_state == State::HealthView || m_state == State::CommentsView)
        setState(State::View);
}

// On the photo, a double click or Return, Enter or Space opens the picture dialog and is consumed
// even outside editing, where the handler returns at once; all other events go to the base filter.
bool PersonnelSection::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_photoEdit) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            onPhotoDoubleClicked();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                onPhotoDoubleClicked();
                return true;
            }
        }
    }
    return rw::RecordSection::eventFilter(watched, event);
}

} // namespace rw
