#include "settings/SettingsSection.h"

#include "database/RTData.h"
#include "database/Shared.h"
#include "dataui/DataControls.h"
#include "dataui/PictureDialog.h"
#include "platform/MessageService.h"
#include "settings/SettingsFormat.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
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

TSettingsSection::TSettingsSection(const rw::SectionContext& context, QWidget* parent)
    : rw::Section(context, parent)
{
    PageControl4 = new QTabWidget(this);
    PageControl4->setObjectName(QStringLiteral("PageControl4"));
    tsSettingsDisplay = new QWidget;
    tsSettingsDisplay->setObjectName(QStringLiteral("tsSettingsDisplay"));
    tsEditSettings = new QWidget;
    tsEditSettings->setObjectName(QStringLiteral("tsEditSettings"));
    PageControl4->addTab(tsSettingsDisplay, QStringLiteral("Settings"));
    PageControl4->addTab(tsEditSettings, QStringLiteral("Edit Settings"));

    buildDisplayPage();
    buildEditPage();

    btnSettingsBack = button(this, "btnSettingsBack", QStringLiteral("HOME"));
    btnSettingsBack->setToolTip(QStringLiteral("click to close this section"));
    connect(btnSettingsBack, &QPushButton::clicked, this, &TSettingsSection::btnSettingsBackClick);

    auto* column = new QVBoxLayout(this);
    column->addWidget(PageControl4, 1);
    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    foot->addWidget(btnSettingsBack);
    column->addLayout(foot);

    bindHourlyRate();
    showDisplayPage();
}

void TSettingsSection::buildDisplayPage()
{
    rw::DataSource* source = m_context.data ? m_context.data->dsSettings : nullptr;
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const TextField& tf : kTextFields) {
        const QString field = QString::fromLatin1(tf.field);
        auto* value = valueLabel(tsSettingsDisplay, tf.display, QString::fromLatin1(tf.spoken));
        if (source)
            rw::bindLabel(value, source, field);
        const QString caption = captionOf(field);
        if (!caption.isEmpty()) {
            auto* label = new QLabel(caption, tsSettingsDisplay);
            label->setBuddy(value);
            grid->addWidget(label, row, 0);
        }
        grid->addWidget(value, row, 1);
        if (field == u"CompanyName")
            grid->addWidget(compulsoryMark(tsSettingsDisplay), row, 2);
        ++row;
    }

    auto* rate = valueLabel(tsSettingsDisplay, "DBTextHourlyRate", QStringLiteral("Client Hourly Rate"));
    if (source)
        rw::bindLabel(rate, source, kRateField, [](const rw::Field& f) {
            return f.isNull() ? QString() : rw::settings::hourlyRateDisplayText(f.asFloat());
        });
    auto* rateLabel = new QLabel(kRateCaption, tsSettingsDisplay);
    rateLabel->setBuddy(rate);
    grid->addWidget(rateLabel, row, 0);
    grid->addWidget(rate, row, 1);
    grid->addWidget(compulsoryMark(tsSettingsDisplay), row, 2);
    ++row;

    auto* start = valueLabel(tsSettingsDisplay, "DBTextStartTime", QStringLiteral("Working hours start"));
    auto* end = valueLabel(tsSettingsDisplay, "DBTextEndTime", QStringLiteral("Working hours end"));
    start->setMinimumWidth(90);
    end->setMinimumWidth(90);
    if (source) {
        rw::bindLabel(start, source, kStartField, timeText);
        rw::bindLabel(end, source, kEndField, timeText);
    }
    auto* hoursLabel = new QLabel(QStringLiteral("Working Hours:"), tsSettingsDisplay);
    hoursLabel->setBuddy(start);
    auto* hours = new QHBoxLayout;
    hours->addWidget(start);
    hours->addWidget(new QLabel(QStringLiteral("to"), tsSettingsDisplay));
    hours->addWidget(end);
    hours->addStretch(1);
    grid->addWidget(hoursLabel, row, 0);
    grid->addLayout(hours, row, 1);

    auto* logo = logoBox(tsSettingsDisplay, "DBImageLogo");
    if (source)
        rw::bindPicture(logo, source, kLogoField);

    auto* legend = new QHBoxLayout;
    legend->addWidget(compulsoryMark(tsSettingsDisplay));
    legend->addWidget(new QLabel(QStringLiteral("Compulsory information (non-blank field)"), tsSettingsDisplay));
    legend->addStretch(1);

    btnEditSettings = button(tsSettingsDisplay, "btnEditSettings", QStringLiteral("EDIT"));
    connect(btnEditSettings, &QPushButton::clicked, this, &TSettingsSection::btnEditSettingsClick);

    auto* side = new QVBoxLayout;
    side->addWidget(logo);
    side->addStretch(1);
    side->addWidget(btnEditSettings, 0, Qt::AlignRight);

    auto* top = new QHBoxLayout;
    top->addLayout(grid, 1);
    top->addSpacing(16);
    top->addLayout(side);

    auto* page = new QVBoxLayout(tsSettingsDisplay);
    page->addLayout(top);
    page->addStretch(1);
    page->addLayout(legend);
}

