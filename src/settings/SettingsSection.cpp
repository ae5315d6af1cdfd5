#include "settings/SettingsSection.h"

#include "database/RTData.h"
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
    return rw::settings::longTimeText(f.asTime());
}

} // namespace

TSettingsSection::TSettingsSection(const rw::Services& services, QWidget* parent)
    : rw::Section(services, parent)
{
    m_PageControl4 = new QTabWidget(this);
    m_PageControl4->setObjectName(QStringLiteral("PageControl4"));
    m_tsSettingsDisplay = new QWidget;
    m_tsSettingsDisplay->setObjectName(QStringLiteral("tsSettingsDisplay"));
    m_tsEditSettings = new QWidget;
    m_tsEditSettings->setObjectName(QStringLiteral("tsEditSettings"));
    m_PageControl4->addTab(m_tsSettingsDisplay, QStringLiteral("Settings"));
    m_PageControl4->addTab(m_tsEditSettings, QStringLiteral("Edit Settings"));

    buildDisplayPage();
    buildEditPage();

    m_btnSettingsBack = button(this, "btnSettingsBack", QStringLiteral("HOME"));
    m_btnSettingsBack->setToolTip(QStringLiteral("click to close this section"));
    connect(m_btnSettingsBack, &QPushButton::clicked, this, &TSettingsSection::btnSettingsBackClick);

    auto* column = new QVBoxLayout(this);
    column->addWidget(m_PageControl4, 1);
    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    foot->addWidget(m_btnSettingsBack);
    column->addLayout(foot);

    bindHourlyRate();
    showDisplayPage();
}

void TSettingsSection::buildDisplayPage()
{
    rw::DataSource* source = services().data ? services().data->dsSettings() : nullptr;
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const TextField& tf : kTextFields) {
        const QString field = QString::fromLatin1(tf.field);
        auto* value = valueLabel(m_tsSettingsDisplay, tf.display, QString::fromLatin1(tf.spoken));
        if (source)
            rw::bindLabel(value, source, field);
        const QString caption = captionOf(field);
        if (!caption.isEmpty()) {
            auto* label = new QLabel(caption, m_tsSettingsDisplay);
            label->setBuddy(value);
            grid->addWidget(label, row, 0);
        }
        grid->addWidget(value, row, 1);
        if (field == u"CompanyName")
            grid->addWidget(compulsoryMark(m_tsSettingsDisplay), row, 2);
        ++row;
    }

    auto* rate = valueLabel(m_tsSettingsDisplay, "DBTextHourlyRate", QStringLiteral("Client Hourly Rate"));
    if (source)
        rw::bindLabel(rate, source, kRateField, [](const rw::Field& f) {
            return f.isNull() ? QString() : rw::settings::hourlyRateDisplayText(f.asFloat());
        });
    auto* rateLabel = new QLabel(kRateCaption, m_tsSettingsDisplay);
    rateLabel->setBuddy(rate);
    grid->addWidget(rateLabel, row, 0);
    grid->addWidget(rate, row, 1);
    grid->addWidget(compulsoryMark(m_tsSettingsDisplay), row, 2);
    ++row;

    auto* start = valueLabel(m_tsSettingsDisplay, "DBTextStartTime", QStringLiteral("Working hours start"));
    auto* end = valueLabel(m_tsSettingsDisplay, "DBTextEndTime", QStringLiteral("Working hours end"));
    start->setMinimumWidth(90);
    end->setMinimumWidth(90);
    if (source) {
        rw::bindLabel(start, source, kStartField, timeText);
        rw::bindLabel(end, source, kEndField, timeText);
    }
    auto* hoursLabel = new QLabel(QStringLiteral("Working Hours:"), m_tsSettingsDisplay);
    hoursLabel->setBuddy(start);
    auto* hours = new QHBoxLayout;
    hours->addWidget(start);
    hours->addWidget(new QLabel(QStringLiteral("to"), m_tsSettingsDisplay));
    hours->addWidget(end);
    hours->addStretch(1);
    grid->addWidget(hoursLabel, row, 0);
    grid->addLayout(hours, row, 1);

    auto* logo = logoBox(m_tsSettingsDisplay, "DBImageLogo");
    if (source)
        rw::bindPicture(logo, source, kLogoField);

    auto* legend = new QHBoxLayout;
    legend->addWidget(compulsoryMark(m_tsSettingsDisplay));
    legend->addWidget(new QLabel(QStringLiteral("Compulsory information (non-blank field)"), m_tsSettingsDisplay));
    legend->addStretch(1);

    m_btnEditSettings = button(m_tsSettingsDisplay, "btnEditSettings", QStringLiteral("EDIT"));
    connect(m_btnEditSettings, &QPushButton::clicked, this, &TSettingsSection::btnEditSettingsClick);

    auto* side = new QVBoxLayout;
    side->addWidget(logo);
    side->addStretch(1);
    side->addWidget(m_btnEditSettings, 0, Qt::AlignRight);

    auto* top = new QHBoxLayout;
    top->addLayout(grid, 1);
    top->addSpacing(16);
    top->addLayout(side);

    auto* page = new QVBoxLayout(m_tsSettingsDisplay);
    page->addLayout(top);
    page->addStretch(1);
    page->addLayout(legend);
}

