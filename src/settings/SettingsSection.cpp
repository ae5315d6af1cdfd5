#include "settings/SettingsSection.h"

#include "database/DataModule.h"
#include "database/Shared.h"
#include "dataui/DataControls.h"
#include "dataui/Pages.h"
#include "dataui/PictureDialog.h"
#include "platform/MessageService.h"
#include "settings/SettingsFormat.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace rw {

using rw::Messages::error;

namespace {

const QString kOpenError = QStringLiteral("Error while opening settings table [RWL:L1914]");
const QString kOneFault = QStringLiteral(") Error with compulsory field data.");
const QString kSeveralFaults = QStringLiteral(") Errors with compulsory field data.");
const QString kSaveQuestion = QStringLiteral("Do you want to save the settings?");
const QString kSaveError = QStringLiteral("Error while saving settings [RWL:L02005]");
const QString kPictureError = QStringLiteral("There was a problem while opening the picture dialog [RWL:L02610]");
// %1: an example amount in the user's own number form.
const QString kRateError = QStringLiteral("The client hourly rate must be an amount of 0 or more, such as %1.");

const QString kCompulsoryMark = QStringLiteral("*");
const QString kLogoHint = QStringLiteral("company logo");

// The text fields in page order: both pages show them under the same caption.
struct TextField
{
    const char* field;
    const char* display; // objectName on the display page
    const char* edit;    // objectName on the edit page
    const char* spoken;  // accessible name (the caption without its colon)
};

const TextField kTextFields[] = {
    {"CompanyName", "DBTextAgencyName", "dbeAgencyName", "Agency Name"},
    {"CompanyNumber", "DBTextCompanyNo", "dbeCompanyNo", "Company No"},
    {"Address1", "DBTextAddress1", "dbeAddress1", "Address line 1"},
    {"Address2", "DBTextAddress2", "dbeAddress2", "Address line 2"},
    {"Address3", "DBTextAddress3", "dbeAddress3", "Address line 3"},
    {"County", "DBTextCounty", "dbeCounty", "County"},
    {"PostCode", "DBTextPostCode", "dbePostCode", "Post Code"},
    {"PhoneNumber", "DBTextPhoneNo", "dbePhoneNo", "Phone No"},
    {"VATregNumber", "DBTextVATReg", "dbeVATReg", "VAT Reg"},
};

// Caption of the row that starts with each text field; the second and third address
// lines share the "Address:" caption.
QString captionOf(const QString& field)
{
    if (field == u"CompanyName")
        return QStringLiteral("Agency Name:");
    if (field == u"CompanyNumber")
        return QStringLiteral("Company No:");
    if (field == u"Address1")
        return QStringLiteral("Address:");
    if (field == u"County")
        return QStringLiteral("County:");
    if (field == u"PostCode")
        return QStringLiteral("Post Code:");
    if (field == u"PhoneNumber")
        return QStringLiteral("Phone No:");
    if (field == u"VATregNumber")
        return QStringLiteral("VAT Reg::");
    return {};
}

const QString kRateCaption = QStringLiteral("Client Hourly Rate:");
const QString kRateField = QStringLiteral("PricePerHour");
const QString kStartField = QStringLiteral("StartTime");
const QString kEndField = QStringLiteral("EndTime");
const QString kLogoField = QStringLiteral("Logo");

QLabel* compulsoryMark(QWidget* parent)
{
    auto* mark = new QLabel(kCompulsoryMark, parent);
    mark->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    mark->setAccessibleName(QStringLiteral("compulsory"));
    return mark;
}

QLabel* logoBox(QWidget* parent, const char* name)
{
    auto* box = new QLabel(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setFixedSize(150, 150);
    box->setFrameShape(QFrame::StyledPanel);
    box->setScaledContents(true);
    box->setAlignment(Qt::AlignCenter);
    box->setToolTip(kLogoHint);
    box->setAccessibleName(kLogoHint);
    return box;
}

QLabel* valueLabel(QWidget* parent, const char* name, const QString& spoken)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAccessibleName(spoken);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setMinimumWidth(220);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    return label;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(caption);
    b->setMinimumWidth(110);
    return b;
}

QString timeText(const rw::Field& f)
{
    return rw::longTimeText(f.asTime());
}

} // namespace

