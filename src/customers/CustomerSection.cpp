#include "customers/CustomerSection.h"

#include "customers/NeedsEditor.h"
#include "database/Query.h"
#include "database/RTData.h"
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

TCustomerSection::TCustomerSection(const rw::Services& services, QWidget* parent)
    : rw::RecordSection(services, parent)
{
    setObjectName(QStringLiteral("CustomerSection"));
    buildUi();
    setLooks(m_pages, {m_navigator, m_pnlSearch, m_pnlButtons, m_pnlSave, m_btnCommentBack, m_btnNeedsEdit,
                       m_btnNeedsBack, m_btnNeedsUpdate, m_btnNeedsCancel});
    setRecordButtons({m_btnDelete, m_btnEdit, m_btnSearch, m_btnComments, m_btnViewNeeds});
    setState(State::View);
}

rw::Table* TCustomerSection::customers() const { return services().data->TableCustomer(); }
rw::Table* TCustomerSection::needs() const { return services().data->TableNeeds(); }

// ---------------------------------------------------------------- building

void TCustomerSection::buildUi()
{
    rw::DataSource* ds = services().data->dsCustomer();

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
    m_tsDetails = buildDetailsPage();
    m_tsAmend = buildAmendPage();
    m_tsComments = buildCommentsPage();
    m_tsNeeds = buildNeedsPage();
    m_pages->addTab(m_tsDetails, QStringLiteral("Customer Details"));
    m_pages->addTab(m_tsAmend, QStringLiteral("Amending Customer Details"));
    m_pages->addTab(m_tsComments, QStringLiteral("Comments"));
    m_pages->addTab(m_tsNeeds, QStringLiteral("Needs Assessment"));

    // The three button groups: SEARCH; INSERT, DELETE, EDIT, HOME; SAVE, CANCEL.
    m_btnSearch = makeButton(QStringLiteral("SEARCH"), "btnCustSearch");
    m_pnlSearch = buttonGroup("pnlCustSearch", {m_btnSearch}, Qt::Vertical);
    m_btnInsert = makeButton(QStringLiteral("INSERT"), "btnCustInsert");
    m_btnDelete = makeButton(QStringLiteral("DELETE"), "btnCustDelete");
    m_btnEdit = makeButton(QStringLiteral("EDIT"), "btnCustEdit");
    m_btnHome = makeButton(QStringLiteral("HOME"), "BitBtn7");
    m_pnlButtons = buttonGroup("pnlCustButtons", {m_btnInsert, m_btnDelete, m_btnEdit, m_btnHome}, Qt::Vertical);
    m_btnSave = makeButton(QStringLiteral("SAVE"), "btnCustSave");
    m_btnCancel = makeButton(QStringLiteral("CANCEL"), "btnCustCancel");
    m_pnlSave = buttonGroup("pnlCustSave", {m_btnSave, m_btnCancel}, Qt::Vertical);

    auto* side = new QVBoxLayout;
    side->addWidget(m_pnlSearch);
    side->addSpacing(12);
    side->addWidget(m_pnlButtons);
    side->addWidget(m_pnlSave);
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

    connect(m_btnSearch, &QPushButton::clicked, this, &TCustomerSection::btnCustSearchClick);
    connect(m_btnInsert, &QPushButton::clicked, this, &TCustomerSection::btnCustInsertClick);
    connect(m_btnDelete, &QPushButton::clicked, this, &TCustomerSection::btnCustDeleteClick);
    connect(m_btnEdit, &QPushButton::clicked, this, &TCustomerSection::btnCustEditClick);
    connect(m_btnHome, &QPushButton::clicked, this, &TCustomerSection::BitBtn7Click);
    connect(m_btnSave, &QPushButton::clicked, this, &TCustomerSection::btnCustSaveClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &TCustomerSection::btnCustCancelClick);
    connect(m_btnComments, &QPushButton::clicked, this, &TCustomerSection::viewcustcommentClick);
    connect(m_btnCommentBack, &QPushButton::clicked, this, &TCustomerSection::btnCustCommentBackClick);
    connect(m_btnViewNeeds, &QPushButton::clicked, this, &TCustomerSection::btnViewNeedsClick);
    connect(m_btnNeedsEdit, &QPushButton::clicked, this, &TCustomerSection::btnNeedsEditClick);
    connect(m_btnNeedsUpdate, &QPushButton::clicked, this, &TCustomerSection::btnSaveNeedsClick);
    connect(m_btnNeedsCancel, &QPushButton::clicked, this, &TCustomerSection::btnCancelNeedsClick);
    connect(m_btnNeedsBack, &QPushButton::clicked, this, &TCustomerSection::btnNeedsBackClick);
}