void TSettingsSection::buildEditPage()
{
    rw::DataSource* source = m_context.data ? m_context.data->dsSettings : nullptr;
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    QList<QWidget*> order;
    int row = 0;
    for (const TextField& tf : kTextFields) {
        const QString field = QString::fromLatin1(tf.field);
        auto* edit = new QLineEdit(tsEditSettings);
        edit->setObjectName(QString::fromLatin1(tf.edit));
        edit->setAccessibleName(QString::fromLatin1(tf.spoken));
        if (source)
            rw::bindLineEdit(edit, source, field);
        const QString caption = captionOf(field);
        if (!caption.isEmpty()) {
            auto* label = new QLabel(caption, tsEditSettings);
            label->setBuddy(edit);
            grid->addWidget(label, row, 0);
        }
        grid->addWidget(edit, row, 1);
        if (field == u"CompanyName") {
            dbeAgencyName = edit;
            edit->setToolTip(QStringLiteral("enter the agency name"));
            grid->addWidget(compulsoryMark(tsEditSettings), row, 2);
        }
        order << edit;
        ++row;
    }

    dbeHourlyRate = new QLineEdit(tsEditSettings);
    dbeHourlyRate->setObjectName(QStringLiteral("dbeHourlyRate"));
    dbeHourlyRate->setAccessibleName(QStringLiteral("Client Hourly Rate"));
    dbeHourlyRate->setMaxLength(20);
    auto* rateLabel = new QLabel(kRateCaption, tsEditSettings);
    rateLabel->setBuddy(dbeHourlyRate);
    grid->addWidget(rateLabel, row, 0);
    grid->addWidget(dbeHourlyRate, row, 1);
    grid->addWidget(compulsoryMark(tsEditSettings), row, 2);
    order << dbeHourlyRate;
    ++row;

    auto makeTime = [this](const char* name, const QString& spoken) {
        auto* t = new QTimeEdit(tsEditSettings);
        t->setObjectName(QString::fromLatin1(name));
        t->setDisplayFormat(QStringLiteral("HH:mm"));
        t->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        t->setTime(QTime(0, 0));
        t->setAccessibleName(spoken);
        return t;
    };
    workstart = makeTime("workstart", QStringLiteral("Work start time"));
    workstart->setToolTip(QStringLiteral("select the work start time"));
    workend = makeTime("workend", QStringLiteral("Work end time"));
    auto* startLabel = new QLabel(QStringLiteral("Start:"), tsEditSettings);
    startLabel->setBuddy(workstart);
    auto* endLabel = new QLabel(QStringLiteral("End:"), tsEditSettings);
    endLabel->setBuddy(workend);
    auto* hours = new QHBoxLayout;
    hours->addWidget(startLabel);
    hours->addWidget(workstart);
    hours->addSpacing(12);
    hours->addWidget(endLabel);
    hours->addWidget(workend);
    hours->addStretch(1);
    grid->addWidget(new QLabel(QStringLiteral("Work Hours:"), tsEditSettings), row, 0);
    grid->addLayout(hours, row, 1);
    order << workstart << workend;

    companylogo = logoBox(tsEditSettings, "companylogo");
    if (source)
        rw::bindPicture(companylogo, source, kLogoField);
    btnloadlogo = button(tsEditSettings, "btnloadlogo", QStringLiteral("LOAD PICTURE"));
    btnloadlogo->setToolTip(QStringLiteral("load the company logo"));
    connect(btnloadlogo, &QPushButton::clicked, this, &TSettingsSection::btnloadlogoClick);
    order << btnloadlogo;

    // The legend stands word by word in a small frame on this page.
    auto* legendFrame = new QFrame(tsEditSettings);
    legendFrame->setObjectName(QStringLiteral("frmCompulsory"));
    legendFrame->setFrameShape(QFrame::StyledPanel);
    auto* legend = new QHBoxLayout(legendFrame);
    legend->addWidget(compulsoryMark(legendFrame), 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(0);
    for (const QString& w : {QStringLiteral("Compulsory"), QStringLiteral("information"), QStringLiteral("(non-blank field)")})
        words->addWidget(new QLabel(w, legendFrame));
    legend->addLayout(words);

    btnSaveSettings = button(tsEditSettings, "btnSaveSettings", QStringLiteral("SAVE"));
    btnSaveSettings->setDefault(true);
    btnSettingsCancel = button(tsEditSettings, "btnSettingsCancel", QStringLiteral("CANCEL"));
    connect(btnSaveSettings, &QPushButton::clicked, this, &TSettingsSection::btnSaveSettingsClick);
    connect(btnSettingsCancel, &QPushButton::clicked, this, &TSettingsSection::btnSettingsCancelClick);
    order << btnSaveSettings << btnSettingsCancel;

    // Return in an entry box saves and Escape cancels, as on a dialog.
    for (QWidget* w : order)
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            connect(edit, &QLineEdit::returnPressed, btnSaveSettings, &QPushButton::click);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), tsEditSettings);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, btnSettingsCancel, &QPushButton::click);

    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    auto* side = new QVBoxLayout;
    side->addWidget(companylogo);
    side->addWidget(btnloadlogo);
    side->addStretch(1);
    side->addWidget(legendFrame);

    auto* top = new QHBoxLayout;
    top->addLayout(grid, 1);
    top->addSpacing(16);
    top->addLayout(side);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSaveSettings);
    buttons->addWidget(btnSettingsCancel);

    auto* page = new QVBoxLayout(tsEditSettings);
    page->addLayout(top);
    page->addStretch(1);
    page->addLayout(buttons);
}