SettingsSection::SettingsSection(const SettingsServices& services, QWidget* parent)
    : rw::Section(parent), m_services(services)
{
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl4"));
    m_displayPage = new QWidget;
    m_displayPage->setObjectName(QStringLiteral("tsSettingsDisplay"));
    m_editPage = new QWidget;
    m_editPage->setObjectName(QStringLiteral("tsEditSettings"));
    m_pages->addTab(m_displayPage, QStringLiteral("Settings"));
    m_pages->addTab(m_editPage, QStringLiteral("Edit Settings"));

    buildDisplayPage();
    buildEditPage();

    m_homeButton = button(this, "btnSettingsBack", QStringLiteral("HOME"));
    m_homeButton->setToolTip(QStringLiteral("click to close this section"));
    connect(m_homeButton, &QPushButton::clicked, this, &SettingsSection::onHomeClicked);

    auto* column = new QVBoxLayout(this);
    column->addWidget(m_pages, 1);
    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    foot->addWidget(m_homeButton);
    column->addLayout(foot);

    bindHourlyRate();
    showDisplayPage();
}

void SettingsSection::buildDisplayPage()
{
    rw::DataSource* source = services().data ? services().data->settingsSource() : nullptr;
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const TextField& tf : kTextFields) {
        const QString field = QString::fromLatin1(tf.field);
        auto* value = valueLabel(m_displayPage, tf.display, QString::fromLatin1(tf.spoken));
        if (source)
            rw::bindLabel(value, source, field);
        const QString caption = captionOf(field);
        if (!caption.isEmpty()) {
            auto* label = new QLabel(caption, m_displayPage);
            label->setBuddy(value);
            grid->addWidget(label, row, 0);
        }
        grid->addWidget(value, row, 1);
        if (field == u"CompanyName")
            grid->addWidget(compulsoryMark(m_displayPage), row, 2);
        ++row;
    }

    auto* rate = valueLabel(m_displayPage, "DBTextHourlyRate", QStringLiteral("Client Hourly Rate"));
    if (source)
        rw::bindLabel(rate, source, kRateField, [](const rw::Field& f) {
            return f.isNull() ? QString() : rw::settings::hourlyRateDisplayText(f.asFloat());
        });
    auto* rateLabel = new QLabel(kRateCaption, m_displayPage);
    rateLabel->setBuddy(rate);
    grid->addWidget(rateLabel, row, 0);
    grid->addWidget(rate, row, 1);
    grid->addWidget(compulsoryMark(m_displayPage), row, 2);
    ++row;

    auto* start = valueLabel(m_displayPage, "DBTextStartTime", QStringLiteral("Working hours start"));
    auto* end = valueLabel(m_displayPage, "DBTextEndTime", QStringLiteral("Working hours end"));
    start->setMinimumWidth(90);
    end->setMinimumWidth(90);
    if (source) {
        rw::bindLabel(start, source, kStartField, timeText);
        rw::bindLabel(end, source, kEndField, timeText);
    }
    auto* hoursLabel = new QLabel(QStringLiteral("Working Hours:"), m_displayPage);
    hoursLabel->setBuddy(start);
    auto* hours = new QHBoxLayout;
    hours->addWidget(start);
    hours->addWidget(new QLabel(QStringLiteral("to"), m_displayPage));
    hours->addWidget(end);
    hours->addStretch(1);
    grid->addWidget(hoursLabel, row, 0);
    grid->addLayout(hours, row, 1);

    auto* logo = logoBox(m_displayPage, "DBImageLogo");
    if (source)
        rw::bindPicture(logo, source, kLogoField);

    auto* legend = new QHBoxLayout;
    legend->addWidget(compulsoryMark(m_displayPage));
    legend->addWidget(new QLabel(QStringLiteral("Compulsory information (non-blank field)"), m_displayPage));
    legend->addStretch(1);

    m_editButton = button(m_displayPage, "btnEditSettings", QStringLiteral("EDIT"));
    connect(m_editButton, &QPushButton::clicked, this, &SettingsSection::onEditClicked);

    auto* side = new QVBoxLayout;
    side->addWidget(logo);
    side->addStretch(1);
    side->addWidget(m_editButton, 0, Qt::AlignRight);

    auto* top = new QHBoxLayout;
    top->addLayout(grid, 1);
    top->addSpacing(16);
    top->addLayout(side);

    auto* page = new QVBoxLayout(m_displayPage);
    page->addLayout(top);
    page->addStretch(1);
    page->addLayout(legend);
}