void TSettingsSection::buildEditPage()
{
    rw::DataSource* source = services().data ? services().data->dsSettings() : nullptr;
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    QList<QWidget*> order;
    int row = 0;
    for (const TextField& tf : kTextFields) {
        const QString field = QString::fromLatin1(tf.field);
        auto* edit = new QLineEdit(m_tsEditSettings);
        edit->setObjectName(QString::fromLatin1(tf.edit));
        edit->setAccessibleName(QString::fromLatin1(tf.spoken));
        if (source)
            rw::bindLineEdit(edit, source, field);
        const QString caption = captionOf(field);
        if (!caption.isEmpty()) {
            auto* label = new QLabel(caption, m_tsEditSettings);
            label->setBuddy(edit);
            grid->addWidget(label, row, 0);
        }
        grid->addWidget(edit, row, 1);
        if (field == u"CompanyName") {
            m_dbeAgencyName = edit;
            edit->setToolTip(QStringLiteral("enter the agency name"));
            grid->addWidget(compulsoryMark(m_tsEditSettings), row, 2);
        }
        order << edit;
        ++row;
    }

    m_dbeHourlyRate = new QLineEdit(m_tsEditSettings);
    m_dbeHourlyRate->setObjectName(QStringLiteral("dbeHourlyRate"));
    m_dbeHourlyRate->setAccessibleName(QStringLiteral("Client Hourly Rate"));
    m_dbeHourlyRate->setMaxLength(20);
    auto* rateLabel = new QLabel(kRateCaption, m_tsEditSettings);
    rateLabel->setBuddy(m_dbeHourlyRate);
    grid->addWidget(rateLabel, row, 0);
    grid->addWidget(m_dbeHourlyRate, row, 1);
    grid->addWidget(compulsoryMark(m_tsEditSettings), row, 2);
    order << m_dbeHourlyRate;
    ++row;

    auto makeTime = [this](const char* name, const QString& spoken) {
        auto* t = new QTimeEdit(m_tsEditSettings);
        t->setObjectName(QString::fromLatin1(name));
        t->setDisplayFormat(QStringLiteral("HH:mm"));
        t->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        t->setTime(QTime(0, 0));
        t->setAccessibleName(spoken);
        return t;
    };
    m_workstart = makeTime("workstart", QStringLiteral("Work start time"));
    m_workstart->setToolTip(QStringLiteral("select the work start time"));
    m_workend = makeTime("workend", QStringLiteral("Work end time"));
    auto* startLabel = new QLabel(QStringLiteral("Start:"), m_tsEditSettings);
    startLabel->setBuddy(m_workstart);
    auto* endLabel = new QLabel(QStringLiteral("End:"), m_tsEditSettings);
    endLabel->setBuddy(m_workend);
    auto* hours = new QHBoxLayout;
    hours->addWidget(startLabel);
    hours->addWidget(m_workstart);
    hours->addSpacing(12);
    hours->addWidget(endLabel);
    hours->addWidget(m_workend);
    hours->addStretch(1);
    grid->addWidget(new QLabel(QStringLiteral("Work Hours:"), m_tsEditSettings), row, 0);
    grid->addLayout(hours, row, 1);
    order << m_workstart << m_workend;

    m_companylogo = logoBox(m_tsEditSettings, "companylogo");
    if (source)
        rw::bindPicture(m_companylogo, source, kLogoField);
    m_btnloadlogo = button(m_tsEditSettings, "btnloadlogo", QStringLiteral("LOAD PICTURE"));
    m_btnloadlogo->setToolTip(QStringLiteral("load the company logo"));
    connect(m_btnloadlogo, &QPushButton::clicked, this, &TSettingsSection::btnloadlogoClick);
    order << m_btnloadlogo;

    // The legend stands word by word in a small frame on this page.
    auto* legendFrame = new QFrame(m_tsEditSettings);
    legendFrame->setObjectName(QStringLiteral("frmCompulsory"));
    legendFrame->setFrameShape(QFrame::StyledPanel);
    auto* legend = new QHBoxLayout(legendFrame);
    legend->addWidget(compulsoryMark(legendFrame), 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(0);
    for (const QString& w : {QStringLiteral("Compulsory"), QStringLiteral("information"), QStringLiteral("(non-blank field)")})
        words->addWidget(new QLabel(w, legendFrame));
    legend->addLayout(words);

    m_btnSaveSettings = button(m_tsEditSettings, "btnSaveSettings", QStringLiteral("SAVE"));
    m_btnSaveSettings->setDefault(true);
    m_btnSettingsCancel = button(m_tsEditSettings, "btnSettingsCancel", QStringLiteral("CANCEL"));
    connect(m_btnSaveSettings, &QPushButton::clicked, this, &TSettingsSection::btnSaveSettingsClick);
    connect(m_btnSettingsCancel, &QPushButton::clicked, this, &TSettingsSection::btnSettingsCancelClick);
    order << m_btnSaveSettings << m_btnSettingsCancel;

    // Return in an entry box saves, as on a dialog. Escape drops nothing that was
    // typed: only CANCEL does.
    for (QWidget* w : order)
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            connect(edit, &QLineEdit::returnPressed, m_btnSaveSettings, &QPushButton::click);

    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    auto* side = new QVBoxLayout;
    side->addWidget(m_companylogo);
    side->addWidget(m_btnloadlogo);
    side->addStretch(1);
    side->addWidget(legendFrame);

    auto* top = new QHBoxLayout;
    top->addLayout(grid, 1);
    top->addSpacing(16);
    top->addLayout(side);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_btnSaveSettings);
    buttons->addWidget(m_btnSettingsCancel);

    auto* page = new QVBoxLayout(m_tsEditSettings);
    page->addLayout(top);
    page->addStretch(1);
    page->addLayout(buttons);
}

