#pragma once
// Every message box of Rotawell goes through this service, so that tests can answer
// questions in advance and read back exactly what was shown.
#include <QList>
#include <QString>

#include <source_location>

class QWidget;

namespace rw {

enum class MsgType { Error, Warning, Confirmation, Information, Plain };
enum class MsgButton { None, Ok, Yes, No, Cancel, All };

struct ShownMessage
{
    MsgType type = MsgType::Plain;
    QString caption; // empty: the application's title
    QString text;
    QString detail; // a second line that explains the message, when there is one
    QList<MsgButton> buttons;
    MsgButton defaultButton = MsgButton::None;
};

class MessageService
{
public:
    virtual ~MessageService() = default;
    // Shows the message modally and returns the button the user pressed
    // (MsgButton::None when the box was closed without one).
    virtual MsgButton show(const ShownMessage& message) = 0;
};

// The real service: QMessageBox, parented to the active window.
class DialogMessageService : public MessageService
{
public:
    MsgButton show(const ShownMessage& message) override;
};

namespace Messages {
MessageService& service();
// Installs another service (tests); nullptr restores the real one.
void setService(MessageService* service);

// Errors and warnings are logged as they are shown: the place in the program that
// showed them and their location tag, never their text, which may name a person.
void error(const QString& text, std::source_location where = std::source_location::current());
// The message with its explanation below it.
void error(const QString& text, const QString& detail, std::source_location where = std::source_location::current());
void warning(const QString& text, std::source_location where = std::source_location::current());
void information(const QString& text);
void plain(const QString& text);
// A confirmation with Yes and No; true only when the answer is Yes. Questions that
// destroy something make No the default, so Enter alone never deletes.
bool confirm(const QString& text, MsgButton defaultButton = MsgButton::Yes);
MsgButton ask(const ShownMessage& message, std::source_location where = std::source_location::current());
} // namespace Messages

} // namespace rw