void SettingsSection::buildEditPage()
{
    rw::DataSource* source = services().data ? services().data->settingsSource() : nullptr;
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    QList<QWidget*> order;
    int row = 0;
    for (const TextField& tf : kTextFields) {
        const QString field = QString::fromLatin1(tf.field);
        auto* edit = new QLineEdit(m_editPage);
        edit->setObjectName(QString::fromLatin1(tf.edit));
        edit->setAccessibleName(QString::fromLatin1(tf.spoken));
        if (source)
            rw::bindLineEdit(edit, source, field);
        const QString caption = captionOf(field);
        if (!caption.isEmpty()) {
            auto* label = new QLabel(caption, m_editPage);
            label->setBuddy(edit);
            grid->addWidget(label, row, 0);
        }
        grid->addWidget(edit, row, 1);
        if (field == u"CompanyName") {
            m_agencyNameEdit = edit;
            edit->setToolTip(QStringLiteral("enter the agency name"));
            grid->addWidget(compulsoryMark(m_editPage), row, 2);
        }
        order << edit;
        ++row;
    }

    m_hourlyRateEdit = new QLineEdit(m_editPage);
    m_hourlyRateEdit->setObjectName(QStringLiteral("dbeHourlyRate"));
    m_hourlyRateEdit->setAccessibleName(QStringLiteral("Client Hourly Rate"));
    m_hourlyRateEdit->setMaxLength(20);
    auto* rateLabel = new QLabel(kRateCaption, m_editPage);
    rateLabel->setBuddy(m_hourlyRateEdit);
    grid->addWidget(rateLabel, row, 0);
    grid->addWidget(m_hourlyRateEdit, row, 1);
    grid->addWidget(compulsoryMark(m_editPage), row, 2);
    order << m_hourlyRateEdit;
    ++row;

    auto makeTime = [this](const char* name, const QString& spoken) {
        auto* t = new QTimeEdit(m_editPage);
        t->setObjectName(QString::fromLatin1(name));
        t->setDisplayFormat(QStringLiteral("HH:mm"));
        t->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        t->setTime(QTime(0, 0));
        t->setAccessibleName(spoken);
        return t;
    };
    m_workStartEdit = makeTime("workstart", QStringLiteral("Work start time"));
    m_workStartEdit->setToolTip(QStringLiteral("select the work start time"));
    m_workEndEdit = makeTime("workend", QStringLiteral("Work end time"));
    auto* startLabel = new QLabel(QStringLiteral("Start:"), m_editPage);
    startLabel->setBuddy(m_workStartEdit);
    auto* endLabel = new QLabel(QStringLiteral("End:"), m_editPage);
    endLabel->setBuddy(m_workEndEdit);
    auto* hours = new QHBoxLayout;
    hours->addWidget(startLabel);
    hours->addWidget(m_workStartEdit);
    hours->addSpacing(12);
    hours->addWidget(endLabel);
    hours->addWidget(m_workEndEdit);
    hours->addStretch(1);
    grid->addWidget(new QLabel(QStringLiteral("Work Hours:"), m_editPage), row, 0);
    grid->addLayout(hours, row, 1);
    order << m_workStartEdit << m_workEndEdit;

    m_logo = logoBox(m_editPage, "companylogo");
    if (source)
        rw::bindPicture(m_logo, source, kLogoField);
    m_loadLogoButton = button(m_editPage, "btnloadlogo", QStringLiteral("LOAD PICTURE"));
    m_loadLogoButton->setToolTip(QStringLiteral("load the company logo"));
    connect(m_loadLogoButton, &QPushButton::clicked, this, &SettingsSection::onLoadLogoClicked);
    order << m_loadLogoButton;

    // The legend stands word by word in a small frame on this page.
    auto* legendFrame = new QFrame(m_editPage);
    legendFrame->setObjectName(QStringLiteral("frmCompulsory"));
    legendFrame->setFrameShape(QFrame::StyledPanel);
    auto* legend = new QHBoxLayout(legendFrame);
    legend->addWidget(compulsoryMark(legendFrame), 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(0);
    for (const QString& w : {QStringLiteral("Compulsory"), QStringLiteral("information"), QStringLiteral("(non-blank field)")})
        words->addWidget(new QLabel(w, legendFrame));
    legend->addLayout(words);

    m_saveButton = button(m_editPage, "btnSaveSettings", QStringLiteral("SAVE"));
    m_saveButton->setDefault(true);
    m_cancelButton = button(m_editPage, "btnSettingsCancel", QStringLiteral("CANCEL"));
    connect(m_saveButton, &QPushButton::clicked, this, &SettingsSection::onSaveClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &SettingsSection::onCancelClicked);
    order << m_saveButton << m_cancelButton;

    // Return in an entry box saves, as on a dialog. Escape drops nothing that was
    // typed: only CANCEL does.
    for (QWidget* w : order)
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            connect(edit, &QLineEdit::returnPressed, m_saveButton, &QPushButton::click);

    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    auto* side = new QVBoxLayout;
    side->addWidget(m_logo);
    side->addWidget(m_loadLogoButton);
    side->addStretch(1);
    side->addWidget(legendFrame);

    auto* top = new QHBoxLayout;
    top->addLayout(grid, 1);
    top->addSpacing(16);
    top->addLayout(side);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_cancelButton);

    auto* page = new QVBoxLayout(m_editPage);
    page->addLayout(top);
    page->addStretch(1);
    page->addLayout(buttons);
}

