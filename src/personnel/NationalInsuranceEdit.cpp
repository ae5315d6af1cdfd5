#include "personnel/NationalInsuranceEdit.h"

#include "platform/MessageService.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace rw {

namespace {
// The entry mask's blank; the stored form shows a space in its place.
constexpr QChar kBlank = QLatin1Char('_');

constexpr qsizetype kMaskLength = 13;

bool isDashPosition(qsizetype i) { return i == 2 || i == 5 || i == 8 || i == 11; }

// Letters in the first two places and the last, digits in between.
bool fitsPosition(QChar c, qsizetype pos)
{
    const bool letterPlace = pos <= 1 || pos == 12;
    if (c.unicode() > 127)
        return false;
    return letterPlace ? c.isLetter() : c.isDigit();
}

bool isClipboardOrUndoKey(QKeyEvent* e)
{
    if (e == QKeySequence::Cut || e == QKeySequence::Copy || e == QKeySequence::Paste ||
        e == QKeySequence::Undo || e == QKeySequence::Redo)
        return true;
    const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    // The older clipboard keys are not part of every platform's standard sequences.
    return (e->key() == Qt::Key_Insert && mods != Qt::NoModifier) ||
           (e->key() == Qt::Key_Delete && mods == Qt::ShiftModifier);
}
} // namespace

NationalInsuranceEdit::NationalInsuranceEdit(QWidget* parent) : QLineEdit(parent)
{
    setInputMask(QStringLiteral(">AA-00-00-00-A;_"));
    setContextMenuPolicy(Qt::NoContextMenu);
    setDragEnabled(false);
    setAcceptDrops(false);
    connect(this, &QLineEdit::textEdited, this, [this] {
        m_typed = true;
        m_refusalShown = false;
    });
}

QString NationalInsuranceEdit::storedText() const
{
    QString s = displayText();
    s.replace(kBlank, QLatin1Char(' '));
    return s;
}

void NationalInsuranceEdit::setStoredText(const QString& stored)
{
    setText(stored);
    m_entryText = text();
    m_typed = false;
    m_refusalShown = false;
}

int NationalInsuranceEdit::filledPositions() const
{
    int n = 0;
    const QString shown = displayText();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (isDashPosition(i))
            continue;
        if (shown.at(i) != kBlank && shown.at(i) != QLatin1Char(' '))
            ++n;
    }
    return n;
}

bool NationalInsuranceEdit::isPartFilled() const
{
    const int n = filledPositions();
    return n > 0 && n < 9;
}

void NationalInsuranceEdit::refuse()
{
    m_refusalShown = true;
    rw::Messages::error(QStringLiteral("Invalid input value.  Use escape key to abandon changes"));
    // Focus cannot be taken back from inside the focus change that is under way.
    QTimer::singleShot(0, this, &NationalInsuranceEdit::takeFocusBack);
}

void NationalInsuranceEdit::takeFocusBack()
{
    emit refused();
    setFocus(Qt::OtherFocusReason);
}

bool NationalInsuranceEdit::event(QEvent* e)
{
    // Escape belongs to the box, not to any shortcut of the window around it.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier) {
            e->accept();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void NationalInsuranceEdit::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        setText(m_entryText);
        setCursorPosition(0);
        m_typed = false;
        m_refusalShown = false;
        e->accept();
        return;
    }
    if (isClipboardOrUndoKey(e)) {
        e->accept();
        return;
    }
    // A character that does not fit the position under the cursor is refused there;
    // left to itself the mask would carry it on to the next position it fits.
    if (e->text().size() == 1 && e->text().at(0).isPrint() && !(e->modifiers() & Qt::ControlModifier)) {
        qsizetype pos = hasSelectedText() ? selectionStart() : cursorPosition();
        while (pos < kMaskLength && isDashPosition(pos))
            ++pos;
        if (pos >= kMaskLength || !fitsPosition(e->text().at(0), pos)) {
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void NationalInsuranceEdit::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::MiddleButton) {
        e->accept();
        return;
    }
    QLineEdit::mousePressEvent(e);
}

void NationalInsuranceEdit::mouseReleaseEvent(QMouseEvent* e)
{
    // A middle click pastes the selection on some desktops.
    if (e->button() == Qt::MiddleButton) {
        e->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(e);
}

void NationalInsuranceEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // Coming back to refused typing keeps what was there on first entering.
    if (!m_typed) {
        m_entryText = text();
        m_refusalShown = false;
    }
}

void NationalInsuranceEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    const bool leaving = e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
    if (!leaving || !m_typed)
        return;
    if (isPartFilled() && isEnabled())
        refuse();
    else
        m_typed = false; // the typing is accepted
}

} // namespace rw
