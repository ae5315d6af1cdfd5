#pragma once
// The National Insurance box: two letters, three pairs of digits and a letter, with
// fixed dashes. Letters are forced to upper case; the stored text keeps the dashes and
// shows an empty position as a space. The box offers no clipboard or undo, refuses to
// be left half typed, and Escape abandons what was typed since entering it.
#include <QLineEdit>

namespace rw {

class NationalInsuranceEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit NationalInsuranceEdit(QWidget* parent = nullptr);

    // 13 characters: "AB-12-34-56-C", or "  -  -  -  - " when empty.
    QString storedText() const;
    void setStoredText(const QString& stored);

    // Some but not all of the nine entry positions are filled.
    bool isPartFilled() const;
    // Typed into since it was last entered or loaded.
    bool typedSinceEntry() const { return m_typed; }
    // The refusal for the current typing has been shown already.
    bool refusalShown() const { return m_refusalShown; }
    // Shows the refusal and puts the cursor back into the box.
    void refuse();
    // Puts the cursor back into the box after a refusal, keeping the typing.
    void takeFocusBack();

signals:
    // The box refused to be left; the owner shows the page that holds it.
    void refused();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    int filledPositions() const;
    QString m_entryText;
    bool m_typed = false;
    bool m_refusalShown = false;
};

} // namespace rw