// The rate box is bound by hand: the record's money field takes only amounts, and a
// refused amount must stay visible in the box (and be refused at SAVE) rather than be
// written as 0 or thrown out of a key press.
void SettingsSection::bindHourlyRate()
{
    rw::DataSource* source = services().data ? services().data->settingsSource() : nullptr;
    if (!source)
        return;
    connect(source, &rw::DataSource::stateChanged, this, &SettingsSection::loadRateBox);
    connect(source, &rw::DataSource::dataChanged, this, [this] {
        rw::Table* t = services().data->settingsTable();
        const QVariant now = t->isActive() ? t->value(kRateField) : QVariant();
        if (now != m_rateInBox)
            loadRateBox();
    });
    connect(m_hourlyRateEdit, &QLineEdit::textEdited, this, &SettingsSection::rateEdited);
    loadRateBox();
}

void SettingsSection::loadRateBox()
{
    rw::Table* t = services().data ? services().data->settingsTable() : nullptr;
    const bool active = t && t->isActive();
    m_rateInBox = active ? t->value(kRateField) : QVariant();
    const QString text = m_rateInBox.isValid() ? rw::settings::hourlyRateEditText(m_rateInBox.toDouble()) : QString();
    if (m_hourlyRateEdit->text() != text)
        m_hourlyRateEdit->setText(text);
    m_hourlyRateEdit->setReadOnly(!active);
}

void SettingsSection::rateEdited(const QString& text)
{
    QVariant amount;
    if (!text.trimmed().isEmpty()) {
        const auto parsed = rw::settings::parseHourlyRate(text);
        if (!parsed)
            return; // not an amount: the record keeps its last one and SAVE refuses
        amount = *parsed;
    }
    rw::DataSource* source = services().data->settingsSource();
    try {
        if (!source->ensureEditing())
            return;
        m_rateInBox = amount;
        services().data->settingsTable()->setValue(kRateField, amount);
    } catch (const rw::DbError&) {
        // The box keeps the text; SAVE writes the amount again before posting.
    }
}

QString SettingsSection::workingFolder() const
{
    return m_services.workingFolder.isEmpty() ? rw::currentWorkingFolder() : m_services.workingFolder;
}