// The rate box is bound by hand: the record's money field takes only amounts, and a
// refused amount must stay visible in the box (and be refused at SAVE) rather than be
// written as 0 or thrown out of a key press.
void TSettingsSection::bindHourlyRate()
{
    rw::DataSource* source = services().data ? services().data->dsSettings() : nullptr;
    if (!source)
        return;
    connect(source, &rw::DataSource::stateChanged, this, &TSettingsSection::loadRateBox);
    connect(source, &rw::DataSource::dataChanged, this, [this] {
        rw::Table* t = services().data->TableSettings();
        const QVariant now = t->isActive() ? t->value(kRateField) : QVariant();
        if (now != m_rateInBox)
            loadRateBox();
    });
    connect(m_dbeHourlyRate, &QLineEdit::textEdited, this, &TSettingsSection::rateEdited);
    loadRateBox();
}

void TSettingsSection::loadRateBox()
{
    rw::Table* t = services().data ? services().data->TableSettings() : nullptr;
    const bool active = t && t->isActive();
    m_rateInBox = active ? t->value(kRateField) : QVariant();
    const QString text = m_rateInBox.isValid() ? rw::settings::hourlyRateEditText(m_rateInBox.toDouble()) : QString();
    if (m_dbeHourlyRate->text() != text)
        m_dbeHourlyRate->setText(text);
    m_dbeHourlyRate->setReadOnly(!active);
}

