#include "personnel/PersonnelSection.h"

#include "database/RTData.h"
#include "database/Shared.h"
#include "dataui/DataControls.h"
#include "dataui/PictureDialog.h"
#include "personnel/NIMaskEdit.h"
#include "personnel/NameFormat.h"
#include "personnel/RecordTexts.h"
#include "personnel/RichText.h"
#include "personnel/SearchDialog.h"
#include "platform/MessageService.h"

#include <QCheckBox>
#include <QDateEdit>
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

QPushButton* makeButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(caption);
    b->setAutoDefault(false);
    b->setMinimumWidth(80);
    return b;
}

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

TPersonnelSection::TPersonnelSection(const rw::SectionContext& context, QWidget* parent)
    : rw::Section(context, parent)
{
    setObjectName(QStringLiteral("tsPersonnelSection"));
    rw::DataSource* ds = context.data->dsPersonal;

    // Header: first name over surname, in every state.
    QFont headerFont = font();
    headerFont.setBold(true);
    headerFont.setPointSizeF(headerFont.pointSizeF() * 1.4);
    QPalette headerPalette = palette();
    headerPalette.setColor(QPalette::WindowText, Qt::red);
    auto headerLabel = [&](const char* name, const char* fieldName) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(headerFont);
        l->setPalette(headerPalette);
        rw::bindLabel(l, ds, field(fieldName));
        return l;
    };
    DBTextFirstname = headerLabel("DBTextFirstname", "Firstname");
    DBTextSurname = headerLabel("DBTextSurname", "Surname");

    // The three button groups of the View state and the SAVE/CANCEL pair.
    DBNavigator1 = new rw::DBNavigator(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setDataSource(ds);

    pnlSearch = new QWidget(this);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    btnPersonalSearch = makeButton(QStringLiteral("SEARCH"), "btnPersonalSearch", pnlSearch);
    auto* searchRow = new QHBoxLayout(pnlSearch);
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->addWidget(btnPersonalSearch);

    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    btnPersonalAdd = makeButton(QStringLiteral("INSERT"), "btnPersonalAdd", pnlButtons);
    btnPersonalDelete = makeButton(QStringLiteral("DELETE"), "btnPersonalDelete", pnlButtons);
    btnPersonalEdit = makeButton(QStringLiteral("EDIT"), "btnPersonalEdit", pnlButtons);
    btnPersonalBack = makeButton(QStringLiteral("HOME"), "btnPersonalBack", pnlButtons);
    auto* buttonRow = new QHBoxLayout(pnlButtons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* b : {btnPersonalAdd, btnPersonalDelete, btnPersonalEdit, btnPersonalBack})
        buttonRow->addWidget(b);

    pnlSave = new QWidget(this);
    pnlSave->setObjectName(QStringLiteral("pnlSave"));
    btnSaveNew = makeButton(QStringLiteral("SAVE"), "btnSaveNew", pnlSave);
    btnPersonalCancel = makeButton(QStringLiteral("CANCEL"), "btnPersonalCancel", pnlSave);
    auto* saveRow = new QHBoxLayout(pnlSave);
    saveRow->setContentsMargins(0, 0, 0, 0);
    saveRow->addWidget(btnSaveNew);
    saveRow->addWidget(btnPersonalCancel);

    pcPersonal = new QTabWidget(this);
    pcPersonal->setObjectName(QStringLiteral("pcPersonal"));
    buildViewPage();
    buildEditPage();
    tsHealth = buildMemoPage(QStringLiteral("Health"), field("Health"), DBRichEdit1, btnCloseHealth, "DBRichEdit1",
                             "btnCloseHealth");
    tsHealth->setObjectName(QStringLiteral("tsHealth"));
    tsComments = buildMemoPage(QStringLiteral("Comments"), field("Comments"), DBRichEdit2, btnCloseComments,
                               "DBRichEdit2", "btnCloseComments");
    tsComments->setObjectName(QStringLiteral("tsComments"));
    pcPersonal->addTab(tsPersonalDetails, QStringLiteral("Personal Details"));
    pcPersonal->addTab(tsAmendPersonal, QStringLiteral("Amending Personal Details"));
    pcPersonal->addTab(tsHealth, QStringLiteral("Health"));
    pcPersonal->addTab(tsComments, QStringLiteral("Comments"));

    auto* header = new QVBoxLayout;
    header->setSpacing(0);
    header->addWidget(DBTextFirstname);
    header->addWidget(DBTextSurname);
    auto* topRow = new QHBoxLayout;
    topRow->addLayout(header, 1);
    topRow->addWidget(DBNavigator1, 0, Qt::AlignBottom);
    topRow->addWidget(pnlSearch, 0, Qt::AlignBottom);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(pnlButtons);
    bottomRow->addWidget(pnlSave);
    bottomRow->addStretch(1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(topRow);
    main->addWidget(pcPersonal, 1);
    main->addLayout(bottomRow);

    connect(btnPersonalBack, &QPushButton::clicked, this, &TPersonnelSection::btnPersonalBackClick);
    connect(btnPersonalSearch, &QPushButton::clicked, this, &TPersonnelSection::btnPersonalSearchClick);
    connect(btnPersonalAdd, &QPushButton::clicked, this, &TPersonnelSection::btnPersonalAddClick);
    connect(btnPersonalDelete, &QPushButton::clicked, this, &TPersonnelSection::btnPersonalDeleteClick);
    connect(btnPersonalEdit, &QPushButton::clicked, this, &TPersonnelSection::btnPersonalEditClick);
    connect(btnSaveNew, &QPushButton::clicked, this, &TPersonnelSection::btnSaveNewClick);
    connect(btnPersonalCancel, &QPushButton::clicked, this, &TPersonnelSection::btnPersonalCancelClick);
    connect(viewhealth, &QPushButton::clicked, this, &TPersonnelSection::viewhealthClick);
    connect(viewcomment, &QPushButton::clicked, this, &TPersonnelSection::viewcommentClick);
    connect(btnCloseHealth, &QPushButton::clicked, this, &TPersonnelSection::btnCloseHealthClick);
    connect(btnCloseComments, &QPushButton::clicked, this, &TPersonnelSection::btnCloseCommentsClick);
    connect(NImask, &TNIMaskEdit::refused, this, [this] {
        if (m_state == State::Inserting || m_state == State::Editing)
            pcPersonal->setCurrentWidget(tsAmendPersonal);
    });

    setState(State::View);
}

void TPersonnelSection::buildViewPage()
{
    tsPersonalDetails = new QWidget(this);
    tsPersonalDetails->setObjectName(QStringLiteral("tsPersonalDetails"));
    rw::DataSource* ds = context().data->dsPersonal;
    auto dateText = [](const rw::Field& f) {
        const QDate d = f.asDate();
        return d.isValid() ? d.toString(kDateFormat) : QString();
    };
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    auto row = [&](const QString& caption, const char* fieldName, bool isDate = false) {
        auto* value = new QLabel(tsPersonalDetails);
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
            auto* label = new QLabel(caption, tsPersonalDetails);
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

    DBImage1 = makePhoto("DBImage1", tsPersonalDetails);
    rw::bindPicture(DBImage1, ds, field("Image"));
    viewhealth = makeButton(QStringLiteral("HEALTH"), "viewhealth", tsPersonalDetails);
    viewcomment = makeButton(QStringLiteral("COMMENTS"), "viewcomment", tsPersonalDetails);

    auto* side = new QVBoxLayout;
    side->addWidget(DBImage1, 0, Qt::AlignHCenter);
    side->addStretch(1);
    side->addWidget(viewhealth);
    side->addWidget(viewcomment);
    auto* page = new QHBoxLayout(tsPersonalDetails);
    page->addLayout(form, 1);
    page->addLayout(side);
}

void TPersonnelSection::buildEditPage()
{
    tsAmendPersonal = new QWidget(this);
    tsAmendPersonal->setObjectName(QStringLiteral("tsAmendPersonal"));
    rw::DataSource* ds = context().data->dsPersonal;

    auto box = [&](const char* name, const char* fieldName) {
        auto* e = new QLineEdit(tsAmendPersonal);
        e->setObjectName(QString::fromLatin1(name));
        m_links.insert(e, rw::bindLineEdit(e, ds, field(fieldName)));
        return e;
    };
    DBEdit1 = box("DBEdit1", "Firstname");
    DBEdit2 = box("DBEdit2", "Surname");
    DBEdit3 = box("DBEdit3", "Address1");
    DBEdit4 = box("DBEdit4", "Address2");
    DBEdit5 = box("DBEdit5", "Address3");
    DBEdit6 = box("DBEdit6", "County");
    DBEdit7 = box("DBEdit7", "Postcode");
    DBEdit8 = box("DBEdit8", "Email");
    DBEdit9 = box("DBEdit9", "Nextofkin");
    DBEdit10 = box("DBEdit10", "Telephone");
    DBEdit11 = box("DBEdit11", "Mobile");

    NImask = new TNIMaskEdit(tsAmendPersonal);
    NImask->setObjectName(QStringLiteral("NImask"));
    auto picker = [&](const char* name) {
        auto* d = new QDateEdit(tsAmendPersonal);
        d->setObjectName(QString::fromLatin1(name));
        d->setDisplayFormat(kDateFormat);
        d->setCalendarPopup(true);
        return d;
    };
    dobedit = picker("dobedit");
    joinedit = picker("joinedit");

    DBImage2 = makePhoto("DBImage2", tsAmendPersonal);
    DBImage2->setFocusPolicy(Qt::StrongFocus); // Enter or Space opens the picture dialog too
    DBImage2->setToolTip(QStringLiteral("double-click to edit"));
    rw::bindPicture(DBImage2, ds, field("Image"));
    DBImage2->installEventFilter(this);
    auto* photoCaption = new QLabel(QStringLiteral("double-click to edit"), tsAmendPersonal);
    photoCaption->setObjectName(QStringLiteral("lblPhotoHint"));
    photoCaption->setBuddy(DBImage2);

    auto labelled = [&](QFormLayout* form, const QString& caption, QWidget* w) {
        auto* label = new QLabel(caption, tsAmendPersonal);
        label->setBuddy(w);
        w->setAccessibleName(caption.chopped(1));
        form->addRow(label, w);
    };
    auto* left = new QFormLayout;
    left->setLabelAlignment(Qt::AlignRight);
    labelled(left, QStringLiteral("First Name:"), DBEdit1);
    labelled(left, QStringLiteral("Surname:"), DBEdit2);
    labelled(left, QStringLiteral("Address:"), DBEdit3);
    left->addRow(QString(), DBEdit4);
    DBEdit4->setAccessibleName(QStringLiteral("Address line 2"));
    labelled(left, QStringLiteral("Town/City:"), DBEdit5);
    labelled(left, QStringLiteral("County:"), DBEdit6);
    labelled(left, QStringLiteral("Post Code:"), DBEdit7);
    labelled(left, QStringLiteral("Date of Birth:"), dobedit);

    auto* right = new QFormLayout;
    right->setLabelAlignment(Qt::AlignRight);
    labelled(right, QStringLiteral("Next of Kin:"), DBEdit9);
    labelled(right, QStringLiteral("Email:"), DBEdit8);
    labelled(right, QStringLiteral("Nat. Insurance:"), NImask);
    labelled(right, QStringLiteral("Phone:"), DBEdit10);
    labelled(right, QStringLiteral("Mobile:"), DBEdit11);
    labelled(right, QStringLiteral("Started Employment:"), joinedit);

    auto* photoColumn = new QVBoxLayout;
    photoColumn->addWidget(DBImage2, 0, Qt::AlignHCenter);
    photoColumn->addWidget(photoCaption, 0, Qt::AlignHCenter);
    auto* rightColumn = new QVBoxLayout;
    rightColumn->addLayout(photoColumn);
    rightColumn->addLayout(right);
    rightColumn->addStretch(1);
    auto* leftColumn = new QVBoxLayout;
    leftColumn->addLayout(left);
    leftColumn->addStretch(1);
    auto* page = new QHBoxLayout(tsAmendPersonal);
    // The right column's captions are longer, so it gets the larger share.
    page->addLayout(leftColumn, 4);
    page->addSpacing(8);
    page->addLayout(rightColumn, 5);

    // From First Name down the left column, then down the right one.
    const QList<QWidget*> order{DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBEdit6,  DBEdit7,
                                dobedit, DBImage2, DBEdit9, DBEdit8, NImask,  DBEdit10, DBEdit11, joinedit};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Every entry box starts white; the save check colours the ones it examines.
    for (QWidget* w : order) {
        if (w == DBImage2)
            continue;
        colourBox(w, true);
    }

    m_exitHandlers = {
        {DBEdit1, &TPersonnelSection::DBEdit1Exit}, {DBEdit2, &TPersonnelSection::DBEdit2Exit},
        {DBEdit3, &TPersonnelSection::DBEdit3Exit}, {DBEdit4, &TPersonnelSection::DBEdit4Exit},
        {DBEdit5, &TPersonnelSection::DBEdit5Exit}, {DBEdit6, &TPersonnelSection::DBEdit6Exit},
        {DBEdit7, &TPersonnelSection::DBEdit7Exit}, {DBEdit9, &TPersonnelSection::DBEdit9Exit},
    };
    for (QObject* o : m_exitHandlers.keys())
        o->installEventFilter(this);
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
    rw::bindRichTextEdit(edit, context().data->dsPersonal, fieldName);
    auto* label = new QLabel(caption + QLatin1Char(':'), page);
    label->setBuddy(edit);
    back = makeButton(QStringLiteral("BACK"), backName, page);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(label);
    layout->addWidget(edit, 1);
    layout->addWidget(back, 0, Qt::AlignLeft);
    return page;
}

rw::Table* TPersonnelSection::table() const { return context().data->TablePersonal; }

void TPersonnelSection::setEditFlag(bool on)
{
    if (context().cbEdit)
        context().cbEdit->setChecked(on);
}

bool TPersonnelSection::editFlag() const { return context().cbEdit && context().cbEdit->isChecked(); }

void TPersonnelSection::setState(State s)
{
    m_state = s;
    const bool view = s == State::View;
    const bool editing = s == State::Inserting || s == State::Editing;
    QWidget* current = view                        ? tsPersonalDetails
                       : s == State::HealthView    ? tsHealth
                       : s == State::CommentsView  ? tsComments
                                                   : tsAmendPersonal;
    // Show the new page before hiding the others, so the tab widget never falls on a
    // page of the old state.
    pcPersonal->setTabVisible(pcPersonal->indexOf(current), true);
    pcPersonal->setCurrentWidget(current);
    pcPersonal->setTabVisible(pcPersonal->indexOf(tsPersonalDetails), view);
    pcPersonal->setTabVisible(pcPersonal->indexOf(tsAmendPersonal), editing);
    pcPersonal->setTabVisible(pcPersonal->indexOf(tsHealth), editing || s == State::HealthView);
    pcPersonal->setTabVisible(pcPersonal->indexOf(tsComments), editing || s == State::CommentsView);

    DBNavigator1->setVisible(view);
    pnlSearch->setVisible(view);
    pnlButtons->setVisible(view);
    pnlSave->setVisible(editing);
    btnCloseHealth->setVisible(s == State::HealthView);
    btnCloseComments->setVisible(s == State::CommentsView);
    DBRichEdit1->setReadOnly(!editing);
    DBRichEdit2->setReadOnly(!editing);
    DBImage2->setEnabled(editing);
}

void TPersonnelSection::setRecordButtonsEnabled(bool on)
{
    for (QPushButton* b : {btnPersonalDelete, btnPersonalEdit, btnPersonalSearch, viewhealth, viewcomment})
        b->setEnabled(on);
}

bool TPersonnelSection::enter()
{
    setState(State::View);
    const bool empty = !table()->isActive() || table()->isEmpty();
    if (empty)
        setRecordButtonsEnabled(false);
    return true;
}

void TPersonnelSection::btnPersonalBackClick()
{
    emit homeRequested();
}

void TPersonnelSection::btnPersonalSearchClick()
{
    if (table()->isEmpty()) {
        rw::Messages::error(QStringLiteral("Unable to search = no records in database. [RWL:L00750]"));
        return;
    }
    TfrmSearch* dialog = context().search;
    if (!dialog)
        return;
    const QList<QWidget*> groups{pnlSearch, pnlButtons, DBNavigator1};
    for (QWidget* g : groups)
        g->hide();
    auto restore = qScopeGuard([&] {
        for (QWidget* g : groups)
            g->show();
    });
    dialog->nscb->setChecked(true);
    dialog->exec();
}

void TPersonnelSection::btnPersonalAddClick()
{
    setEditFlag(false);
    try {
        table()->insert();
    } catch (const rw::DbError&) {
        rw::Messages::error(QStringLiteral("Unable to insert a new record. [RWL:L00816]"));
        return;
    }
    setState(State::Inserting);
    DBEdit1->setFocus(Qt::OtherFocusReason);
    NImask->setStoredText(QString());
    dobedit->setDate(kDefaultBirthDate);
    joinedit->setDate(QDate::currentDate());
}

void TPersonnelSection::btnPersonalEditClick()
{
    if (table()->isEmpty()) {
        rw::Messages::error(QStringLiteral("Unable to EDIT as there are no records. [RWL:L00872]"));
        return;
    }
    setEditFlag(true);
    try {
        table()->edit();
    } catch (const rw::DbError&) {
        rw::Messages::error(QStringLiteral("Unable to EDIT the record. [RWL:L00904]"));
        return;
    }
    setState(State::Editing);
    DBEdit1->setFocus(Qt::OtherFocusReason);
    NImask->setStoredText(table()->field(field("NatInsuranceNo")).asString());
    auto storedOrToday = [this](const char* fieldName) {
        const QDate d = table()->field(field(fieldName)).asDate();
        return d.isValid() ? d : QDate::currentDate();
    };
    dobedit->setDate(storedOrToday("DOB"));
    joinedit->setDate(storedOrToday("Joindate"));
}

bool TPersonnelSection::writeDate(QDateEdit* picker, const QString& fieldName)
{
    const QDate d = picker->date();
    const bool convertible = d.isValid() && QDate::fromString(d.toString(kDateFormat), kDateFormat) == d;
    table()->setValue(fieldName, convertible ? QVariant(d) : QVariant());
    return convertible;
}

void TPersonnelSection::btnSaveNewClick()
{
    // A half-typed National Insurance number may not leave its box, so it is not saved.
    if (NImask->typedSinceEntry() && NImask->isPartFilled()) {
        if (!NImask->refusalShown())
            NImask->refuse();
        else
            NImask->takeFocusBack();
        return;
    }
    const QString question = rw::saveRecordQuestion(editFlag());
    if (!rw::Messages::confirm(question))
        return;

    int rejected = 0;
    auto check = [&](QWidget* box, bool accepted) {
        colourBox(box, accepted);
        if (!accepted)
            ++rejected;
    };
    check(DBEdit1, !rw::trimBlanksAndControls(DBEdit1->text()).isEmpty());
    check(DBEdit2, !rw::trimBlanksAndControls(DBEdit2->text()).isEmpty());
    check(DBEdit7, !rw::trimBlanksAndControls(DBEdit7->text()).isEmpty());
    try {
        // The dates and the NI number are copied into the record whatever the check says.
        if (!context().data->dsPersonal->ensureEditing())
            throw rw::DbError(QStringLiteral("The record is not being edited"));
        check(dobedit, writeDate(dobedit, field("DOB")));
        check(joinedit, writeDate(joinedit, field("Joindate")));
        table()->setValue(field("NatInsuranceNo"), NImask->storedText());
    } catch (const rw::DbError&) {
        rejected = qMax(rejected, 1);
    }

    if (rejected > 0) {
        rw::Messages::error(rw::invalidEntriesMessage(rejected, QStringLiteral("L01396")));
        return;
    }

    try {
        table()->post();
    } catch (const rw::DbError&) {
        // The values stay pending in the record: the next move, INSERT or SAVE retries.
        rw::Messages::error(editFlag() ? QStringLiteral("Unable to update record in Personnel database [RWL:L01409]")
                                       : QStringLiteral("Unable to save new record in Personnel database [RWL:L01411]"));
    }
    setState(State::View);
    whitenCheckedBoxes();
    if (!table()->isEmpty())
        setRecordButtonsEnabled(true);
}

void TPersonnelSection::btnPersonalCancelClick()
{
    whitenCheckedBoxes();
    table()->cancel();
    setState(State::View);
}

void TPersonnelSection::btnPersonalDeleteClick()
{
    if (table()->isEmpty()) {
        rw::Messages::error(QStringLiteral("Unable to EDIT as there are no records. [RWL:L00831]"));
        return;
    }
    // Only Yes deletes: closing the box any other way keeps the record.
    if (!rw::Messages::confirm(rw::deleteRecordQuestion(table()->field(field("Firstname")).asString(),
                                                        table()->field(field("Surname")).asString()),
                               rw::MsgButton::No))
        return;
    try {
        table()->remove();
    } catch (const rw::DbError&) {
        rw::Messages::error(QStringLiteral("Unable to delete specified record. [RWL:L00856]"));
        return;
    }
    if (table()->isEmpty())
        setRecordButtonsEnabled(false);
}

void TPersonnelSection::viewhealthClick() { setState(State::HealthView); }
void TPersonnelSection::viewcommentClick() { setState(State::CommentsView); }
void TPersonnelSection::btnCloseHealthClick() { setState(State::View); }
void TPersonnelSection::btnCloseCommentsClick() { setState(State::View); }

void TPersonnelSection::DBImage2DblClick()
{
    if (m_state != State::Inserting && m_state != State::Editing)
        return;
    const QString working = context().workingFolder ? context().workingFolder() : rw::currentWorkingFolder();
    const rw::PictureChoice choice = rw::choosePicture(this, working);
    if (choice.outcome == rw::PictureOutcome::Cancelled)
        return;
    try {
        if (choice.outcome == rw::PictureOutcome::Chosen && context().data->dsPersonal->ensureEditing()) {
            table()->setValue(field("Image"), choice.stored);
            return;
        }
    } catch (const rw::DbError&) {
    }
    rw::Messages::error(QStringLiteral("There was a problem while opening the picture dialog [RWL:L01226]"));
}

void TPersonnelSection::formatBox(QLineEdit* box, bool upper)
{
    const QString typed = box->text();
    const QString formatted = upper ? rw::upperCase(typed) : rw::titleCase(typed);
    if (formatted == typed)
        return;
    box->setText(formatted);
    if (rw::FieldLink* link = m_links.value(box))
        link->write(formatted);
}

void TPersonnelSection::DBEdit1Exit() { formatBox(DBEdit1, false); }
void TPersonnelSection::DBEdit2Exit() { formatBox(DBEdit2, false); }
void TPersonnelSection::DBEdit3Exit() { formatBox(DBEdit3, false); }
void TPersonnelSection::DBEdit4Exit() { formatBox(DBEdit4, false); }
void TPersonnelSection::DBEdit5Exit() { formatBox(DBEdit5, false); }
void TPersonnelSection::DBEdit6Exit() { formatBox(DBEdit6, false); }
void TPersonnelSection::DBEdit7Exit() { formatBox(DBEdit7, true); }
void TPersonnelSection::DBEdit9Exit() { formatBox(DBEdit9, false); }

void TPersonnelSection::colourBox(QWidget* box, bool accepted)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, accepted ? QColor(Qt::white) : QColor(Qt::yellow));
    box->setPalette(p);
}

void TPersonnelSection::whitenCheckedBoxes()
{
    for (QWidget* w : {static_cast<QWidget*>(DBEdit1), static_cast<QWidget*>(DBEdit2), static_cast<QWidget*>(DBEdit7),
                       static_cast<QWidget*>(dobedit), static_cast<QWidget*>(joinedit)})
        colourBox(w, true);
}

bool TPersonnelSection::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another window or opening a menu does not leave the box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (auto handler = m_exitHandlers.value(watched))
                (this->*handler)();
        }
    } else if (watched == DBImage2) {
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
    return rw::Section::eventFilter(watched, event);
}