rw::SectionPlace SettingsSection::place() const
{
    return {QStringLiteral("tsSettings"), tr("Settings"), 4, QStringLiteral("btnSettings"), tr("Settings"),
            tr("click to see program settings"), rw::SectionPlace::Colour::Purple, 1, 0};
}

void SettingsSection::showDisplayPage() { rw::showPages(m_pages, m_displayPage); }

void SettingsSection::showEditPage() { rw::showPages(m_pages, m_editPage); }

bool SettingsSection::enter()
{
    try {
        services().data->settingsTable()->edit();
    } catch (const rw::DbError&) {
        error(kOpenError);
        return false;
    }
    showDisplayPage();
    m_editButton->setFocus();
    return true;
}

void SettingsSection::onHomeClicked()
{
    // The record keeps its mode and any pending changes.
    emit homeRequested();
}

void SettingsSection::onEditClicked()
{
    rw::Table* t = services().data->settingsTable();
    try {
        t->edit();
    } catch (const rw::DbError&) {
        error(kOpenError);
        return;
    }
    showEditPage();
    // The pickers show hours and minutes only, so seconds must not decide the check.
    auto pickerTime = [t](const QString& field) {
        const QTime time = t->field(field).asTime();
        return time.isValid() ? QTime(time.hour(), time.minute()) : QTime(0, 0);
    };
    m_workStartEdit->setTime(pickerTime(kStartField));
    m_workEndEdit->setTime(pickerTime(kEndField));
    m_agencyNameEdit->setFocus();
}

void SettingsSection::onLoadLogoClicked()
{
    try {
        const rw::PictureChoice choice = rw::choosePicture(this, workingFolder());
        if (choice.outcome == rw::PictureOutcome::Cancelled)
            return;
        if (choice.outcome == rw::PictureOutcome::Failed) {
            error(kPictureError);
            return;
        }
        rw::Table* t = services().data->settingsTable();
        t->edit();
        t->setValue(kLogoField, choice.stored);
    } catch (const rw::DbError&) {
        error(kPictureError);
    }
}

void SettingsSection::onSaveClicked()
{
    int faults = 0;
    QWidget* firstFault = nullptr;
    auto fault = [&](QWidget* w) {
        ++faults;
        if (!firstFault)
            firstFault = w;
    };
    if (m_agencyNameEdit->text().trimmed().isEmpty())
        fault(m_agencyNameEdit);
    if (m_hourlyRateEdit->text().trimmed().isEmpty())
        fault(m_hourlyRateEdit);
    if (m_workStartEdit->time() > m_workEndEdit->time())
        fault(m_workStartEdit);
    if (faults != 0) {
        error(QStringLiteral("(") + QString::number(faults) + (faults == 1 ? kOneFault : kSeveralFaults));
        firstFault->setFocus();
        return;
    }
    const auto rate = rw::settings::parseHourlyRate(m_hourlyRateEdit->text());
    if (!rate) {
        error(kRateError.arg(rw::settings::hourlyRateEditText(12.5)));
        m_hourlyRateEdit->setFocus();
        m_hourlyRateEdit->selectAll();
        return;
    }

    if (rw::Messages::confirm(kSaveQuestion)) {
        rw::Table* t = services().data->settingsTable();
        try {
            t->edit();
            // The box shows the amount rounded to the currency's places: an untouched box
            // must not round what is stored.
            const QVariant pending = t->value(kRateField);
            if (!pending.isValid() || m_hourlyRateEdit->text() != rw::settings::hourlyRateEditText(pending.toDouble())) {
                m_rateInBox = *rate;
                t->setValue(kRateField, *rate);
            }
            t->setValue(kStartField, m_workStartEdit->time());
            t->setValue(kEndField, m_workEndEdit->time());
            t->post();
        } catch (const rw::DbError&) {
            error(kSaveError);
        }
    }
    showDisplayPage();
    m_editButton->setFocus();
}

void SettingsSection::onCancelClicked()
{
    if (services().data)
        services().data->settingsTable()->cancel();
    showDisplayPage();
    m_editButton->setFocus();
}

} // namespace rw