// Escape leaves the read-only pages. It drops nothing typed: not a client being entered
// or changed, nor needs being changed.
void TCustomerSection::escapePressed()
{
    if (m_state == State::CommentsView)
        btnCustCommentBackClick();
    else if (m_state == State::NeedsView)
        btnNeedsBackClick();
}

QWidget* TCustomerSection::buildDetailsPage()
{
    rw::DataSource* ds = services().data->dsCustomer();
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

    m_btnViewNeeds = makeButton(QStringLiteral("VIEW NEEDS"), "btnViewNeeds", page);
    m_btnComments = makeButton(QStringLiteral("COMMENTS"), "viewcustcomment", page);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnViewNeeds);
    buttons->addWidget(m_btnComments);
    buttons->addStretch(1);

    auto* v = new QVBoxLayout(page);
    v->addLayout(form);
    v->addStretch(1);
    v->addLayout(buttons);
    return page;
}

QWidget* TCustomerSection::buildAmendPage()
{
    rw::DataSource* ds = services().data->dsCustomer();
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
    const std::function<void()> exits[] = {[this] { DBEdit1Exit(); }, [this] { DBEdit2Exit(); },
                                           [this] { DBEdit3Exit(); }, [this] { DBEdit4Exit(); },
                                           [this] { DBEdit5Exit(); }, [this] { DBEdit6Exit(); },
                                           [this] { DBEdit7Exit(); }};
    for (int i = 0; i < 7; ++i)
        onExit(m_boxes[i], exits[i]);
    m_edFirst = m_boxes[0];
    m_edSurname = m_boxes[1];
    m_edPostcode = m_boxes[6];
    m_edPhone = m_boxes[8];
    return page;
}

QWidget* TCustomerSection::buildCommentsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsCustComments"));
    m_comments = new QTextEdit(page);
    m_comments->setObjectName(QStringLiteral("dbreCustComments"));
    m_comments->setAccessibleName(QStringLiteral("Comments"));
    m_comments->setTabChangesFocus(true);
    rw::bindRichTextEdit(m_comments, services().data->dsCustomer(), QStringLiteral("Comments"));
    m_btnCommentBack = makeButton(QStringLiteral("BACK"), "btnCustCommentBack", page);

    auto* v = new QVBoxLayout(page);
    v->addWidget(makeCaption(QStringLiteral("Comments:"), m_comments, page));
    v->addWidget(m_comments, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(m_btnCommentBack);
    row->addStretch(1);
    v->addLayout(row);
    return page;
}

