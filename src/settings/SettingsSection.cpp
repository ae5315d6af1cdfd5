/*
 * Ties the generated settings form to the settings record. The display page's labels and the edit
 * page's boxes are bound to the record's fields, but the hourly rate box is kept by hand so that a
 * refused amount stays in it. enter() puts the record into edit mode. EDIT shows the edit page
 * with the times in the pickers, and SAVE checks the compulsory fields and the rate, asks, then
 * writes the rate and times and posts. CANCEL drops the pending changes. Leaving for home keeps
 * the record's mode.
 */
#include "settings/SettingsSection.h"

#include "database/DataModule.h"
#include "database/Shared.h"
#include "dataui/DataControls.h"
#include "dataui/Pages.h"
#include "dataui/PictureDialog.h"
#include "dataui/SaveCheck.h"
#include "platform/MessageService.h"
#include "settings/SettingsFormat.h"
#include "ui_SettingsSection.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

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

const QString kRateField = QStringLiteral("PricePerHour");
const QString kStartField = QStringLiteral("StartTime");
const QString kEndField = QStringLiteral("EndTime");
const QString kLogoField = QStringLiteral("Logo");

// Display labels show a stored time in the long time format.
QString timeText(const rw::Field& f)
{
    return rw::longTimeText(f.asTime());
}

} // namespace

