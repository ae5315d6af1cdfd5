/*
 * Runs the customers page, which shows one client's details, comments and needs and moves between
 * view, entry and needs states. The constructor takes the generated form's controls, binds them to
 * the customer and needs data sources and wires the buttons and the exit handlers of the seven
 * formatted boxes; setState then decides which page and panels show. Saving writes the client row
 * first and then its needs row, found by the client's BusinessUnique key, and deleting removes the
 * needs row by that same key with a query of its own. Every handler works on the same customers
 * table, needs table and needs editor, so the state one handler leaves decides what the next may
 * do.
 */
#include "customers/CustomerSection.h"

#include "customers/NeedsEditor.h"
#include "database/DataModule.h"
#include "database/Query.h"
#include "dataui/DataControls.h"
#include "dataui/SaveCheck.h"
#include "platform/MessageService.h"
#include "records/RecordTexts.h"
#include "records/RichText.h"
#include "ui_CustomerSection.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>

namespace rw {

namespace {

// Shown when no needs row is found for a saved client, and when needs are opened for editing on a
// client that has no key yet.
const QString kNoNeedsRow = QStringLiteral("Unable to update needs database [RWL:L01720]");
const QString kNotRequired = QStringLiteral("not required");
// The fields of the texts and boxes, the seven formatted boxes first.
const QString kFields[] = {QStringLiteral("Firstname"), QStringLiteral("Surname"),
                           QStringLiteral("Address1"),  QStringLiteral("Address2"),
                           QStringLiteral("Address3"),  QStringLiteral("County"),
                           QStringLiteral("Postcode"),  QStringLiteral("Email"),
                           QStringLiteral("Telephone"), QStringLiteral("Mobile")};

// Minutes as a whole number; blank for a client that has no needs row.
QString minutesText(const rw::Field& f) { return f.isNull() ? QString() : QString::number(f.asInteger()); }

// Insert counts as editing too, so a new client in the middle of entry is not passed to
// ensureEditing before its values are set.
bool isEditing(const rw::Dataset* ds)
{
    return ds->state() == rw::Dataset::State::Edit || ds->state() == rw::Dataset::State::Insert;
}

} // namespace

CustomerSection::CustomerSection(const rw::RecordServices& services, QWidget* parent)
    : rw::RecordSection(services, parent)
{
    // The page shows one client at a time: stepping onto one shows what other desks saved.
    customers()->setRereadOnStep(true);
    Ui::CustomerSection ui;
    ui.setupUi(this);
    takeControls(ui);
    bindFields(ui);
    connectHandlers();
    setLooks(m_pages, {m_navigator, m_searchPanel, m_buttonsPanel, m_savePanel, m_commentsBackButton, m_needsEditButton,
                       m_needsBackButton, m_needsSaveButton, m_needsCancelButton});
    setRecordButtons({m_deleteButton, m_editButton, m_searchButton, m_commentsButton, m_viewNeedsButton});
    // The page always starts in View, with the details page and the navigator showing.
    setState(State::View);
}

rw::Table* CustomerSection::customers() const { return services().data->customerTable(); }
rw::Table* CustomerSection::needs() const { return services().data->needsTable(); }

rw::SectionPlace CustomerSection::place() const
{
    return {QStringLiteral("tsCustomers"), tr("Customers"), 3, QStringLiteral("btnCustomers"), tr("Customers"),
            tr("click to see clients/customers"), rw::SectionPlace::Colour::Green, 0, 1};
}

// ---------------------------------------------------------------- the form

void CustomerSection::takeControls(const Ui::CustomerSection& ui)
{
    m_navigator = ui.navCustomer;
    m_pages = ui.pcCustomer;
    m_detailsPage = ui.tsCustDetails;
    m_amendPage = ui.tsCustAmend;
    m_commentsPage = ui.tsCustComments;
    m_needsPage = ui.tsCustNeeds;
    m_searchPanel = ui.pnlCustSearch;
    m_buttonsPanel = ui.pnlCustButtons;
    m_savePanel = ui.pnlCustSave;
    m_searchButton = ui.btnCustSearch;
    m_insertButton = ui.btnCustInsert;
    m_deleteButton = ui.btnCustDelete;
    m_editButton = ui.btnCustEdit;
    m_homeButton = ui.BitBtn7;
    m_saveButton = ui.btnCustSave;
    m_cancelButton = ui.btnCustCancel;
    m_commentsButton = ui.viewcustcomment;
    m_viewNeedsButton = ui.btnViewNeeds;
    m_commentsBackButton = ui.btnCustCommentBack;
    m_needsEditButton = ui.btnNeedsEdit;
    m_needsBackButton = ui.btnNeedsBack;
    m_needsSaveButton = ui.btnSaveNeeds;
    m_needsCancelButton = ui.btnCancelNeeds;
    // The seven formatted boxes first, in the order of their handlers.
    m_boxes = {ui.dbeCustFirstname, ui.dbeCustSurname, ui.dbeCustAddress1, ui.dbeCustAddress2,
               ui.dbeCustAddress3,  ui.dbeCustCounty,  ui.dbeCustPostcode, ui.dbeCustEmail,
               ui.dbeCustTelephone, ui.dbeCustMobile};
    m_firstNameEdit = ui.dbeCustFirstname;
    m_surnameEdit = ui.dbeCustSurname;
    m_postcodeEdit = ui.dbeCustPostcode;
    m_phoneEdit = ui.dbeCustTelephone;
    m_comments = ui.dbreCustComments;
    m_needsStack = ui.NeedsStack;
    m_needsView = ui.NeedsView;
    m_needsEditor = ui.NeedsEditor;
}

void CustomerSection::bindFields(const Ui::CustomerSection& ui)
{
    rw::DataSource* ds = services().data->customerSource();
    bindHeaderLine(ui.lblCustHeadFirstname, ds, QStringLiteral("Firstname"));
    bindHeaderLine(ui.lblCustHeadSurname, ds, QStringLiteral("Surname"));
    m_navigator->setDataSource(ds);
    QLabel* const shown[] = {ui.dbtCustFirstname, ui.dbtCustSurname,  ui.dbtCustAddress1,
                             ui.dbtCustAddress2,  ui.dbtCustAddress3, ui.dbtCustCounty,
                             ui.dbtCustPostcode,  ui.dbtCustEmail,    ui.dbtCustTelephone,
                             ui.dbtCustMobile};
    // m_boxes, shown and kFields hold ten entries each in one order, so index i binds a label and
    // a box to the same field; m_boxLinks keeps each box's link at that same index for exitBox to
    // read back.
    for (int i = 0; i < m_boxes.size(); ++i) {
        const QString field = kFields[i];
        rw::bindLabel(shown[i], ds, field);
        m_boxLinks << rw::bindLineEdit(m_boxes[i], ds, field);
    }
    rw::bindRichTextEdit(m_comments, ds, QStringLiteral("Comments"));

    // The read-only needs page shows the editor's own task captions.
    rw::DataSource* ns = services().data->needsSource();
    const QList<QCheckBox*> ticks{ui.dbcbN1, ui.dbcbN2, ui.dbcbN3, ui.dbcbN4, ui.dbcbN5,
                                  ui.dbcbN6, ui.dbcbN7, ui.dbcbN8, ui.dbcbN9};
    const QList<QLabel*> minutes{ui.dbtT1, ui.dbtT2, ui.dbtT3, ui.dbtT4, ui.dbtT5,
                                 ui.dbtT6, ui.dbtT7, ui.dbtT8, ui.dbtT9};
    // Tasks are 1-based: task 1 uses ticks[0] and minutes[0], and so on up to kTaskCount.
    for (int task = 1; task <= NeedsEditor::kTaskCount; ++task) {
        QCheckBox* tick = ticks[task - 1];
        tick->setText(m_needsEditor->taskCaption(task));
        // Read-only: shown, never changed by the user on this page.
        tick->setAttribute(Qt::WA_TransparentForMouseEvents);
        rw::bindCheckBox(tick, ns, rw::needsTickField(task));
        minutes[task - 1]->setAccessibleName(m_needsEditor->minutesName(task));
        rw::bindLabel(minutes[task - 1], ns, rw::needsMinutesField(task), minutesText);
    }
    rw::bindLabel(ui.dbtTotalMins, ns, QStringLiteral("TotalMins"), minutesText);
}

void CustomerSection::connectHandlers()
{
    connect(m_searchButton, &QPushButton::clicked, this, &CustomerSection::onSearchClicked);
    connect(m_insertButton, &QPushButton::clicked, this, &CustomerSection::onInsertClicked);
    connect(m_deleteButton, &QPushButton::clicked, this, &CustomerSection::onDeleteClicked);
    connect(m_editButton, &QPushButton::clicked, this, &CustomerSection::onEditClicked);
    connect(m_homeButton, &QPushButton::clicked, this, &CustomerSection::onHomeClicked);
    connect(m_saveButton, &QPushButton::clicked, this, &CustomerSection::onSaveClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &CustomerSection::onCancelClicked);
    connect(m_commentsButton, &QPushButton::clicked, this, &CustomerSection::onViewCommentsClicked);
    connect(m_commentsBackButton, &QPushButton::clicked, this, &CustomerSection::onCommentsBackClicked);
    connect(m_viewNeedsButton, &QPushButton::clicked, this, &CustomerSection::onViewNeedsClicked);
    connect(m_needsEditButton, &QPushButton::clicked, this, &CustomerSection::onNeedsEditClicked);
    connect(m_needsSaveButton, &QPushButton::clicked, this, &CustomerSection::onSaveNeedsClicked);
    connect(m_needsCancelButton, &QPushButton::clicked, this, &CustomerSection::onCancelNeedsClicked);
    connect(m_needsBackButton, &QPushButton::clicked, this, &CustomerSection::onNeedsBackClicked);

    const std::function<void()> exits[] = {[this] { onFirstNameEdited(); }, [this] { onSurnameEdited(); },
                                           [this] { onAddressFirstLineEdited(); }, [this] { onAddressSecondLineEdited(); },
                                           [this] { onTownEdited(); }, [this] { onCountyEdited(); },
                                           [this] { onPostcodeEdited(); }};
    // Only the first seven boxes get exit handlers, so email, telephone and mobile are never
    // reformatted.
    for (int i = 0; i < 7; ++i)
        onExit(m_boxes[i], exits[i]);
}

// Escape leaves the read-only pages. It drops nothing typed: not a client being entered
// or changed, nor needs being changed.
void CustomerSection::escapePressed()
{
    if (m_state == State::CommentsView)
        onCommentsBackClicked();
    else if (m_state == State::NeedsView)
        onNeedsBackClicked();
}

// ---------------------------------------------------------------- states

void CustomerSection::setState(State state)
{
    m_state = state;
    const bool entering = state == State::Inserting || state == State::Editing;
    switch (state) {
    case State::View: showLook({m_detailsPage, {}, {m_navigator, m_searchPanel, m_buttonsPanel}}); break;
    case State::CommentsView: showLook({m_commentsPage, {}, {m_commentsBackButton}}); break;
    case State::NeedsView: showLook({m_needsPage, {}, {m_needsEditButton, m_needsBackButton}}); break;
    case State::NeedsEditing: showLook({m_needsPage, {}, {m_needsSaveButton, m_needsCancelButton}}); break;
    case State::Inserting:
    case State::Editing: showLook({m_amendPage, {m_commentsPage, m_needsPage}, {m_savePanel}}); break;
    }
    // Comments can be typed only while a client is being entered or changed.
    m_comments->setReadOnly(!entering);
    // Index 1 is the needs editor and index 0 the read-only view: Inserting, Editing and
    // NeedsEditing show the editor, and every other state shows the view.
    m_needsStack->setCurrentIndex(entering || state == State::NeedsEditing ? 1 : 0);
}

void CustomerSection::hideNeedsEditor()
{
    // The editor's values are cleared, so whatever is next loaded or inserted starts from empty
    // values.
    m_needsEditor->clear();
    m_needsStack->setCurrentIndex(0);
}

// The four boxes a save requires to be non-blank; the same list is passed to clearMarks whenever
// entry ends.
QList<QWidget*> CustomerSection::checkedBoxes() const { return {m_firstNameEdit, m_surnameEdit, m_postcodeEdit, m_phoneEdit}; }

bool CustomerSection::enter()
{
    setState(State::View);
    // Other desks may have changed the record since the page last read it.
    try {
        // An inactive table has no current record to reread, and a read error is swallowed so that
        // the page still opens.
        if (customers()->isActive())
            customers()->rereadCurrent();
    } catch (const rw::DbError&) {
        // The page shows what it read last; the next step that reads says what failed.
    }
    // With no clients the record buttons are switched off; backToView switches them on again once
    // a save leaves a record.
    if (customers()->isEmpty())
        enableRecordButtons(false);
    return true;
}

// ---------------------------------------------------------------- handlers

void CustomerSection::onHomeClicked() { emit homeRequested(); }

void CustomerSection::onSearchClicked()
{
    if (!needRecord(customers(), QStringLiteral("Unable to search = no customer records in database. [RWL:L00775]")))
        return;
    runSearch(false, {m_navigator, m_buttonsPanel, m_searchPanel});
}

void CustomerSection::onInsertClicked()
{
    // A new client clears the edit flag, which onSaveClicked reads to choose its wording and to
    // decide whether to create a needs row.
    setEditFlag(false);
    if (!attempt([this] { customers()->insert(); },
                 QStringLiteral("Unable to insert a new customer record. [RWL:L01743]")))
        return;
    // The editor is cleared, so the new client's needs start empty rather than holding the
    // previous client's values.
    m_needsEditor->clear();
    setState(State::Inserting);
    m_firstNameEdit->setFocus();
}

void CustomerSection::onEditClicked()
{
    if (!needRecord(customers(), QStringLiteral("Unable to EDIT as there are no customer records. [RWL:L01697]")))
        return;
    setEditFlag(true);
    if (!attempt([this] { customers()->edit(); }, QStringLiteral("Unable to EDIT the customer record. [RWL:L01718]")))
        return;
    // The editor is loaded from the needs table's current row before the state changes, so it
    // already holds this client's needs when it appears.
    m_needsEditor->load(*needs());
    setState(State::Editing);
    m_firstNameEdit->setFocus();
}

void CustomerSection::onSaveClicked()
{
    // Read once, before anything is posted, because the flag picks the error messages and whether
    // a needs row is inserted.
    const bool updating = editFlag();
    if (!rw::Messages::confirm(rw::saveRecordQuestion(updating)))
        return;

    auto writeFailed = [updating] {
        rw::Messages::error(updating ? QStringLiteral("Unable to update record in Customer database [RWL:L01871]")
                                     : QStringLiteral("Unable to save new record in Customer database [RWL:L01873]"));
    };
    auto backToView = [this] {
        setState(State::View);
        hideNeedsEditor();
        clearMarks(checkedBoxes());
        if (!customers()->isEmpty())
            enableRecordButtons(true);
    };

    // The business name is no longer asked for; every confirmed save overwrites it.
    try {
        // Only a row that is not already in Edit or Insert is put into editing before BusinessName
        // is set.
        if (!isEditing(customers()))
            services().data->customerSource()->ensureEditing();
        customers()->setValue(QStringLiteral("BusinessName"), kNotRequired);
    } catch (const rw::DbError&) {
        writeFailed();
        backToView();
        return;
    }

    // Each pair holds a box and whether its trimmed text is non-empty; a box of only blanks or
    // control characters counts as empty.
    QList<std::pair<QWidget*, bool>> checks;
    for (QLineEdit* box : {m_firstNameEdit, m_surnameEdit, m_postcodeEdit, m_phoneEdit})
        checks.append({box, !rw::trimBlanksAndControls(box->text()).isEmpty()});
    const int rejected = checkEntries(checks);
    // Rejected entries return without leaving entry: the row stays in edit or insert, so the user
    // can correct the boxes and save again.
    if (rejected > 0) {
        rw::Messages::error(rw::invalidEntriesMessage(rejected, QStringLiteral("L01858")));
        return;
    }

    // Each write stands on its own: a client that was written stays written when its
    // needs row then fails, so what the user typed is never lost; the needs row can be
    // made later from the needs page.
    try {
        // StillEditing returns before the needs step, with the screen left as typed; TheirsShown
        // goes back to View without touching the needs table.
        switch (rw::saveChecked(customers(), [this] { customers()->post(); })) {
        case rw::SaveOutcome::Saved: break;
        case rw::SaveOutcome::StillEditing: return; // the typing stays on screen
        case rw::SaveOutcome::TheirsShown: backToView(); return;
        }
        // The key is read after the post, so a new client's key is taken from the row as it was
        // written.
        const int key = customers()->field(QStringLiteral("BusinessUnique")).asInteger();
        // A new client first gets a needs row holding only its key; the locate below then finds
        // that row and fills it from the editor.
        if (!updating) {
            needs()->insert();
            needs()->setValue(QStringLiteral("CustomerID"), key);
            needs()->post();
        }
        if (needs()->locate(QStringLiteral("CustomerID"), key)) {
            needs()->edit();
            // The editor's values go into the located row, which is then posted with waiting not
            // allowed.
            m_needsEditor->write(*needs());
            // The client is written: the page cannot stay editing for its needs alone.
            rw::saveChecked(needs(), [this] { needs()->post(); }, rw::Waiting::NotAllowed);
        } else {
            // No needs row carries this key: the client stays saved and only the needs error is
            // shown.
            rw::Messages::error(kNoNeedsRow);
        }
    } catch (const rw::DbError&) {
        // Unwritten needs values go with the editor; the client keeps its own.
        needs()->cancel();
        // Reached when either write fails; the page still returns to View below.
        writeFailed();
    }
    // Every path that gets past the entry checks without returning early ends here in View, a
    // failed write included.
    backToView();
}

void CustomerSection::onCancelClicked()
{
    clearMarks(checkedBoxes());
    // cancel drops what was typed into the client row; the needs editor is cleared separately,
    // because its values were never written.
    customers()->cancel();
    hideNeedsEditor();
    setState(State::View);
}

void CustomerSection::onDeleteClicked()
{
    if (!needRecord(customers(), QStringLiteral("Unable to DELETE as there are no records. [RWL:L01658]")))
        return;
    if (!rw::Messages::confirm(rw::deleteRecordQuestion(customers()->field(QStringLiteral("Firstname")).asString(),
                                                        customers()->field(QStringLiteral("Surname")).asString()),
                               rw::MsgButton::No))
        return;

    // The key has to be read before remove, because afterwards the current row belongs to another
    // client.
    const int key = customers()->field(QStringLiteral("BusinessUnique")).asInteger();
    if (!attempt([this] { customers()->remove(); },
                 QStringLiteral("Unable to delete specified record from customer database. [RWL:L01480]")))
        return;
    // Deleting the last client switches off the record buttons.
    if (customers()->isEmpty())
        enableRecordButtons(false);

    // The needs table now follows the next client, so the deleted client's row is
    // found by its key in the table itself.
    try {
        // A separate query on the same database deletes the needs rows with that key; when it
        // fails, the client stays deleted and only the needs error is reported.
        rw::Query del;
        del.setDatabaseName(customers()->databaseName());
        del.setSql(QStringLiteral("Delete From needs.db Where CustomerID = :CustomerID"));
        del.setParam(QStringLiteral("CustomerID"), key);
        del.execSql();
    } catch (const rw::DbError&) {
        rw::Messages::error(QStringLiteral("Unable to delete specified record from needs database. [RWL:L01489]"));
    }
}

void CustomerSection::onViewCommentsClicked() { setState(State::CommentsView); }

void CustomerSection::onCommentsBackClicked() { setState(State::View); }

void CustomerSection::onViewNeedsClicked() { setState(State::NeedsView); }

void CustomerSection::onNeedsEditClicked()
{
    // A client whose write failed is still pending without a key: a needs row begun now
    // would belong to nobody.
    if (customers()->field(QStringLiteral("BusinessUnique")).isNull()) {
        rw::Messages::error(kNoNeedsRow);
        return;
    }
    // The state changes before the load, so an error in the load or the insert still leaves the
    // editor showing with its save and cancel buttons.
    setState(State::NeedsEditing);
    try {
        m_needsEditor->load(*needs());
        // The editor was loaded from an empty table and so starts blank; the inserted row then
        // gets the current client's key.
        if (needs()->isEmpty()) {
            // No needs row yet: UPDATE creates it for this client.
            needs()->insert();
            needs()->setValue(QStringLiteral("CustomerID"), customers()->field(QStringLiteral("BusinessUnique")).value());
        } else {
            needs()->edit();
        }
    } catch (const rw::DbError& e) {
        rw::Messages::error(e.text());
    }
}

void CustomerSection::onSaveNeedsClicked()
{
    try {
        // Only a row that is not already being changed is put into edit, so a row inserted by
        // onNeedsEditClicked stays an insert.
        if (!isEditing(needs()))
            needs()->edit();
        m_needsEditor->write(*needs());
        // StillEditing keeps the editor open with the values as typed.
        if (rw::saveChecked(needs(), [this] { needs()->post(); }) == rw::SaveOutcome::StillEditing)
            return;
    } catch (const rw::DbError& e) {
        // The row stays in editing: UPDATE can be tried again, or CANCEL pressed.
        rw::Messages::error(e.text());
        return;
    }
    // Reached only when the row was saved or the other desk's version is shown; the editor is
    // cleared and the read-only needs view returns.
    hideNeedsEditor();
    setState(State::NeedsView);
}

void CustomerSection::onCancelNeedsClicked()
{
    // Drops the inserted or edited needs row; the client row is not touched.
    needs()->cancel();
    hideNeedsEditor();
    setState(State::NeedsView);
}

void CustomerSection::onNeedsBackClicked() { setState(State::View); }

// ---------------------------------------------------------------- formatting

void CustomerSection::exitBox(int index, Case letterCase)
{
    // The index picks both the box and its link: onPostcodeEdited passes 6, the seventh box, with
    // Upper case, and the six boxes before it use Title case.
    formatEntry(m_boxes.at(index), letterCase, m_boxLinks.at(index));
}

void CustomerSection::onFirstNameEdited() { exitBox(0, Case::Title); }
void CustomerSection::onSurnameEdited() { exitBox(1, Case::Title); }
void CustomerSection::onAddressFirstLineEdited() { exitBox(2, Case::Title); }
void CustomerSection::onAddressSecondLineEdited() { exitBox(3, Case::Title); }
void CustomerSection::onTownEdited() { exitBox(4, Case::Title); }
void CustomerSection::onCountyEdited() { exitBox(5, Case::Title); }
void CustomerSection::onPostcodeEdited() { exitBox(6, Case::Upper); }

} // namespace rw