QWidget* TCustomerSection::buildNeedsPage()
{
    rw::DataSource* ns = services().data->dsNeeds();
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
    for (int task = 1; task <= TNeedsEditor::TaskCount; ++task) {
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
    grid->addWidget(total, TNeedsEditor::TaskCount, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(TNeedsEditor::TaskCount + 1, 1);

    m_needsEditor = new TNeedsEditor(page);
    auto* editorHolder = new QWidget(page);
    auto* holderBox = new QVBoxLayout(editorHolder);
    holderBox->setContentsMargins(0, 0, 0, 0);
    holderBox->addWidget(m_needsEditor);
    holderBox->addStretch(1);

    m_needsStack = new QStackedWidget(page);
    m_needsStack->setObjectName(QStringLiteral("NeedsStack"));
    m_needsStack->addWidget(m_needsView);
    m_needsStack->addWidget(editorHolder);

    m_btnNeedsEdit = makeButton(QStringLiteral("EDIT"), "btnNeedsEdit", page);
    m_btnNeedsBack = makeButton(QStringLiteral("BACK"), "btnNeedsBack", page);
    m_btnNeedsBack->setToolTip(QStringLiteral("go back to customer details"));
    m_btnNeedsUpdate = makeButton(QStringLiteral("UPDATE"), "btnSaveNeeds", page);
    m_btnNeedsUpdate->setToolTip(QStringLiteral("save the needs assessment"));
    m_btnNeedsCancel = makeButton(QStringLiteral("CANCEL"), "btnCancelNeeds", page);
    m_btnNeedsCancel->setToolTip(QStringLiteral("cancel needs assessment changes"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_btnNeedsEdit, m_btnNeedsUpdate, m_btnNeedsBack, m_btnNeedsCancel})
        buttons->addWidget(b);
    buttons->addStretch(1);

    auto* v = new QVBoxLayout(page);
    v->addLayout(headings);
    v->addWidget(m_needsStack, 1);
    v->addLayout(buttons);
    return page;
}

// ---------------------------------------------------------------- states

void TCustomerSection::setState(State state)
{
    m_state = state;
    const bool entering = state == State::Inserting || state == State::Editing;
    switch (state) {
    case State::View: showLook({m_tsDetails, {}, {m_navigator, m_pnlSearch, m_pnlButtons}}); break;
    case State::CommentsView: showLook({m_tsComments, {}, {m_btnCommentBack}}); break;
    case State::NeedsView: showLook({m_tsNeeds, {}, {m_btnNeedsEdit, m_btnNeedsBack}}); break;
    case State::NeedsEditing: showLook({m_tsNeeds, {}, {m_btnNeedsUpdate, m_btnNeedsCancel}}); break;
    case State::Inserting:
    case State::Editing: showLook({m_tsAmend, {m_tsComments, m_tsNeeds}, {m_pnlSave}}); break;
    }
    m_comments->setReadOnly(!entering);
    m_needsStack->setCurrentIndex(entering || state == State::NeedsEditing ? 1 : 0);
}

void TCustomerSection::hideNeedsEditor()
{
    m_needsEditor->clear();
    m_needsStack->setCurrentIndex(0);
}

QList<QWidget*> TCustomerSection::checkedBoxes() const { return {m_edFirst, m_edSurname, m_edPostcode, m_edPhone}; }

bool TCustomerSection::enter()
{
    setState(State::View);
    if (customers()->isEmpty())
        enableRecordButtons(false);
    return true;
}

// ---------------------------------------------------------------- handlers

void TCustomerSection::BitBtn7Click() { emit homeRequested(); }

void TCustomerSection::btnCustSearchClick()
{
    if (!needRecord(customers(), QStringLiteral("Unable to search = no customer records in database. [RWL:L00775]")))
        return;
    runSearch(false, {m_navigator, m_pnlButtons, m_pnlSearch});
}

void TCustomerSection::btnCustInsertClick()
{
    setEditFlag(false);
    if (!attempt([this] { customers()->insert(); },
                 QStringLiteral("Unable to insert a new customer record. [RWL:L01743]")))
        return;
    m_needsEditor->clear();
    setState(State::Inserting);
    m_edFirst->setFocus();
}

void TCustomerSection::btnCustEditClick()
{
    if (!needRecord(customers(), QStringLiteral("Unable to EDIT as there are no customer records. [RWL:L01697]")))
        return;
    setEditFlag(true);
    if (!attempt([this] { customers()->edit(); }, QStringLiteral("Unable to EDIT the customer record. [RWL:L01718]")))
        return;
    m_needsEditor->load(*needs());
    setState(State::Editing);
    m_edFirst->setFocus();
}

void TCustomerSection::btnCustSaveClick()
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
            services().data->dsCustomer()->ensureEditing();
        customers()->setValue(QStringLiteral("BusinessName"), kNotRequired);
    } catch (const rw::DbError&) {
        writeFailed();
        backToView();
        return;
    }

    QList<std::pair<QWidget*, bool>> checks;
    for (QLineEdit* box : {m_edFirst, m_edSurname, m_edPostcode, m_edPhone})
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

void TCustomerSection::btnCustCancelClick()
{
    clearMarks(checkedBoxes());
    customers()->cancel();
    hideNeedsEditor();
    setState(State::View);
}

void TCustomerSection::btnCustDeleteClick()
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

void TCustomerSection::viewcustcommentClick() { setState(State::CommentsView); }

void TCustomerSection::btnCustCommentBackClick() { setState(State::View); }

void TCustomerSection::btnViewNeedsClick() { setState(State::NeedsView); }

void TCustomerSection::btnNeedsEditClick()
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

void TCustomerSection::btnSaveNeedsClick()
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

void TCustomerSection::btnCancelNeedsClick()
{
    needs()->cancel();
    hideNeedsEditor();
    setState(State::NeedsView);
}

void TCustomerSection::btnNeedsBackClick() { setState(State::View); }

// ---------------------------------------------------------------- formatting

void TCustomerSection::exitBox(int index, Case letterCase)
{
    formatEntry(m_boxes.at(index), letterCase, m_boxLinks.at(index));
}

void TCustomerSection::DBEdit1Exit() { exitBox(0, Case::Title); }
void TCustomerSection::DBEdit2Exit() { exitBox(1, Case::Title); }
void TCustomerSection::DBEdit3Exit() { exitBox(2, Case::Title); }
void TCustomerSection::DBEdit4Exit() { exitBox(3, Case::Title); }
void TCustomerSection::DBEdit5Exit() { exitBox(4, Case::Title); }
void TCustomerSection::DBEdit6Exit() { exitBox(5, Case::Title); }
void TCustomerSection::DBEdit7Exit() { exitBox(6, Case::Upper); }