// The form object is local, so only the widget pointers are kept; the widgets themselves are
// parented to this section by setupUi.
SettingsSection::SettingsSection(const SettingsServices& services, QWidget* parent)
    : rw::Section(parent), m_services(services)
{
    Ui::SettingsSection ui;
    ui.setupUi(this);
    m_pages = ui.PageControl4;
    m_displayPage = ui.tsSettingsDisplay;
    m_editPage = ui.tsEditSettings;
    m_agencyNameEdit = ui.dbeAgencyName;
    m_hourlyRateEdit = ui.dbeHourlyRate;
    m_workStartEdit = ui.workstart;
    m_workEndEdit = ui.workend;
    m_logo = ui.companylogo;
    m_editButton = ui.btnEditSettings;
    m_loadLogoButton = ui.btnloadlogo;
    m_saveButton = ui.btnSaveSettings;
    m_cancelButton = ui.btnSettingsCancel;
    m_homeButton = ui.btnSettingsBack;

    connect(m_homeButton, &QPushButton::clicked, this, &SettingsSection::onHomeClicked);
    connect(m_editButton, &QPushButton::clicked, this, &SettingsSection::onEditClicked);
    connect(m_loadLogoButton, &QPushButton::clicked, this, &SettingsSection::onLoadLogoClicked);
    connect(m_saveButton, &QPushButton::clicked, this, &SettingsSection::onSaveClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &SettingsSection::onCancelClicked);
    // Return in an entry box saves, as on a dialog. Escape drops nothing that was
    // typed: only CANCEL does.
    for (QLineEdit* edit : m_editPage->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        connect(edit, &QLineEdit::returnPressed, m_saveButton, &QPushButton::click);

    // Binding comes after the form is set up and the buttons are connected; the display page is
    // shown last, so the section opens on it.
    bindFields(ui);
    bindHourlyRate();
    showDisplayPage();
}

// Both pages show the record: the display page's texts and the edit page's boxes.
void SettingsSection::bindFields(const Ui::SettingsSection& ui)
{
    // Without a data module or a source nothing is bound, and the labels and boxes stay empty.
    rw::DataSource* source = services().data ? services().data->settingsSource() : nullptr;
    if (!source)
        return;
    const struct
    {
        QLabel* shown;
        QLineEdit* edit;
        const char* field;
    } texts[] = {
        {ui.DBTextAgencyName, ui.dbeAgencyName, "CompanyName"}, {ui.DBTextCompanyNo, ui.dbeCompanyNo, "CompanyNumber"},
        {ui.DBTextAddress1, ui.dbeAddress1, "Address1"},        {ui.DBTextAddress2, ui.dbeAddress2, "Address2"},
        {ui.DBTextAddress3, ui.dbeAddress3, "Address3"},        {ui.DBTextCounty, ui.dbeCounty, "County"},
        {ui.DBTextPostCode, ui.dbePostCode, "PostCode"},        {ui.DBTextPhoneNo, ui.dbePhoneNo, "PhoneNumber"},
        {ui.DBTextVATReg, ui.dbeVATReg, "VATregNumber"},
    };
    // Each field is bound twice, to its label and to its box, so both pages follow the same
    // record.
    for (const auto& t : texts) {
        rw::bindLabel(t.shown, source, QString::fromLatin1(t.field));
        rw::bindLineEdit(t.edit, source, QString::fromLatin1(t.field));
    }
    // A null rate shows as empty text, not as a formatted zero.
    rw::bindLabel(ui.DBTextHourlyRate, source, kRateField, [](const rw::Field& f) {
        return f.isNull() ? QString() : rw::settings::hourlyRateDisplayText(f.asFloat());
    });
    rw::bindLabel(ui.DBTextStartTime, source, kStartField, timeText);
    rw::bindLabel(ui.DBTextEndTime, source, kEndField, timeText);
    rw::bindPicture(ui.DBImageLogo, source, kLogoField);
    // The logo field feeds both pictures, the display page's and the edit page's.
    rw::bindPicture(ui.companylogo, source, kLogoField);
}

// The rate box is bound by hand: the record's money field takes only amounts, and a
// refused amount must stay visible in the box (and be refused at SAVE) rather than be
// written as 0 or thrown out of a key press.
void SettingsSection::bindHourlyRate()
{
    rw::DataSource* source = services().data ? services().data->settingsSource() : nullptr;
    if (!source)
        return;
    // Opening, editing, cancelling or posting the record reloads the box from it.
    connect(source, &rw::DataSource::stateChanged, this, &SettingsSection::loadRateBox);
    connect(source, &rw::DataSource::dataChanged, this, [this] {
        rw::Table* t = services().data->settingsTable();
        // A change this section wrote itself leaves the box alone. Typing "12.5" writes 12.5 and
        // sets m_rateInBox to 12.5, so the dataChanged that follows finds them equal and does not
        // rewrite the box as "12.50".
        const QVariant now = t->isActive() ? t->value(kRateField) : QVariant();
        if (now != m_rateInBox)
            loadRateBox();
    });
    connect(m_hourlyRateEdit, &QLineEdit::textEdited, this, &SettingsSection::rateEdited);
    loadRateBox();
}

void SettingsSection::loadRateBox()
{
    // With no table, or an inactive one, the box is emptied and made read-only. Otherwise it shows
    // the stored value in edit form, so 12.5 becomes "12.50" in an English locale.
    rw::Table* t = services().data ? services().data->settingsTable() : nullptr;
    const bool active = t && t->isActive();
    m_rateInBox = active ? t->value(kRateField) : QVariant();
    const QString text = m_rateInBox.isValid() ? rw::settings::hourlyRateEditText(m_rateInBox.toDouble()) : QString();
    // The text is set only when it differs, so a box that already shows it keeps its cursor.
    if (m_hourlyRateEdit->text() != text)
        m_hourlyRateEdit->setText(text);
    m_hourlyRateEdit->setReadOnly(!active);
}

void SettingsSection::rateEdited(const QString& text)
{
    // An empty box sends an empty QVariant to the record, not 0.
    QVariant amount;
    if (!text.trimmed().isEmpty()) {
        const auto parsed = rw::settings::parseHourlyRate(text);
        if (!parsed)
            return; // not an amount: the record keeps its last one and SAVE refuses
        amount = *parsed;
    }
    rw::DataSource* source = services().data->settingsSource();
    try {
        // If the record cannot be put into editing, nothing is written and m_rateInBox keeps its
        // last value.
        if (!source->ensureEditing())
            return;
        // m_rateInBox is set before the write, so a dataChanged raised by setValue finds the value
        // unchanged and leaves the typing in place.
        m_rateInBox = amount;
        services().data->settingsTable()->setValue(kRateField, amount);
    } catch (const rw::DbError&) {
        // The box keeps the text; SAVE writes the amount again before posting.
    }
}

QString SettingsSection::workingFolder() const
{
    // An empty folder in the services falls back to the current working folder.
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
        // The record is kept in editing; one left untouched is read again, as other
        // desks may have changed it since.
        rw::Table* t = services().data->settingsTable();
        // A record in edit mode with no changes is cancelled first so that edit() reads it afresh;
        // a record with changes keeps them.
        if (t->state() == rw::Dataset::State::Edit && !t->modified())
            t->cancel();
        t->edit();
    } catch (const rw::DbError&) {
        // On failure the display page is not shown and false is returned.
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
    // The pickers are loaded from the record only after edit() has succeeded, not from their
    // previous times.
    showEditPage();
    // The pickers show hours and minutes only, so seconds must not decide the check.
    auto pickerTime = [t](const QString& field) {
        const QTime time = t->field(field).asTime();
        // A null or invalid time loads as 00:00, and 08:30:45 loads as 08:30.
        return time.isValid() ? QTime(time.hour(), time.minute()) : QTime(0, 0);
    };
    m_workStartEdit->setTime(pickerTime(kStartField));
    m_workEndEdit->setTime(pickerTime(kEndField));
    m_agencyNameEdit->setFocus();
}

void SettingsSection::onLoadLogoClicked()
{
    try {
        // A cancelled dialog leaves the record untouched; a failed one shows the picture error.
        const rw::PictureChoice choice = rw::choosePicture(this, workingFolder());
        if (choice.outcome == rw::PictureOutcome::Cancelled)
            return;
        if (choice.outcome == rw::PictureOutcome::Failed) {
            error(kPictureError);
            return;
        }
        rw::Table* t = services().data->settingsTable();
        // edit() comes first because the record may have been posted or cancelled since EDIT. Both
        // logo pictures then follow the field through their bindings.
        t->edit();
        t->setValue(kLogoField, choice.stored);
    } catch (const rw::DbError&) {
        error(kPictureError);
    }
}

void SettingsSection::onSaveClicked()
{
    // All compulsory checks run and are counted together. Focus goes to the first fault, in the
    // order agency name, rate, start time.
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
    // A start later than the end is a fault; equal times pass.
    if (m_workStartEdit->time() > m_workEndEdit->time())
        fault(m_workStartEdit);
    if (faults != 0) {
        // The count leads the message: one fault reads "(1) Error with compulsory field data.",
        // three read "(3) Errors with compulsory field data.".
        error(QStringLiteral("(") + QString::number(faults) + (faults == 1 ? kOneFault : kSeveralFaults));
        firstFault->setFocus();
        return;
    }
    // Only a non-empty rate gets this far. Text such as "abc" or "-5" shows the rate error with an
    // example in the user's own number form (12.5 as "12.50" in English), and the text is selected
    // for retyping.
    const auto rate = rw::settings::parseHourlyRate(m_hourlyRateEdit->text());
    if (!rate) {
        error(kRateError.arg(rw::settings::hourlyRateEditText(12.5)));
        m_hourlyRateEdit->setFocus();
        m_hourlyRateEdit->selectAll();
        return;
    }

    // Answering no writes nothing, and the record keeps its pending changes while the display page
    // is shown.
    if (rw::Messages::confirm(kSaveQuestion)) {
        rw::Table* t = services().data->settingsTable();
        try {
            t->edit();
            // The box shows the amount rounded to the currency's places: an untouched box
            // must not round what is stored.
            const QVariant pending = t->value(kRateField);
            // A stored 12.345 shows as "12.35". An untouched box matches
            // hourlyRateEditText(12.345), so 12.345 stays stored; a changed box writes the parsed
            // amount.
            if (!pending.isValid() || m_hourlyRateEdit->text() != rw::settings::hourlyRateEditText(pending.toDouble())) {
                m_rateInBox = *rate;
                t->setValue(kRateField, *rate);
            }
            // The times are taken from the pickers on every save, whether they were changed or
            // not.
            t->setValue(kStartField, m_workStartEdit->time());
            t->setValue(kEndField, m_workEndEdit->time());
            // saveChecked runs the post. StillEditing returns and stays on the edit page.
            // TheirsShown puts the record back into edit mode, as enter() leaves it.
            switch (rw::saveChecked(t, [t] { t->post(); })) {
            case rw::SaveOutcome::Saved: break;
            case rw::SaveOutcome::StillEditing: return; // the typing stays on the edit page
            case rw::SaveOutcome::TheirsShown: t->edit(); break;
            }
        } catch (const rw::DbError&) {
            // A failed save shows the error and, like a finished one, ends on the display page.
            error(kSaveError);
        }
    }
    showDisplayPage();
    m_editButton->setFocus();
}

void SettingsSection::onCancelClicked()
{
    // Without a data module there is nothing to cancel; the display page is shown either way.
    if (services().data)
        services().data->settingsTable()->cancel();
    showDisplayPage();
    m_editButton->setFocus();
}

} // namespace rw