void TSettingsSection::rateEdited(const QString& text)
{
    QVariant amount;
    if (!text.trimmed().isEmpty()) {
        const auto parsed = rw::settings::parseHourlyRate(text);
        if (!parsed)
            return; // not an amount: the record keeps its last one and SAVE refuses
        amount = *parsed;
    }
    rw::DataSource* source = services().data->dsSettings();
    try {
        if (!source->ensureEditing())
            return;
        m_rateInBox = amount;
        services().data->TableSettings()->setValue(kRateField, amount);
    } catch (const rw::DbError&) {
        // The box keeps the text; SAVE writes the amount again before posting.
    }
}

QString TSettingsSection::workingFolder() const
{
    return services().workingFolder ? services().workingFolder() : rw::currentWorkingFolder();
}

void TSettingsSection::showDisplayPage() { rw::showPages(m_PageControl4, m_tsSettingsDisplay); }

void TSettingsSection::showEditPage() { rw::showPages(m_PageControl4, m_tsEditSettings); }

bool TSettingsSection::enter()
{
    try {
        services().data->TableSettings()->edit();
    } catch (const rw::DbError&) {
        error(kOpenError);
        return false;
    }
    showDisplayPage();
    m_btnEditSettings->setFocus();
    return true;
}

void TSettingsSection::btnSettingsBackClick()
{
    // The record keeps its mode and any pending changes.
    emit homeRequested();
}

void TSettingsSection::btnEditSettingsClick()
{
    rw::Table* t = services().data->TableSettings();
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
    m_workstart->setTime(pickerTime(kStartField));
    m_workend->setTime(pickerTime(kEndField));
    m_dbeAgencyName->setFocus();
}

void TSettingsSection::btnloadlogoClick()
{
    try {
        const rw::PictureChoice choice = rw::choosePicture(this, workingFolder());
        if (choice.outcome == rw::PictureOutcome::Cancelled)
            return;
        if (choice.outcome == rw::PictureOutcome::Failed) {
            error(kPictureError);
            return;
        }
        rw::Table* t = services().data->TableSettings();
        t->edit();
        t->setValue(kLogoField, choice.stored);
    } catch (const rw::DbError&) {
        error(kPictureError);
    }
}

void TSettingsSection::btnSaveSettingsClick()
{
    int faults = 0;
    QWidget* firstFault = nullptr;
    auto fault = [&](QWidget* w) {
        ++faults;
        if (!firstFault)
            firstFault = w;
    };
    if (m_dbeAgencyName->text().trimmed().isEmpty())
        fault(m_dbeAgencyName);
    if (m_dbeHourlyRate->text().trimmed().isEmpty())
        fault(m_dbeHourlyRate);
    if (m_workstart->time() > m_workend->time())
        fault(m_workstart);
    if (faults != 0) {
        error(QStringLiteral("(") + QString::number(faults) + (faults == 1 ? kOneFault : kSeveralFaults));
        firstFault->setFocus();
        return;
    }
    const auto rate = rw::settings::parseHourlyRate(m_dbeHourlyRate->text());
    if (!rate) {
        error(kRateError.arg(rw::settings::hourlyRateEditText(12.5)));
        m_dbeHourlyRate->setFocus();
        m_dbeHourlyRate->selectAll();
        return;
    }

    if (rw::Messages::confirm(kSaveQuestion)) {
        rw::Table* t = services().data->TableSettings();
        try {
            t->edit();
            // The box shows the amount rounded to the currency's places: an untouched box
            // must not round what is stored.
            const QVariant pending = t->value(kRateField);
            if (!pending.isValid() || m_dbeHourlyRate->text() != rw::settings::hourlyRateEditText(pending.toDouble())) {
                m_rateInBox = *rate;
                t->setValue(kRateField, *rate);
            }
            t->setValue(kStartField, m_workstart->time());
            t->setValue(kEndField, m_workend->time());
            t->post();
        } catch (const rw::DbError&) {
            error(kSaveError);
        }
    }
    showDisplayPage();
    m_btnEditSettings->setFocus();
}

void TSettingsSection::btnSettingsCancelClick()
{
    if (services().data)
        services().data->TableSettings()->cancel();
    showDisplayPage();
    m_btnEditSettings->setFocus();
}
