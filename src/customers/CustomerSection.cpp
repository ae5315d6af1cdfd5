#include "customers/CustomerSection.h"

#include "customers/NeedsEditor.h"
#include "database/Query.h"
#include "database/DataModule.h"
#include "dataui/DataControls.h"
#include "platform/MessageService.h"
#include "records/RecordTexts.h"
#include "records/RichText.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace rw {

namespace {

const QString kNoNeedsRow = QStringLiteral("Unable to update needs database [RWL:L01720]");
const QString kNotRequired = QStringLiteral("not required");

QLabel* makeCaption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

// Minutes as a whole number; blank for a client that has no needs row.
QString minutesText(const rw::Field& f) { return f.isNull() ? QString() : QString::number(f.asInteger()); }

bool isEditing(const rw::Dataset* ds)
{
    return ds->state() == rw::Dataset::State::Edit || ds->state() == rw::Dataset::State::Insert;
}

} // namespace

CustomerSection::CustomerSection(const rw::RecordServices& services, QWidget* parent)
    : rw::RecordSection(services, parent)
{
    setObjectName(QStringLiteral("CustomerSection"));
    buildUi();
    setLooks(m_pages, {m_navigator, m_searchPanel, m_buttonsPanel, m_savePanel, m_commentsBackButton, m_needsEditButton,
                       m_needsBackButton, m_needsSaveButton, m_needsCancelButton});
    setRecordButtons({m_deleteButton, m_editButton, m_searchButton, m_commentsButton, m_viewNeedsButton});
    setState(State::View);
}

rw::Table* CustomerSection::customers() const { return services().data->customerTable(); }
rw::Table* CustomerSection::needs() const { return services().data->needsTable(); }

rw::SectionPlace CustomerSection::place() const
{
    return {QStringLiteral("tsCustomers"), tr("Customers"), 3, QStringLiteral("btnCustomers"), tr("Customers"),
            tr("click to see clients/customers"), rw::SectionPlace::Colour::Green, 0, 1};
}

// ---------------------------------------------------------------- building

void CustomerSection::buildUi()
{
    rw::DataSource* ds = services().data->customerSource();

    m_headFirst = headerLine("lblCustHeadFirstname", ds, QStringLiteral("Firstname"));
    m_headSurname = headerLine("lblCustHeadSurname", ds, QStringLiteral("Surname"));
    for (QLabel* l : {m_headFirst, m_headSurname})
        l->setAccessibleName(QStringLiteral("Client name"));

    m_navigator = new rw::DBNavigator(this);
    m_navigator->setObjectName(QStringLiteral("navCustomer"));
    m_navigator->setAccessibleName(QStringLiteral("Client navigator"));
    m_navigator->setDataSource(ds);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pcCustomer"));
    m_detailsPage = buildDetailsPage();
    m_amendPage = buildAmendPage();
    m_commentsPage = buildCommentsPage();
    m_needsPage = buildNeedsPage();
    m_pages->addTab(m_detailsPage, QStringLiteral("Customer Details"));
    m_pages->addTab(m_amendPage, QStringLiteral("Amending Customer Details"));
    m_pages->addTab(m_commentsPage, QStringLiteral("Comments"));
    m_pages->addTab(m_needsPage, QStringLiteral("Needs Assessment"));

    // The three button groups: SEARCH; INSERT, DELETE, EDIT, HOME; SAVE, CANCEL.
    m_searchButton = makeButton(QStringLiteral("SEARCH"), "btnCustSearch");
    m_searchPanel = buttonGroup("pnlCustSearch", {m_searchButton}, Qt::Vertical);
    m_insertButton = makeButton(QStringLiteral("INSERT"), "btnCustInsert");
    m_deleteButton = makeButton(QStringLiteral("DELETE"), "btnCustDelete");
    m_editButton = makeButton(QStringLiteral("EDIT"), "btnCustEdit");
    m_homeButton = makeButton(QStringLiteral("HOME"), "BitBtn7");
    m_buttonsPanel = buttonGroup("pnlCustButtons", {m_insertButton, m_deleteButton, m_editButton, m_homeButton}, Qt::Vertical);
    m_saveButton = makeButton(QStringLiteral("SAVE"), "btnCustSave");
    m_cancelButton = makeButton(QStringLiteral("CANCEL"), "btnCustCancel");
    m_savePanel = buttonGroup("pnlCustSave", {m_saveButton, m_cancelButton}, Qt::Vertical);

    auto* side = new QVBoxLayout;
    side->addWidget(m_searchPanel);
    side->addSpacing(12);
    side->addWidget(m_buttonsPanel);
    side->addWidget(m_savePanel);
    side->addStretch(1);

    auto* header = new QVBoxLayout;
    header->setSpacing(0);
    header->addWidget(m_headFirst);
    header->addWidget(m_headSurname);

    auto* body = new QHBoxLayout;
    body->addWidget(m_pages, 1);
    body->addLayout(side);

    auto* main = new QVBoxLayout(this);
    main->addLayout(header);
    main->addWidget(m_navigator);
    main->addLayout(body, 1);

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

QWidget* CustomerSection::buildDetailsPage()
{
    rw::DataSource* ds = services().data->customerSource();
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsCustDetails"));
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    struct Row
    {
        const char* field;
        const char* caption; // nullptr: the line below the one before
    };
    const Row rows[] = {{"Firstname", "First Name:"}, {"Surname", "Surname:"}, {"Address1", "Address:"},
                        {"Address2", nullptr},        {"Address3", "Town/City:"}, {"County", "County:"},
                        {"Postcode", "Post Code:"},   {"Email", "Email:"},       {"Telephone", "Phone:"},
                        {"Mobile", "Mobile:"}};
    for (const Row& r : rows) {
        const QString field = QString::fromLatin1(r.field);
        auto* text = new QLabel(page);
        text->setObjectName(QStringLiteral("dbtCust") + field);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setMinimumWidth(220);
        rw::bindLabel(text, ds, field);
        if (r.caption) {
            form->addRow(makeCaption(QString::fromLatin1(r.caption), nullptr, page), text);
            text->setAccessibleName(QString::fromLatin1(r.caption).chopped(1));
        } else {
            form->addRow(QString(), text);
            text->setAccessibleName(QStringLiteral("Address line 2"));
        }
    }

    m_viewNeedsButton = makeButton(QStringLiteral("VIEW NEEDS"), "btnViewNeeds", page);
    m_commentsButton = makeButton(QStringLiteral("COMMENTS"), "viewcustcomment", page);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_viewNeedsButton);
    buttons->addWidget(m_commentsButton);
    buttons->addStretch(1);

    auto* v = new QVBoxLayout(page);
    v->addLayout(form);
    v->addStretch(1);
    v->addLayout(buttons);
    return page;
}

