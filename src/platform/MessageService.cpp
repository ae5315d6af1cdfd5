/*
 * Shows messages through a replaceable service whose default draws a modal QMessageBox, mapping
 * the program's MsgButton values to Qt's standard buttons and back. Every Messages helper builds a
 * ShownMessage and goes through ask, which logs each error or warning with its tag and calling
 * function before the service shows it. error, warning, information and plain show a single Ok
 * button; confirm shows Yes and No and is true only for Yes.
 */
#include "platform/MessageService.h"

#include "platform/Log.h"
#include "platform/ServiceSlot.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace rw {

namespace {
ServiceSlot<MessageService, DialogMessageService> g_slot;

// All maps to YesToAll; None gives NoButton, which adds nothing when or-ed into a button set.
QMessageBox::StandardButton toStandard(MsgButton b)
{
    switch (b) {
    case MsgButton::Ok: return QMessageBox::Ok;
    case MsgButton::Yes: return QMessageBox::Yes;
    case MsgButton::No: return QMessageBox::No;
    case MsgButton::Cancel: return QMessageBox::Cancel;
    case MsgButton::All: return QMessageBox::YesToAll;
    case MsgButton::None: break;
    }
    return QMessageBox::NoButton;
}

// exec returns the clicked standard button; a value with no match here becomes MsgButton::None.
MsgButton fromStandard(int b)
{
    switch (b) {
    case QMessageBox::Ok: return MsgButton::Ok;
    case QMessageBox::Yes: return MsgButton::Yes;
    case QMessageBox::No: return MsgButton::No;
    case QMessageBox::Cancel: return MsgButton::Cancel;
    case QMessageBox::YesToAll: return MsgButton::All;
    default: return MsgButton::None;
    }
}
} // namespace

MsgButton DialogMessageService::show(const ShownMessage& m)
{
    // The box is parented to the active window; with none active it has no parent.
    QMessageBox box(QApplication::activeWindow());
    switch (m.type) {
    case MsgType::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgType::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgType::Confirmation: box.setIcon(QMessageBox::Question); break;
    case MsgType::Information: box.setIcon(QMessageBox::Information); break;
    case MsgType::Plain: box.setIcon(QMessageBox::NoIcon); break;
    }
    // An empty caption falls back to the application name.
    box.setWindowTitle(m.caption.isEmpty() ? QApplication::applicationName() : m.caption);
    box.setText(m.text);
    if (!m.detail.isEmpty())
        box.setInformativeText(m.detail);
    QMessageBox::StandardButtons buttons;
    for (MsgButton b : m.buttons)
        buttons |= toStandard(b);
    // An empty or all-None list still gets Ok, so the box always has a button to close it.
    if (buttons == QMessageBox::NoButton)
        buttons = QMessageBox::Ok;
    box.setStandardButtons(buttons);
    // Qt's own caption for this button is "Yes to All"; ours says "All".
    if (QAbstractButton* all = box.button(QMessageBox::YesToAll))
        all->setText(QStringLiteral("All"));
    if (m.defaultButton != MsgButton::None)
        box.setDefaultButton(toStandard(m.defaultButton));
    // Escape answers Cancel where the box offers it (nothing is done), else No.
    if (m.buttons.contains(MsgButton::Cancel))
        box.setEscapeButton(QMessageBox::Cancel);
    else if (m.buttons.contains(MsgButton::No))
        box.setEscapeButton(QMessageBox::No);
    // Stay-on-top windows (the data check's progress window) must not hide the box.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return fromStandard(box.exec());
}

namespace Messages {

MessageService& service() { return g_slot.get(); }

void setService(MessageService* s) { g_slot.set(s); }

MsgButton ask(const ShownMessage& message, std::source_location where)
{
    if (message.type == MsgType::Error || message.type == MsgType::Warning) {
        // Compiled once; only the first bracketed tag starting RWL: is logged, never the text
        // itself, e.g. 'Not saved [RWL:x1]' logs '[RWL:x1]', and a message without one logs
        // '(untagged)'.
        static const QRegularExpression tag(QStringLiteral(R"(\[RWL:[^\]]*\])"));
        const QRegularExpressionMatch found = tag.match(message.text);
        qCInfo(lcPlatform).noquote() << (message.type == MsgType::Error ? "error" : "warning") << "shown"
                                     << (found.hasMatch() ? found.captured() : QStringLiteral("(untagged)")) << "by"
                                     << where.function_name() << "line" << where.line();
    }
    return service().show(message);
}

static void simple(MsgType type, const QString& text, const QString& detail, std::source_location where)
{
    ShownMessage m;
    m.type = type;
    m.text = text;
    m.detail = detail;
    m.buttons = {MsgButton::Ok};
    m.defaultButton = MsgButton::Ok;
    ask(m, where);
}

void error(const QString& text, std::source_location where) { simple(MsgType::Error, text, {}, where); }
void error(const QString& text, const QString& detail, std::source_location where)
{
    simple(MsgType::Error, text, detail, where);
}
void warning(const QString& text, std::source_location where) { simple(MsgType::Warning, text, {}, where); }
// These take this line as their location rather than the caller's, which ask ignores since it logs
// only errors and warnings.
void information(const QString& text) { simple(MsgType::Information, text, {}, std::source_location::current()); }
void plain(const QString& text) { simple(MsgType::Plain, text, {}, std::source_location::current()); }

bool confirm(const QString& text, MsgButton defaultButton)
{
    ShownMessage m;
    m.type = MsgType::Confirmation;
    m.text = text;
    m.buttons = {MsgButton::Yes, MsgButton::No};
    m.defaultButton = defaultButton;
    // The box offers No but no Cancel, so Escape answers No and dismissing counts as not
    // confirmed.
    return ask(m) == MsgButton::Yes;
}

} // namespace Messages
} // namespace rw
