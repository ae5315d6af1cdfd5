/*
 * Builds the fixed-size "Data Check" window that stays above other windows while the start-up
 * table check runs. It holds a title, a spot for an icon, four red value labels with their
 * captions inside a sunken frame, a progress strip and a Cancel button. The widgets are public
 * fields, so the check writes into them directly. The window's only behaviour of its own is to
 * record a cancel: Cancel, Escape and closing all set the tag to -1, which the check reads through
 * tag().
 */
#include "dataui/FormStatus.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace rw {

// Starts null; by the header's rule it points at the window only while the check runs.
TFormStatus* FormStatus = nullptr;

namespace {

// Places a caption at (x, y) in its parent and sizes it to its text, so each caption is only as
// wide as its words.
QLabel* caption(QWidget* parent, const char* name, const QString& text, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->move(x, y);
    l->adjustSize();
    return l;
}

// A value label gets a fixed box 16 high, so text set later never resizes it. It is painted red
// through its palette, and it gets an accessible name because it starts with no text.
QLabel* value(QWidget* parent, const char* name, const QString& accessible, int x, int y, int width)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(x, y, width, 16);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    l->setPalette(p);
    l->setAccessibleName(accessible);
    return l;
}

} // namespace

TFormStatus::TFormStatus(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormStatus"));
    setWindowTitle(QStringLiteral("Data Check"));
    // With CustomizeWindowHint only the listed hints apply, so the title bar shows a title but no
    // close, minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::CustomizeWindowHint);
    // The widgets below are placed by absolute coordinates, which only hold because the size is
    // fixed.
    setFixedSize(401, 118);

    ImageIcon = new QLabel(this);
    ImageIcon->setObjectName(QStringLiteral("ImageIcon"));
    ImageIcon->setGeometry(8, 8, 32, 32);
    // Any picture set here is scaled to fill the 32 by 32 box.
    ImageIcon->setScaledContents(true);
    ImageIcon->setAccessibleName(QStringLiteral("Icon"));

    LabelTitle = new QLabel(QStringLiteral(" Checking System Database "), this);
    LabelTitle->setObjectName(QStringLiteral("LabelTitle"));
    QFont bold = LabelTitle->font();
    bold.setBold(true);
    LabelTitle->setFont(bold);
    LabelTitle->move(48, 2);
    LabelTitle->adjustSize();

    BevelMain = new QFrame(this);
    BevelMain->setObjectName(QStringLiteral("BevelMain"));
    BevelMain->setFrameStyle(QFrame::Box | QFrame::Sunken);
    BevelMain->setGeometry(48, 20, 345, 74);

    // Captions and values sit inside the frame, the values in red.
    LabelTablesT = caption(BevelMain, "LabelTablesT", QStringLiteral("Tables:"), 10, 4);
    LabelTables = value(BevelMain, "LabelTables", QStringLiteral("Tables"), 80, 4, 60);
    LabelCurrentT = caption(BevelMain, "LabelCurrentT", QStringLiteral("Current:"), 150, 4);
    LabelCurrent = value(BevelMain, "LabelCurrent", QStringLiteral("Current"), 210, 4, 125);
    LabelOperationT = caption(BevelMain, "LabelOperationT", QStringLiteral("Operation:"), 10, 20);
    LabelOperation = value(BevelMain, "LabelOperation", QStringLiteral("Operation"), 80, 20, 255);
    LabelActionT = caption(BevelMain, "LabelActionT", QStringLiteral("Action:"), 10, 36);
    LabelAction = value(BevelMain, "LabelAction", QStringLiteral("Action"), 80, 36, 255);

    // The progress strip starts zero wide; auto-fill makes the navy Window colour paint whatever
    // width it is later given.
    ShapeProgress = new QFrame(BevelMain);
    ShapeProgress->setObjectName(QStringLiteral("ShapeProgress"));
    ShapeProgress->setAccessibleName(QStringLiteral("Progress"));
    ShapeProgress->setAutoFillBackground(true);
    QPalette bar = ShapeProgress->palette();
    bar.setColor(QPalette::Window, QColor(0, 0, 128));
    ShapeProgress->setPalette(bar);
    ShapeProgress->setGeometry(10, 54, 0, 16);

    BitBtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    BitBtnCancel->setGeometry(318, 95, 75, 22);
    connect(BitBtnCancel, &QPushButton::clicked, this, &TFormStatus::BitBtnCancelClick);
}

// Only marks the cancel; the window is neither closed nor hidden here.
void TFormStatus::BitBtnCancelClick() { m_tag = -1; }

// Escape and the window's close normally hide a QDialog through reject; here they only mark the
// cancel, so the window stays until the check ends.
void TFormStatus::reject() { BitBtnCancelClick(); }

} // namespace rw