QWidget* CustomerSection::buildAmendPage()
{
    rw::DataSource* ds = services().data->customerSource();
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsCustAmend"));
    auto* form = new QFormLayout(page);
    form->setLabelAlignment(Qt::AlignRight);

    // DBEdit1 … DBEdit7 are the formatted boxes; e-mail and the phone numbers stay as typed.
    struct Row
    {
        const char* field;
        const char* caption;
        const char* accessible;
    };
    const Row rows[] = {{"Firstname", "Contact First Name:", nullptr},
                        {"Surname", "Surname:", nullptr},
                        {"Address1", "Address:", nullptr},
                        {"Address2", nullptr, "Address line 2"},
                        {"Address3", "Town/City:", nullptr},
                        {"County", "County:", nullptr},
                        {"Postcode", "Post Code:", nullptr},
                        {"Email", "Email:", nullptr},
                        {"Telephone", "Phone:", nullptr},
                        {"Mobile", "Mobile:", nullptr}};
    for (const Row& r : rows) {
        const QString field = QString::fromLatin1(r.field);
        auto* box = new QLineEdit(page);
        box->setObjectName(QStringLiteral("dbeCust") + field);
        box->setMinimumWidth(240);
        m_boxLinks << rw::bindLineEdit(box, ds, field);
        m_boxes << box;
        if (r.caption) {
            form->addRow(makeCaption(QString::fromLatin1(r.caption), box, page), box);
            box->setAccessibleName(QString::fromLatin1(r.caption).chopped(1));
        } else {
            form->addRow(QString(), box);
            box->setAccessibleName(QString::fromLatin1(r.accessible));
        }
    }
    const std::function<void()> exits[] = {[this] { onFirstNameEdited(); }, [this] { onSurnameEdited(); },
                                           [this] { onAddressFirstLineEdited(); }, [this] { onAddressSecondLineEdited(); },
                                           [this] { onTownEdited(); }, [this] { onCountyEdited(); },
                                           [this] { onPostcodeEdited(); }};
    for (int i = 0; i < 7; ++i)
        onExit(m_boxes[i], exits[i]);
    m_firstNameEdit = m_boxes[0];
    m_surnameEdit = m_boxes[1];
    m_postcodeEdit = m_boxes[6];
    m_phoneEdit = m_boxes[8];
    return page;
}

