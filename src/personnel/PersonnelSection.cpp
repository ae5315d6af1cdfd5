#include "personnel/PersonnelSection.h"

#include "database/Database.h"
#include "database/Query.h"
#include "database/DataModule.h"
#include "database/Shared.h"
#include "dataui/DataControls.h"
#include "dataui/PictureDialog.h"
#include "personnel/NationalInsuranceEdit.h"
#include "platform/MessageService.h"
#include "records/DateBox.h"
#include "records/RecordTexts.h"
#include "records/RichText.h"
#include "scheduling/core/StoreQueries.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace rw {

namespace {
const QString kDateFormat = QStringLiteral("dd/MM/yyyy");
const QDate kDefaultBirthDate(1980, 1, 1);

QString field(const char* name) { return QString::fromLatin1(name); }

QLabel* makePhoto(const char* name, QWidget* parent)
{
    auto* photo = new QLabel(parent);
    photo->setObjectName(QString::fromLatin1(name));
    photo->setFixedSize(101, 101);
    photo->setFrameShape(QFrame::Box);
    photo->setScaledContents(true); // the picture is stretched to the box
    photo->setAccessibleName(QStringLiteral("Photo"));
    return photo;
}

} // namespace

PersonnelSection::PersonnelSection(const rw::RecordServices& services, const EmployeeLinks& links, QWidget* parent)
    : rw::RecordSection(services, parent), m_employeeLinks(links)
{
    setObjectName(QStringLiteral("tsPersonnelSection"));
    rw::DataSource* ds = services.data->personnelSource();
    m_employeeNames = new rw::Query(this);
    m_employeeNames->setObjectName(QStringLiteral("EmployeeNamesQuery"));
    m_employeeNames->setSql(QStringLiteral("Select PersonalUnique, Firstname, Surname From personaldetails"));

    // Header: first name over surname, in every state.
    m_headFirstName = headerLine("DBTextFirstname", ds, field("Firstname"));
    m_headSurname = headerLine("DBTextSurname", ds, field("Surname"));

    // The three button groups of the View state and the SAVE/CANCEL pair.
    m_navigator = new rw::DBNavigator(this);
    m_navigator->setObjectName(QStringLiteral("DBNavigator1"));
    m_navigator->setDataSource(ds);

    m_searchButton = makeButton(QStringLiteral("SEARCH"), "btnPersonalSearch");
    m_searchPanel = buttonGroup("pnlSearch", {m_searchButton}, Qt::Horizontal);
    m_addButton = makeButton(QStringLiteral("INSERT"), "btnPersonalAdd");
    m_deleteButton = makeButton(QStringLiteral("DELETE"), "btnPersonalDelete");
    m_editButton = makeButton(QStringLiteral("EDIT"), "btnPersonalEdit");
    m_homeButton = makeButton(QStringLiteral("HOME"), "btnPersonalBack");
    m_buttonsPanel = buttonGroup("pnlButtons", {m_addButton, m_deleteButton, m_editButton, m_homeButton},
                                 Qt::Horizontal);
    m_saveNewButton = makeButton(QStringLiteral("SAVE"), "btnSaveNew");
    m_cancelButton = makeButton(QStringLiteral("CANCEL"), "btnPersonalCancel");
    m_savePanel = buttonGroup("pnlSave", {m_saveNewButton, m_cancelButton}, Qt::Horizontal);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pcPersonal"));
    buildViewPage();
    buildEditPage();
    m_healthPage = buildMemoPage(QStringLiteral("Health"), field("Health"), m_healthEdit, m_closeHealthButton, "DBRichEdit1",
                             "btnCloseHealth");
    m_healthPage->setObjectName(QStringLiteral("tsHealth"));
    m_commentsPage = buildMemoPage(QStringLiteral("Comments"), field("Comments"), m_commentsEdit, m_closeCommentsButton,
                               "DBRichEdit2", "btnCloseComments");
    m_commentsPage->setObjectName(QStringLiteral("tsComments"));
    m_pages->addTab(m_detailsPage, QStringLiteral("Personal Details"));
    m_pages->addTab(m_amendPage, QStringLiteral("Amending Personal Details"));
    m_pages->addTab(m_healthPage, QStringLiteral("Health"));
    m_pages->addTab(m_commentsPage, QStringLiteral("Comments"));

    auto* header = new QVBoxLayout;
    header->setSpacing(0);
    header->addWidget(m_headFirstName);
    header->addWidget(m_headSurname);
    auto* topRow = new QHBoxLayout;
    topRow->addLayout(header, 1);
    topRow->addWidget(m_navigator, 0, Qt::AlignBottom);
    topRow->addWidget(m_searchPanel, 0, Qt::AlignBottom);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(m_buttonsPanel);
    bottomRow->addWidget(m_savePanel);
    bottomRow->addStretch(1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(topRow);
    main->addWidget(m_pages, 1);
    main->addLayout(bottomRow);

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
    connect(m_nationalInsuranceEdit, &NationalInsuranceEdit::refused, this, [this] {
        if (m_state == State::Inserting || m_state == State::Editing)
            m_pages->setCurrentWidget(m_amendPage);
    });

    setLooks(m_pages, {m_navigator, m_searchPanel, m_buttonsPanel, m_savePanel, m_closeHealthButton, m_closeCommentsButton});
    setRecordButtons({m_deleteButton, m_editButton, m_searchButton, m_viewHealthButton, m_viewCommentsButton});
    setState(State::View);
}

void PersonnelSection::buildViewPage()
{
    m_detailsPage = new QWidget(this);
    m_detailsPage->setObjectName(QStringLiteral("tsPersonalDetails"));
    rw::DataSource* ds = services().data->personnelSource();
    auto dateText = [](const rw::Field& f) {
        const QDate d = f.asDate();
        return d.isValid() ? d.toString(kDateFormat) : QString();
    };
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    auto row = [&](const QString& caption, const char* fieldName, bool isDate = false) {
        auto* value = new QLabel(m_detailsPage);
        value->setObjectName(QStringLiteral("DBText") + QString::fromLatin1(fieldName));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setMinimumWidth(220);
        if (isDate)
            rw::bindLabel(value, ds, field(fieldName), dateText);
        else
            rw::bindLabel(value, ds, field(fieldName));
        if (caption.isEmpty()) {
            form->addRow(QString(), value);
        } else {
            auto* label = new QLabel(caption, m_detailsPage);
            label->setBuddy(value);
            value->setAccessibleName(caption.chopped(1));
            form->addRow(label, value);
        }
        return value;
    };
    row(QStringLiteral("Address:"), "Address1");
    row(QString(), "Address2")->setAccessibleName(QStringLiteral("Address line 2"));
    row(QStringLiteral("Town/City:"), "Address3");
    row(QStringLiteral("County:"), "County");
    row(QStringLiteral("Post Code:"), "Postcode");
    row(QStringLiteral("Date of Birth:"), "DOB", true);
    row(QStringLiteral("Next of Kin:"), "Nextofkin");
    row(QStringLiteral("Email:"), "Email");
    row(QStringLiteral("Nat. Insurance:"), "NatInsuranceNo");
    row(QStringLiteral("Phone:"), "Telephone");
    row(QStringLiteral("Mobile:"), "Mobile");
    row(QStringLiteral("Join Date:"), "Joindate", true);

    m_photo = makePhoto("DBImage1", m_detailsPage);
    rw::bindPicture(m_photo, ds, field("Image"));
    m_viewHealthButton = makeButton(QStringLiteral("HEALTH"), "viewhealth", m_detailsPage);
    m_viewCommentsButton = makeButton(QStringLiteral("COMMENTS"), "viewcomment", m_detailsPage);

    auto* side = new QVBoxLayout;
    side->addWidget(m_photo, 0, Qt::AlignHCenter);
    side->addStretch(1);
    side->addWidget(m_viewHealthButton);
    side->addWidget(m_viewCommentsButton);
    auto* page = new QHBoxLayout(m_detailsPage);
    page->addLayout(form, 1);
    page->addLayout(side);
}

void PersonnelSection::buildEditPage()
{
    m_amendPage = new QWidget(this);
    m_amendPage->setObjectName(QStringLiteral("tsAmendPersonal"));
    rw::DataSource* ds = services().data->personnelSource();

    auto box = [&](const char* name, const char* fieldName) {
        auto* e = new QLineEdit(m_amendPage);
        e->setObjectName(QString::fromLatin1(name));
        m_links.insert(e, rw::bindLineEdit(e, ds, field(fieldName)));
        return e;
    };
    m_firstNameEdit = box("DBEdit1", "Firstname");
    m_surnameEdit = box("DBEdit2", "Surname");
    m_addressFirstLineEdit = box("DBEdit3", "Address1");
    m_addressSecondLineEdit = box("DBEdit4", "Address2");
    m_townEdit = box("DBEdit5", "Address3");
    m_countyEdit = box("DBEdit6", "County");
    m_postcodeEdit = box("DBEdit7", "Postcode");
    m_emailEdit = box("DBEdit8", "Email");
    m_nextOfKinEdit = box("DBEdit9", "Nextofkin");
    m_telephoneEdit = box("DBEdit10", "Telephone");
    m_mobileEdit = box("DBEdit11", "Mobile");

    m_nationalInsuranceEdit = new NationalInsuranceEdit(m_amendPage);
    m_nationalInsuranceEdit->setObjectName(QStringLiteral("NImask"));
    auto picker = [&](const char* name) {
        auto* d = new rw::DateBox(m_amendPage);
        d->setObjectName(QString::fromLatin1(name));
        d->setDisplayFormat(kDateFormat);
        return d;
    };
    m_birthDateEdit = picker("dobedit");
    m_joinDateEdit = picker("joinedit");

    m_photoEdit = makePhoto("DBImage2", m_amendPage);
    m_photoEdit->setFocusPolicy(Qt::StrongFocus); // Enter or Space opens the picture dialog too
    m_photoEdit->setToolTip(QStringLiteral("double-click to edit"));
    rw::bindPicture(m_photoEdit, ds, field("Image"));
    m_photoEdit->installEventFilter(this);
    auto* photoCaption = new QLabel(QStringLiteral("double-click to edit"), m_amendPage);
    photoCaption->setObjectName(QStringLiteral("lblPhotoHint"));
    photoCaption->setBuddy(m_photoEdit);

    auto labelled = [&](QFormLayout* form, const QString& caption, QWidget* w) {
        auto* label = new QLabel(caption, m_amendPage);
        label->setBuddy(w);
        w->setAccessibleName(caption.chopped(1));
        form->addRow(label, w);
    };
    auto* left = new QFormLayout;
    left->setLabelAlignment(Qt::AlignRight);
    labelled(left, QStringLiteral("First Name:"), m_firstNameEdit);
    labelled(left, QStringLiteral("Surname:"), m_surnameEdit);
    labelled(left, QStringLiteral("Address:"), m_addressFirstLineEdit);
    left->addRow(QString(), m_addressSecondLineEdit);
    m_addressSecondLineEdit->setAccessibleName(QStringLiteral("Address line 2"));
    labelled(left, QStringLiteral("Town/City:"), m_townEdit);
    labelled(left, QStringLiteral("County:"), m_countyEdit);
    labelled(left, QStringLiteral("Post Code:"), m_postcodeEdit);
    labelled(left, QStringLiteral("Date of Birth:"), m_birthDateEdit);

    auto* right = new QFormLayout;
    right->setLabelAlignment(Qt::AlignRight);
    labelled(right, QStringLiteral("Next of Kin:"), m_nextOfKinEdit);
    labelled(right, QStringLiteral("Email:"), m_emailEdit);
    labelled(right, QStringLiteral("Nat. Insurance:"), m_nationalInsuranceEdit);
    labelled(right, QStringLiteral("Phone:"), m_telephoneEdit);
    labelled(right, QStringLiteral("Mobile:"), m_mobileEdit);
    labelled(right, QStringLiteral("Started Employment:"), m_joinDateEdit);

    auto* photoColumn = new QVBoxLayout;
    photoColumn->addWidget(m_photoEdit, 0, Qt::AlignHCenter);
    photoColumn->addWidget(photoCaption, 0, Qt::AlignHCenter);
    auto* rightColumn = new QVBoxLayout;
    rightColumn->addLayout(photoColumn);
    rightColumn->addLayout(right);
    rightColumn->addStretch(1);
    auto* leftColumn = new QVBoxLayout;
    leftColumn->addLayout(left);
    leftColumn->addStretch(1);
    auto* page = new QHBoxLayout(m_amendPage);
    // The right column's captions are longer, so it gets the larger share.
    page->addLayout(leftColumn, 4);
    page->addSpacing(8);
    page->addLayout(rightColumn, 5);

    // From First Name down the left column, then down the right one.
    const QList<QWidget*> order{m_firstNameEdit, m_surnameEdit, m_addressFirstLineEdit, m_addressSecondLineEdit, m_townEdit, m_countyEdit,  m_postcodeEdit,
                                m_birthDateEdit, m_photoEdit, m_nextOfKinEdit, m_emailEdit, m_nationalInsuranceEdit,  m_telephoneEdit, m_mobileEdit, m_joinDateEdit};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Every entry box starts white; the save check colours the ones it examines.
    QList<QWidget*> entries = order;
    entries.removeOne(m_photoEdit);
    clearMarks(entries);

    onExit(m_firstNameEdit, [this] { onFirstNameEdited(); });
    onExit(m_surnameEdit, [this] { onSurnameEdited(); });
    onExit(m_addressFirstLineEdit, [this] { onAddressFirstLineEdited(); });
    onExit(m_addressSecondLineEdit, [this] { onAddressSecondLineEdited(); });
    onExit(m_townEdit, [this] { onTownEdited(); });
    onExit(m_countyEdit, [this] { onCountyEdited(); });
    onExit(m_postcodeEdit, [this] { onPostcodeEdited(); });
    onExit(m_nextOfKinEdit, [this] { onNextOfKinEdited(); });
}

QWidget* PersonnelSection::buildMemoPage(const QString& caption, const QString& fieldName, QTextEdit*& edit,
                                         QPushButton*& back, const char* editName, const char* backName)
{
    auto* page = new QWidget(this);
    edit = new QTextEdit(page);
    edit->setObjectName(QString::fromLatin1(editName));
    edit->setAccessibleName(caption);
    edit->setAcceptRichText(true);
    edit->setTabChangesFocus(true);
    rw::bindRichTextEdit(edit, services().data->personnelSource(), fieldName);
    auto* label = new QLabel(caption + QLatin1Char(':'), page);
    label->setBuddy(edit);
    back = makeButton(QStringLiteral("BACK"), backName, page);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(label);
    layout->addWidget(edit, 1);
    layout->addWidget(back, 0, Qt::AlignLeft);
    return page;
}

rw::Table* PersonnelSection::table() const { return services().data->personnelTable(); }

rw::SectionPlace PersonnelSection::place() const
{
    return {QStringLiteral("tsPersonnel"), tr("Personnel"), 1, QStringLiteral("btnPersonnel"), tr("Personnel"),
            tr("click to see employees"), rw::SectionPlace::Colour::Green, 0, 2};
}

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

bool PersonnelSection::enter()
{
    setState(State::View);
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
    setEditFlag(false);
    if (!attempt([this] { table()->insert(); }, QStringLiteral("Unable to insert a new record. [RWL:L00816]")))
        return;
    setState(State::Inserting);
    m_firstNameEdit->setFocus(Qt::OtherFocusReason);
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
    m_nationalInsuranceEdit->setStoredText(table()->field(field("NatInsuranceNo")).asString());
    // A record without a date shows none and keeps none, unless the user picks one.
    m_birthDateEdit->setDateOrNull(table()->field(field("DOB")).asDate());
    m_joinDateEdit->setDateOrNull(table()->field(field("Joindate")).asDate());
}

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

    auto filled = [](QLineEdit* box) { return !rw::trimBlanksAndControls(box->text()).isEmpty(); };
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
        rejected = qMax(rejected, 1);
    }

    if (rejected > 0) {
        rw::Messages::error(rw::invalidEntriesMessage(rejected, QStringLiteral("L01396")));
        return;
    }

    // The employee's visits are filed under their schedule name: one that another
    // employee has already would put both employees' visits on one schedule.
    const QString schedName = rw::schedName(table()->field(field("Firstname")).asString(),
                                            table()->field(field("Surname")).asString());
    ScheduleNameCheck check;
    try {
        check = checkScheduleName(schedName);
    } catch (const rw::DbError& e) {
        rw::Messages::error(e.text());
        return;
    }
    if (!check.sharing.isEmpty() && !scheduleNameAccepted(schedName, check.sharing))
        return;
    writeRecord(check.stored, schedName);
    setState(State::View);
    clearMarks(checkedBoxes());
    if (!table()->isEmpty())
        enableRecordButtons(true);
}

