#include "personnel/PersonnelSection.h"

#include "database/Database.h"
#include "database/Query.h"
#include "database/RTData.h"
#include "database/Shared.h"
#include "dataui/DataControls.h"
#include "dataui/PictureDialog.h"
#include "personnel/NIMaskEdit.h"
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

TPersonnelSection::TPersonnelSection(const rw::Services& services, QWidget* parent)
    : rw::RecordSection(services, parent)
{
    setObjectName(QStringLiteral("tsPersonnelSection"));
    rw::DataSource* ds = services.data->dsPersonal();
    m_employeeNames = new rw::Query(this);
    m_employeeNames->setObjectName(QStringLiteral("EmployeeNamesQuery"));
    m_employeeNames->setSql(QStringLiteral("Select PersonalUnique, Firstname, Surname From personaldetails"));

    // Header: first name over surname, in every state.
    m_DBTextFirstname = headerLine("DBTextFirstname", ds, field("Firstname"));
    m_DBTextSurname = headerLine("DBTextSurname", ds, field("Surname"));

    // The three button groups of the View state and the SAVE/CANCEL pair.
    m_DBNavigator1 = new rw::DBNavigator(this);
    m_DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    m_DBNavigator1->setDataSource(ds);

    m_btnPersonalSearch = makeButton(QStringLiteral("SEARCH"), "btnPersonalSearch");
    m_pnlSearch = buttonGroup("pnlSearch", {m_btnPersonalSearch}, Qt::Horizontal);
    m_btnPersonalAdd = makeButton(QStringLiteral("INSERT"), "btnPersonalAdd");
    m_btnPersonalDelete = makeButton(QStringLiteral("DELETE"), "btnPersonalDelete");
    m_btnPersonalEdit = makeButton(QStringLiteral("EDIT"), "btnPersonalEdit");
    m_btnPersonalBack = makeButton(QStringLiteral("HOME"), "btnPersonalBack");
    m_pnlButtons = buttonGroup("pnlButtons", {m_btnPersonalAdd, m_btnPersonalDelete, m_btnPersonalEdit, m_btnPersonalBack},
                               Qt::Horizontal);
    m_btnSaveNew = makeButton(QStringLiteral("SAVE"), "btnSaveNew");
    m_btnPersonalCancel = makeButton(QStringLiteral("CANCEL"), "btnPersonalCancel");
    m_pnlSave = buttonGroup("pnlSave", {m_btnSaveNew, m_btnPersonalCancel}, Qt::Horizontal);

    m_pcPersonal = new QTabWidget(this);
    m_pcPersonal->setObjectName(QStringLiteral("pcPersonal"));
    buildViewPage();
    buildEditPage();
    m_tsHealth = buildMemoPage(QStringLiteral("Health"), field("Health"), m_DBRichEdit1, m_btnCloseHealth, "DBRichEdit1",
                             "btnCloseHealth");
    m_tsHealth->setObjectName(QStringLiteral("tsHealth"));
    m_tsComments = buildMemoPage(QStringLiteral("Comments"), field("Comments"), m_DBRichEdit2, m_btnCloseComments,
                               "DBRichEdit2", "btnCloseComments");
    m_tsComments->setObjectName(QStringLiteral("tsComments"));
    m_pcPersonal->addTab(m_tsPersonalDetails, QStringLiteral("Personal Details"));
    m_pcPersonal->addTab(m_tsAmendPersonal, QStringLiteral("Amending Personal Details"));
    m_pcPersonal->addTab(m_tsHealth, QStringLiteral("Health"));
    m_pcPersonal->addTab(m_tsComments, QStringLiteral("Comments"));

    auto* header = new QVBoxLayout;
    header->setSpacing(0);
    header->addWidget(m_DBTextFirstname);
    header->addWidget(m_DBTextSurname);
    auto* topRow = new QHBoxLayout;
    topRow->addLayout(header, 1);
    topRow->addWidget(m_DBNavigator1, 0, Qt::AlignBottom);
    topRow->addWidget(m_pnlSearch, 0, Qt::AlignBottom);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(m_pnlButtons);
    bottomRow->addWidget(m_pnlSave);
    bottomRow->addStretch(1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(topRow);
    main->addWidget(m_pcPersonal, 1);
    main->addLayout(bottomRow);

    connect(m_btnPersonalBack, &QPushButton::clicked, this, &TPersonnelSection::btnPersonalBackClick);
    connect(m_btnPersonalSearch, &QPushButton::clicked, this, &TPersonnelSection::btnPersonalSearchClick);
    connect(m_btnPersonalAdd, &QPushButton::clicked, this, &TPersonnelSection::btnPersonalAddClick);
    connect(m_btnPersonalDelete, &QPushButton::clicked, this, &TPersonnelSection::btnPersonalDeleteClick);
    connect(m_btnPersonalEdit, &QPushButton::clicked, this, &TPersonnelSection::btnPersonalEditClick);
    connect(m_btnSaveNew, &QPushButton::clicked, this, &TPersonnelSection::btnSaveNewClick);
    connect(m_btnPersonalCancel, &QPushButton::clicked, this, &TPersonnelSection::btnPersonalCancelClick);
    connect(m_viewhealth, &QPushButton::clicked, this, &TPersonnelSection::viewhealthClick);
    connect(m_viewcomment, &QPushButton::clicked, this, &TPersonnelSection::viewcommentClick);
    connect(m_btnCloseHealth, &QPushButton::clicked, this, &TPersonnelSection::btnCloseHealthClick);
    connect(m_btnCloseComments, &QPushButton::clicked, this, &TPersonnelSection::btnCloseCommentsClick);
    connect(m_NImask, &TNIMaskEdit::refused, this, [this] {
        if (m_state == State::Inserting || m_state == State::Editing)
            m_pcPersonal->setCurrentWidget(m_tsAmendPersonal);
    });

    setLooks(m_pcPersonal, {m_DBNavigator1, m_pnlSearch, m_pnlButtons, m_pnlSave, m_btnCloseHealth, m_btnCloseComments});
    setRecordButtons({m_btnPersonalDelete, m_btnPersonalEdit, m_btnPersonalSearch, m_viewhealth, m_viewcomment});
    setState(State::View);
}

void TPersonnelSection::buildViewPage()
{
    m_tsPersonalDetails = new QWidget(this);
    m_tsPersonalDetails->setObjectName(QStringLiteral("tsPersonalDetails"));
    rw::DataSource* ds = services().data->dsPersonal();
    auto dateText = [](const rw::Field& f) {
        const QDate d = f.asDate();
        return d.isValid() ? d.toString(kDateFormat) : QString();
    };
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    auto row = [&](const QString& caption, const char* fieldName, bool isDate = false) {
        auto* value = new QLabel(m_tsPersonalDetails);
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
            auto* label = new QLabel(caption, m_tsPersonalDetails);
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

    m_DBImage1 = makePhoto("DBImage1", m_tsPersonalDetails);
    rw::bindPicture(m_DBImage1, ds, field("Image"));
    m_viewhealth = makeButton(QStringLiteral("HEALTH"), "viewhealth", m_tsPersonalDetails);
    m_viewcomment = makeButton(QStringLiteral("COMMENTS"), "viewcomment", m_tsPersonalDetails);

    auto* side = new QVBoxLayout;
    side->addWidget(m_DBImage1, 0, Qt::AlignHCenter);
    side->addStretch(1);
    side->addWidget(m_viewhealth);
    side->addWidget(m_viewcomment);
    auto* page = new QHBoxLayout(m_tsPersonalDetails);
    page->addLayout(form, 1);
    page->addLayout(side);
}

void TPersonnelSection::buildEditPage()
{
    m_tsAmendPersonal = new QWidget(this);
    m_tsAmendPersonal->setObjectName(QStringLiteral("tsAmendPersonal"));
    rw::DataSource* ds = services().data->dsPersonal();

    auto box = [&](const char* name, const char* fieldName) {
        auto* e = new QLineEdit(m_tsAmendPersonal);
        e->setObjectName(QString::fromLatin1(name));
        m_links.insert(e, rw::bindLineEdit(e, ds, field(fieldName)));
        return e;
    };
    m_DBEdit1 = box("DBEdit1", "Firstname");
    m_DBEdit2 = box("DBEdit2", "Surname");
    m_DBEdit3 = box("DBEdit3", "Address1");
    m_DBEdit4 = box("DBEdit4", "Address2");
    m_DBEdit5 = box("DBEdit5", "Address3");
    m_DBEdit6 = box("DBEdit6", "County");
    m_DBEdit7 = box("DBEdit7", "Postcode");
    m_DBEdit8 = box("DBEdit8", "Email");
    m_DBEdit9 = box("DBEdit9", "Nextofkin");
    m_DBEdit10 = box("DBEdit10", "Telephone");
    m_DBEdit11 = box("DBEdit11", "Mobile");

    m_NImask = new TNIMaskEdit(m_tsAmendPersonal);
    m_NImask->setObjectName(QStringLiteral("NImask"));
    auto picker = [&](const char* name) {
        auto* d = new rw::DateBox(m_tsAmendPersonal);
        d->setObjectName(QString::fromLatin1(name));
        d->setDisplayFormat(kDateFormat);
        return d;
    };
    m_dobedit = picker("dobedit");
    m_joinedit = picker("joinedit");

    m_DBImage2 = makePhoto("DBImage2", m_tsAmendPersonal);
    m_DBImage2->setFocusPolicy(Qt::StrongFocus); // Enter or Space opens the picture dialog too
    m_DBImage2->setToolTip(QStringLiteral("double-click to edit"));
    rw::bindPicture(m_DBImage2, ds, field("Image"));
    m_DBImage2->installEventFilter(this);
    auto* photoCaption = new QLabel(QStringLiteral("double-click to edit"), m_tsAmendPersonal);
    photoCaption->setObjectName(QStringLiteral("lblPhotoHint"));
    photoCaption->setBuddy(m_DBImage2);

    auto labelled = [&](QFormLayout* form, const QString& caption, QWidget* w) {
        auto* label = new QLabel(caption, m_tsAmendPersonal);
        label->setBuddy(w);
        w->setAccessibleName(caption.chopped(1));
        form->addRow(label, w);
    };
    auto* left = new QFormLayout;
    left->setLabelAlignment(Qt::AlignRight);
    labelled(left, QStringLiteral("First Name:"), m_DBEdit1);
    labelled(left, QStringLiteral("Surname:"), m_DBEdit2);
    labelled(left, QStringLiteral("Address:"), m_DBEdit3);
    left->addRow(QString(), m_DBEdit4);
    m_DBEdit4->setAccessibleName(QStringLiteral("Address line 2"));
    labelled(left, QStringLiteral("Town/City:"), m_DBEdit5);
    labelled(left, QStringLiteral("County:"), m_DBEdit6);
    labelled(left, QStringLiteral("Post Code:"), m_DBEdit7);
    labelled(left, QStringLiteral("Date of Birth:"), m_dobedit);

    auto* right = new QFormLayout;
    right->setLabelAlignment(Qt::AlignRight);
    labelled(right, QStringLiteral("Next of Kin:"), m_DBEdit9);
    labelled(right, QStringLiteral("Email:"), m_DBEdit8);
    labelled(right, QStringLiteral("Nat. Insurance:"), m_NImask);
    labelled(right, QStringLiteral("Phone:"), m_DBEdit10);
    labelled(right, QStringLiteral("Mobile:"), m_DBEdit11);
    labelled(right, QStringLiteral("Started Employment:"), m_joinedit);

    auto* photoColumn = new QVBoxLayout;
    photoColumn->addWidget(m_DBImage2, 0, Qt::AlignHCenter);
    photoColumn->addWidget(photoCaption, 0, Qt::AlignHCenter);
    auto* rightColumn = new QVBoxLayout;
    rightColumn->addLayout(photoColumn);
    rightColumn->addLayout(right);
    rightColumn->addStretch(1);
    auto* leftColumn = new QVBoxLayout;
    leftColumn->addLayout(left);
    leftColumn->addStretch(1);
    auto* page = new QHBoxLayout(m_tsAmendPersonal);
    // The right column's captions are longer, so it gets the larger share.
    page->addLayout(leftColumn, 4);
    page->addSpacing(8);
    page->addLayout(rightColumn, 5);

    // From First Name down the left column, then down the right one.
    const QList<QWidget*> order{m_DBEdit1, m_DBEdit2, m_DBEdit3, m_DBEdit4, m_DBEdit5, m_DBEdit6,  m_DBEdit7,
                                m_dobedit, m_DBImage2, m_DBEdit9, m_DBEdit8, m_NImask,  m_DBEdit10, m_DBEdit11, m_joinedit};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Every entry box starts white; the save check colours the ones it examines.
    QList<QWidget*> entries = order;
    entries.removeOne(m_DBImage2);
    clearMarks(entries);

    onExit(m_DBEdit1, [this] { DBEdit1Exit(); });
    onExit(m_DBEdit2, [this] { DBEdit2Exit(); });
    onExit(m_DBEdit3, [this] { DBEdit3Exit(); });
    onExit(m_DBEdit4, [this] { DBEdit4Exit(); });
    onExit(m_DBEdit5, [this] { DBEdit5Exit(); });
    onExit(m_DBEdit6, [this] { DBEdit6Exit(); });
    onExit(m_DBEdit7, [this] { DBEdit7Exit(); });
    onExit(m_DBEdit9, [this] { DBEdit9Exit(); });
}

QWidget* TPersonnelSection::buildMemoPage(const QString& caption, const QString& fieldName, QTextEdit*& edit,
                                          QPushButton*& back, const char* editName, const char* backName)
{
    auto* page = new QWidget(this);
    edit = new QTextEdit(page);
    edit->setObjectName(QString::fromLatin1(editName));
    edit->setAccessibleName(caption);
    edit->setAcceptRichText(true);
    edit->setTabChangesFocus(true);
    rw::bindRichTextEdit(edit, services().data->dsPersonal(), fieldName);
    auto* label = new QLabel(caption + QLatin1Char(':'), page);
    label->setBuddy(edit);
    back = makeButton(QStringLiteral("BACK"), backName, page);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(label);
    layout->addWidget(edit, 1);
    layout->addWidget(back, 0, Qt::AlignLeft);
    return page;
}

rw::Table* TPersonnelSection::table() const { return services().data->TablePersonal(); }

void TPersonnelSection::setState(State s)
{
    m_state = s;
    const bool editing = s == State::Inserting || s == State::Editing;
    switch (s) {
    case State::View:
        showLook({m_tsPersonalDetails, {}, {m_DBNavigator1, m_pnlSearch, m_pnlButtons}});
        break;
    case State::HealthView: showLook({m_tsHealth, {}, {m_btnCloseHealth}}); break;
    case State::CommentsView: showLook({m_tsComments, {}, {m_btnCloseComments}}); break;
    case State::Inserting:
    case State::Editing: showLook({m_tsAmendPersonal, {m_tsHealth, m_tsComments}, {m_pnlSave}}); break;
    }
    m_DBRichEdit1->setReadOnly(!editing);
    m_DBRichEdit2->setReadOnly(!editing);
    m_DBImage2->setEnabled(editing);
}

bool TPersonnelSection::enter()
{
    setState(State::View);
    if (!table()->isActive() || table()->isEmpty())
        enableRecordButtons(false);
    return true;
}

void TPersonnelSection::btnPersonalBackClick()
{
    emit homeRequested();
}

void TPersonnelSection::btnPersonalSearchClick()
{
    if (!needRecord(table(), QStringLiteral("Unable to search = no records in database. [RWL:L00750]")))
        return;
    runSearch(true, {m_pnlSearch, m_pnlButtons, m_DBNavigator1});
}

void TPersonnelSection::btnPersonalAddClick()
{
    setEditFlag(false);
    if (!attempt([this] { table()->insert(); }, QStringLiteral("Unable to insert a new record. [RWL:L00816]")))
        return;
    setState(State::Inserting);
    m_DBEdit1->setFocus(Qt::OtherFocusReason);
    m_NImask->setStoredText(QString());
    m_dobedit->setDate(kDefaultBirthDate);
    m_joinedit->setDate(QDate::currentDate());
}

void TPersonnelSection::btnPersonalEditClick()
{
    if (!needRecord(table(), QStringLiteral("Unable to EDIT as there are no records. [RWL:L00872]")))
        return;
    setEditFlag(true);
    if (!attempt([this] { table()->edit(); }, QStringLiteral("Unable to EDIT the record. [RWL:L00904]")))
        return;
    setState(State::Editing);
    m_DBEdit1->setFocus(Qt::OtherFocusReason);
    m_NImask->setStoredText(table()->field(field("NatInsuranceNo")).asString());
    // A record without a date shows none and keeps none, unless the user picks one.
    m_dobedit->setDateOrNull(table()->field(field("DOB")).asDate());
    m_joinedit->setDateOrNull(table()->field(field("Joindate")).asDate());
}

bool TPersonnelSection::writeDate(rw::DateBox* picker, const QString& fieldName)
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

void TPersonnelSection::btnSaveNewClick()
{
    // A half-typed National Insurance number may not leave its box, so it is not saved.
    if (m_NImask->typedSinceEntry() && m_NImask->isPartFilled()) {
        if (!m_NImask->refusalShown())
            m_NImask->refuse();
        else
            m_NImask->takeFocusBack();
        return;
    }
    const QString question = rw::saveRecordQuestion(editFlag());
    if (!rw::Messages::confirm(question))
        return;

    auto filled = [](QLineEdit* box) { return !rw::trimBlanksAndControls(box->text()).isEmpty(); };
    int rejected =
        checkEntries({{m_DBEdit1, filled(m_DBEdit1)}, {m_DBEdit2, filled(m_DBEdit2)}, {m_DBEdit7, filled(m_DBEdit7)}});
    try {
        // The dates and the NI number are copied into the record whatever the check says.
        if (!services().data->dsPersonal()->ensureEditing())
            throw rw::DbError(QStringLiteral("The record is not being edited"));
        rejected += checkEntries({{m_dobedit, writeDate(m_dobedit, field("DOB"))}});
        rejected += checkEntries({{m_joinedit, writeDate(m_joinedit, field("Joindate"))}});
        table()->setValue(field("NatInsuranceNo"), m_NImask->storedText());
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

void TPersonnelSection::btnPersonalCancelClick()
{
    clearMarks(checkedBoxes());
    table()->cancel();
    setState(State::View);
}

QList<QWidget*> TPersonnelSection::checkedBoxes() const
{
    return {m_DBEdit1, m_DBEdit2, m_DBEdit7, m_dobedit, m_joinedit};
}

void TPersonnelSection::btnPersonalDeleteClick()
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
    if (services().notices)
        emit services().notices->employeesChanged();
}


TPersonnelSection::ScheduleNameCheck TPersonnelSection::checkScheduleName(const QString& schedName)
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

bool TPersonnelSection::scheduleNameAccepted(const QString& schedName, const QStringList& sharing)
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
void TPersonnelSection::writeRecord(const QString& storedName, const QString& schedName)
{
    const bool renamed = !storedName.isEmpty() && storedName != schedName;
    rw::sched::StoreQueries* store = services().store;
    const bool written = attempt(
        [&] {
            rw::Transaction transaction(table()->databaseName());
            if (renamed && store) {
                for (rw::Query* q : {store->DropDoubledLinksQuery, store->RenameScheduleQuery}) {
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
    if (!written || !services().notices)
        return;
    if (renamed && store)
        emit services().notices->scheduleRenamed(storedName, schedName);
    if (renamed || storedName.isEmpty())
        emit services().notices->employeesChanged();
}

void TPersonnelSection::viewhealthClick() { setState(State::HealthView); }
void TPersonnelSection::viewcommentClick() { setState(State::CommentsView); }
void TPersonnelSection::btnCloseHealthClick() { setState(State::View); }
void TPersonnelSection::btnCloseCommentsClick() { setState(State::View); }

void TPersonnelSection::DBImage2DblClick()
{
    if (m_state != State::Inserting && m_state != State::Editing)
        return;
    const QString working = services().workingFolder ? services().workingFolder() : rw::currentWorkingFolder();
    const rw::PictureChoice choice = rw::choosePicture(this, working);
    if (choice.outcome == rw::PictureOutcome::Cancelled)
        return;
    try {
        if (choice.outcome == rw::PictureOutcome::Chosen && services().data->dsPersonal()->ensureEditing()) {
            table()->setValue(field("Image"), choice.stored);
            return;
        }
    } catch (const rw::DbError&) {
    }
    rw::Messages::error(QStringLiteral("There was a problem while opening the picture dialog [RWL:L01226]"));
}

void TPersonnelSection::exitBox(QLineEdit* box, Case letterCase) { formatEntry(box, letterCase, m_links.value(box)); }

void TPersonnelSection::DBEdit1Exit() { exitBox(m_DBEdit1, Case::Title); }
void TPersonnelSection::DBEdit2Exit() { exitBox(m_DBEdit2, Case::Title); }
void TPersonnelSection::DBEdit3Exit() { exitBox(m_DBEdit3, Case::Title); }
void TPersonnelSection::DBEdit4Exit() { exitBox(m_DBEdit4, Case::Title); }
void TPersonnelSection::DBEdit5Exit() { exitBox(m_DBEdit5, Case::Title); }
void TPersonnelSection::DBEdit6Exit() { exitBox(m_DBEdit6, Case::Title); }
void TPersonnelSection::DBEdit7Exit() { exitBox(m_DBEdit7, Case::Upper); }
void TPersonnelSection::DBEdit9Exit() { exitBox(m_DBEdit9, Case::Title); }

void TPersonnelSection::escapePressed()
{
    if (m_state == State::HealthView || m_state == State::CommentsView)
        setState(State::View);
}

bool TPersonnelSection::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_DBImage2) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            DBImage2DblClick();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                DBImage2DblClick();
                return true;
            }
        }
    }
    return rw::RecordSection::eventFilter(watched, event);
}