QWidget* CustomerSection::buildCommentsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsCustComments"));
    m_comments = new QTextEdit(page);
    m_comments->setObjectName(QStringLiteral("dbreCustComments"));
    m_comments->setAccessibleName(QStringLiteral("Comments"));
    m_comments->setTabChangesFocus(true);
    rw::bindRichTextEdit(m_comments, services().data->customerSource(), QStringLiteral("Comments"));
    m_commentsBackButton = makeButton(QStringLiteral("BACK"), "btnCustCommentBack", page);

    auto* v = new QVBoxLayout(page);
    v->addWidget(makeCaption(QStringLiteral("Comments:"), m_comments, page));
    v->addWidget(m_comments, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(m_commentsBackButton);
    row->addStretch(1);
    v->addLayout(row);
    return page;
}

QWidget* CustomerSection::buildNeedsPage()
{
    rw::DataSource* ns = services().data->needsSource();
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsCustNeeds"));

    auto bold = [](QLabel* l) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };

    // Headings, then the read-only view or the editor in the same columns.
    auto* headings = new QGridLayout;
    headings->setContentsMargins(0, 0, 0, 0);
    headings->setHorizontalSpacing(6);
    headings->setColumnMinimumWidth(0, rw::kNeedsTaskColumnWidth);
    headings->addWidget(bold(new QLabel(QStringLiteral("TASK"), page)), 0, 0);
    headings->addWidget(bold(new QLabel(QStringLiteral("TIME ALLOWED (MINUTES)"), page)), 0, 1);
    headings->setColumnStretch(2, 1);

    m_needsView = new QWidget(page);
    m_needsView->setObjectName(QStringLiteral("NeedsView"));
    auto* grid = new QGridLayout(m_needsView);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setColumnMinimumWidth(0, rw::kNeedsTaskColumnWidth);
    grid->setColumnMinimumWidth(1, rw::kNeedsMinutesColumnWidth);
    for (int task = 1; task <= NeedsEditor::kTaskCount; ++task) {
        auto* tick = new QCheckBox(rw::needsTaskCaption(task), m_needsView);
        tick->setObjectName(QStringLiteral("dbcbN%1").arg(task));
        // Read-only: shown, never changed by the user on this page.
        tick->setAttribute(Qt::WA_TransparentForMouseEvents);
        tick->setFocusPolicy(Qt::NoFocus);
        rw::bindCheckBox(tick, ns, rw::needsTickField(task));
        auto* mins = new QLabel(m_needsView);
        mins->setObjectName(QStringLiteral("dbtT%1").arg(task));
        mins->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        mins->setFixedWidth(rw::kNeedsMinutesColumnWidth);
        mins->setAccessibleName(rw::needsTaskCaption(task) + QStringLiteral(" minutes"));
        rw::bindLabel(mins, ns, rw::needsMinutesField(task), minutesText);
        grid->addWidget(tick, task - 1, 0);
        grid->addWidget(mins, task - 1, 1);
    }
    auto* total = bold(new QLabel(m_needsView));
    total->setObjectName(QStringLiteral("dbtTotalMins"));
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    total->setFixedWidth(rw::kNeedsMinutesColumnWidth);
    total->setAccessibleName(QStringLiteral("Total minutes"));
    rw::bindLabel(total, ns, QStringLiteral("TotalMins"), minutesText);
    grid->addWidget(total, NeedsEditor::kTaskCount, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(NeedsEditor::kTaskCount + 1, 1);

    m_needsEditor = new NeedsEditor(page);
    auto* editorHolder = new QWidget(page);
    auto* holderBox = new QVBoxLayout(editorHolder);
    holderBox->setContentsMargins(0, 0, 0, 0);
    holderBox->addWidget(m_needsEditor);
    holderBox->addStretch(1);

    m_needsStack = new QStackedWidget(page);
    m_needsStack->setObjectName(QStringLiteral("NeedsStack"));
    m_needsStack->addWidget(m_needsView);
    m_needsStack->addWidget(editorHolder);

    m_needsEditButton = makeButton(QStringLiteral("EDIT"), "btnNeedsEdit", page);
    m_needsBackButton = makeButton(QStringLiteral("BACK"), "btnNeedsBack", page);
    m_needsBackButton->setToolTip(QStringLiteral("go back to customer details"));
    m_needsSaveButton = makeButton(QStringLiteral("UPDATE"), "btnSaveNeeds", page);
    m_needsSaveButton->setToolTip(QStringLiteral("save the needs assessment"));
    m_needsCancelButton = makeButton(QStringLiteral("CANCEL"), "btnCancelNeeds", page);
    m_needsCancelButton->setToolTip(QStringLiteral("cancel needs assessment changes"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_needsEditButton, m_needsSaveButton, m_needsBackButton, m_needsCancelButton})
        buttons->addWidget(b);
    buttons->addStretch(1);

    auto* v = new QVBoxLayout(page);
    v->addLayout(headings);
    v->addWidget(m_needsStack, 1);
    v->addLayout(buttons);
    return page;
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
    m_comments->setReadOnly(!entering);
    m_needsStack->setCurrentIndex(entering || state == State::NeedsEditing ? 1 : 0);
}