void PersonnelSection::onCancelClicked()
{
    clearMarks(checkedBoxes());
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
    if (!attempt([this] { table()->remove(); }, QStringLiteral("Unable to delete specified record. [RWL:L00856]")))
        return;
    if (table()->isEmpty())
        enableRecordButtons(false);
    if (m_employeeLinks.notices)
        emit m_employeeLinks.notices->employeesChanged();
}


PersonnelSection::ScheduleNameCheck PersonnelSection::checkScheduleName(const QString& schedName)
{
    const bool inserting = table()->state() == rw::Dataset::State::Insert;
    const qint64 own = inserting ? -1 : table()->field(field("PersonalUnique")).asLargeInt();
    ScheduleNameCheck check;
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

bool PersonnelSection::scheduleNameAccepted(const QString& schedName, const QStringList& sharing)
{
    rw::ShownMessage question;
    question.type = rw::MsgType::Warning;
    QString text = QStringLiteral("The schedule name \"%1\" is already that of %2: their visits and this employee's "
                                  "would show on one schedule.")
                       .arg(schedName, sharing.join(QStringLiteral(", ")));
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
void PersonnelSection::writeRecord(const QString& storedName, const QString& schedName)
{
    const bool renamed = !storedName.isEmpty() && storedName != schedName;
    rw::sched::StoreQueries* store = m_employeeLinks.store;
    const bool written = attempt(
        [&] {
            rw::Transaction transaction(table()->databaseName());
            if (renamed && store) {
                for (rw::Query* q : {store->dropDoubledLinksQuery, store->renameScheduleQuery}) {
                    q->setDatabaseName(table()->databaseName());
                    q->setParam(QStringLiteral("OldName"), storedName);
                    q->setParam(QStringLiteral("NewName"), schedName);
                    q->execSql();
                }
            }
            table()->post();
            transaction.commit();
        },
        editFlag() ? QStringLiteral("Unable to update record in Personnel database [RWL:L01409]")
                   : QStringLiteral("Unable to save new record in Personnel database [RWL:L01411]"));
    if (!written || !m_employeeLinks.notices)
        return;
    if (renamed && store)
        emit m_employeeLinks.notices->scheduleRenamed(storedName, schedName);
    if (renamed || storedName.isEmpty())
        emit m_employeeLinks.notices->employeesChanged();
}

void PersonnelSection::onViewHealthClicked() { setState(State::HealthView); }
void PersonnelSection::onViewCommentsClicked() { setState(State::CommentsView); }
void PersonnelSection::onCloseHealthClicked() { setState(State::View); }
void PersonnelSection::onCloseCommentsClicked() { setState(State::View); }

void PersonnelSection::onPhotoDoubleClicked()
{
    if (m_state != State::Inserting && m_state != State::Editing)
        return;
    const QString working = services().workingFolder.isEmpty() ? rw::currentWorkingFolder() : services().workingFolder;
    const rw::PictureChoice choice = rw::choosePicture(this, working);
    if (choice.outcome == rw::PictureOutcome::Cancelled)
        return;
    try {
        if (choice.outcome == rw::PictureOutcome::Chosen && services().data->personnelSource()->ensureEditing()) {
            table()->setValue(field("Image"), choice.stored);
            return;
        }
    } catch (const rw::DbError&) {
    }
    rw::Messages::error(QStringLiteral("There was a problem while opening the picture dialog [RWL:L01226]"));
}

void PersonnelSection::exitBox(QLineEdit* box, Case letterCase) { formatEntry(box, letterCase, m_links.value(box)); }

void PersonnelSection::onFirstNameEdited() { exitBox(m_firstNameEdit, Case::Title); }
void PersonnelSection::onSurnameEdited() { exitBox(m_surnameEdit, Case::Title); }
void PersonnelSection::onAddressFirstLineEdited() { exitBox(m_addressFirstLineEdit, Case::Title); }
void PersonnelSection::onAddressSecondLineEdited() { exitBox(m_addressSecondLineEdit, Case::Title); }
void PersonnelSection::onTownEdited() { exitBox(m_townEdit, Case::Title); }
void PersonnelSection::onCountyEdited() { exitBox(m_countyEdit, Case::Title); }
void PersonnelSection::onPostcodeEdited() { exitBox(m_postcodeEdit, Case::Upper); }
void PersonnelSection::onNextOfKinEdited() { exitBox(m_nextOfKinEdit, Case::Title); }

void PersonnelSection::escapePressed()
{
    if (m_state == State::HealthView || m_state == State::CommentsView)
        setState(State::View);
}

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