// The rate box is bound by hand: the record's money field takes only amounts, and a
// refused amount must stay visible in the box (and be refused at SAVE) rather than be
// written as 0 or thrown out of a key press.
void TSettingsSection::bindHourlyRate()
{
    rw::DataSource* source = m_context.data ? m_context.data->dsSettings : nullptr;
    if (!source)
        return;
    connect(source, &rw::DataSource::stateChanged, this, &TSettingsSection::loadRateBox);
    connect(source, &rw::DataSource::dataChanged, this, [this] {
        rw::Table* t = m_context.data->TableSettings;
        const QVariant now = t->isActive() ? t->value(kRateField) : QVariant();
        if (now != m_rateInBox)
            loadRateBox();
    });
    connect(dbeHourlyRate, &QLineEdit::textEdited, this, &TSettingsSection::rateEdited);
    loadRateBox();
}

void TSettingsSection::loadRateBox()
{
    rw::Table* t = m_context.data ? m_context.data->TableSettings : nullptr;
    const bool active = t && t->isActive();
    m_rateInBox = active ? t->value(kRateField) : QVariant();
    const QString text = m_rateInBox.isValid() ? rw::settings::hourlyRateEditText(m_rateInBox.toDouble()) : QString();
    if (dbeHourlyRate->text() != text)
        dbeHourlyRate->setText(text);
    dbeHourlyRate->setReadOnly(!active);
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
    rw::DataSource* source = m_context.data->dsSettings;
    try {
        if (!source->ensureEditing())
            return;
        m_rateInBox = amount;
        m_context.data->TableSettings->setValue(kRateField, amount);
    } catch (const rw::DbError&) {
        // The box keeps the text; SAVE writes the amount again before posting.
    }
}