void CustomerSection::hideNeedsEditor()
{
    m_needsEditor->clear();
    m_needsStack->setCurrentIndex(0);
}

QList<QWidget*> CustomerSection::checkedBoxes() const { return {m_firstNameEdit, m_surnameEdit, m_postcodeEdit, m_phoneEdit}; }

bool CustomerSection::enter()
{
    setState(State::View);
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
    setEditFlag(false);
    if (!attempt([this] { customers()->insert(); },
                 QStringLiteral("Unable to insert a new customer record. [RWL:L01743]")))
        return;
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
    m_needsEditor->load(*needs());
    setState(State::Editing);
    m_firstNameEdit->setFocus();
}

void CustomerSection::onSaveClicked()
{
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
        if (!isEditing(customers()))
            services().data->customerSource()->ensureEditing();
        customers()->setValue(QStringLiteral("BusinessName"), kNotRequired);
    } catch (const rw::DbError&) {
        writeFailed();
        backToView();
        return;
    }

    QList<std::pair<QWidget*, bool>> checks;
    for (QLineEdit* box : {m_firstNameEdit, m_surnameEdit, m_postcodeEdit, m_phoneEdit})
        checks.append({box, !rw::trimBlanksAndControls(box->text()).isEmpty()});
    const int rejected = checkEntries(checks);
    if (rejected > 0) {
        rw::Messages::error(rw::invalidEntriesMessage(rejected, QStringLiteral("L01858")));
        return;
    }

    // Each write stands on its own: a client that was written stays written when its
    // needs row then fails, so what the user typed is never lost; the needs row can be
    // made later from the needs page.
    try {
        customers()->post();
        const int key = customers()->field(QStringLiteral("BusinessUnique")).asInteger();
        if (!updating) {
            needs()->insert();
            needs()->setValue(QStringLiteral("CustomerID"), key);
            needs()->post();
        }
        if (needs()->locate(QStringLiteral("CustomerID"), key)) {
            needs()->edit();
            m_needsEditor->write(*needs());
            needs()->post();
        } else {
            rw::Messages::error(kNoNeedsRow);
        }
    } catch (const rw::DbError&) {
        // Unwritten needs values go with the editor; the client keeps its own.
        needs()->cancel();
        writeFailed();
    }
    backToView();
}

void CustomerSection::onCancelClicked()
{
    clearMarks(checkedBoxes());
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

    const int key = customers()->field(QStringLiteral("BusinessUnique")).asInteger();
    if (!attempt([this] { customers()->remove(); },
                 QStringLiteral("Unable to delete specified record from customer database. [RWL:L01480]")))
        return;
    if (customers()->isEmpty())
        enableRecordButtons(false);

    // The needs table now follows the next client, so the deleted client's row is
    // found by its key in the table itself.
    try {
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
    setState(State::NeedsEditing);
    try {
        m_needsEditor->load(*needs());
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
        if (!isEditing(needs()))
            needs()->edit();
        m_needsEditor->write(*needs());
        needs()->post();
    } catch (const rw::DbError& e) {
        // The row stays in editing: UPDATE can be tried again, or CANCEL pressed.
        rw::Messages::error(e.text());
        return;
    }
    hideNeedsEditor();
    setState(State::NeedsView);
}

void CustomerSection::onCancelNeedsClicked()
{
    needs()->cancel();
    hideNeedsEditor();
    setState(State::NeedsView);
}

void CustomerSection::onNeedsBackClicked() { setState(State::View); }

// ---------------------------------------------------------------- formatting

void CustomerSection::exitBox(int index, Case letterCase)
{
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