QString TSettingsSection::workingFolder() const
{
    return m_context.workingFolder ? m_context.workingFolder() : rw::currentWorkingFolder();
}

void TSettingsSection::showDisplayPage()
{
    const int display = PageControl4->indexOf(tsSettingsDisplay);
    const int edit = PageControl4->indexOf(tsEditSettings);
    PageControl4->setTabVisible(display, true);
    PageControl4->setCurrentIndex(display);
    PageControl4->setTabVisible(edit, false);
}

void TSettingsSection::showEditPage()
{
    const int display = PageControl4->indexOf(tsSettingsDisplay);
    const int edit = PageControl4->indexOf(tsEditSettings);
    PageControl4->setTabVisible(edit, true);
    PageControl4->setCurrentIndex(edit);
    PageControl4->setTabVisible(display, false);
}

bool TSettingsSection::enter()
{
    try {
        if (!m_context.data)
            throw rw::DbError(QStringLiteral("No data module"));
        m_context.data->TableSettings->edit();
    } catch (const rw::DbError&) {
        error(kOpenError);
        return false;
    }
    showDisplayPage();
    btnEditSettings->setFocus();
    return true;
}

void TSettingsSection::btnSettingsBackClick()
{
    // The record keeps its mode and any pending changes.
    emit homeRequested();
}

void TSettingsSection::btnEditSettingsClick()
{
    rw::Table* t = m_context.data ? m_context.data->TableSettings : nullptr;
    try {
        if (!t)
            throw rw::DbError(QStringLiteral("No data module"));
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
    workstart->setTime(pickerTime(kStartField));
    workend->setTime(pickerTime(kEndField));
    dbeAgencyName->setFocus();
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
        rw::Table* t = m_context.data->TableSettings;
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
    if (dbeAgencyName->text().trimmed().isEmpty())
        fault(dbeAgencyName);
    if (dbeHourlyRate->text().trimmed().isEmpty())
        fault(dbeHourlyRate);
    if (workstart->time() > workend->time())
        fault(workstart);
    if (faults != 0) {
        error(QStringLiteral("(") + QString::number(faults) + (faults == 1 ? kOneFault : kSeveralFaults));
        firstFault->setFocus();
        return;
    }
    const auto rate = rw::settings::parseHourlyRate(dbeHourlyRate->text());
    if (!rate) {
        error(kRateError.arg(rw::settings::hourlyRateEditText(12.5)));
        dbeHourlyRate->setFocus();
        dbeHourlyRate->selectAll();
        return;
    }

    if (rw::Messages::confirm(kSaveQuestion)) {
        rw::Table* t = m_context.data->TableSettings;
        try {
            t->edit();
            // The box shows the amount rounded to the currency's places: an untouched box
            // must not round what is stored.
            const QVariant pending = t->value(kRateField);
            if (!pending.isValid() || dbeHourlyRate->text() != rw::settings::hourlyRateEditText(pending.toDouble())) {
                m_rateInBox = *rate;
                t->setValue(kRateField, *rate);
            }
            t->setValue(kStartField, workstart->time());
            t->setValue(kEndField, workend->time());
            t->post();
        } catch (const rw::DbError&) {
            error(kSaveError);
        }
    }
    showDisplayPage();
    btnEditSettings->setFocus();
}

void TSettingsSection::btnSettingsCancelClick()
{
    if (m_context.data)
        m_context.data->TableSettings->cancel();
    showDisplayPage();
    btnEditSettings->setFocus();
}
