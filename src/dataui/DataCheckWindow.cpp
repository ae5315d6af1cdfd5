#include "dataui/DataCheckWindow.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace rw {

DataCheckWindow* activeDataCheckWindow = nullptr;

namespace {

QLabel* caption(QWidget* parent, const char* name, const QString& text, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->move(x, y);
    l->adjustSize();
    return l;
}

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

DataCheckWindow::DataCheckWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormStatus"));
    setWindowTitle(QStringLiteral("Data Check"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::CustomizeWindowHint);
    setFixedSize(401, 118);

    iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("ImageIcon"));
    iconLabel->setGeometry(8, 8, 32, 32);
    iconLabel->setScaledContents(true);
    iconLabel->setAccessibleName(QStringLiteral("Icon"));

    titleLabel = new QLabel(QStringLiteral(" Checking System Database "), this);
    titleLabel->setObjectName(QStringLiteral("LabelTitle"));
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    titleLabel->move(48, 2);
    titleLabel->adjustSize();

    mainFrame = new QFrame(this);
    mainFrame->setObjectName(QStringLiteral("BevelMain"));
    mainFrame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    mainFrame->setGeometry(48, 20, 345, 74);

    // Captions and values sit inside the frame, the values in red.
    tablesCaption = caption(mainFrame, "LabelTablesT", QStringLiteral("Tables:"), 10, 4);
    tablesLabel = value(mainFrame, "LabelTables", QStringLiteral("Tables"), 80, 4, 60);
    currentCaption = caption(mainFrame, "LabelCurrentT", QStringLiteral("Current:"), 150, 4);
    currentLabel = value(mainFrame, "LabelCurrent", QStringLiteral("Current"), 210, 4, 125);
    operationCaption = caption(mainFrame, "LabelOperationT", QStringLiteral("Operation:"), 10, 20);
    operationLabel = value(mainFrame, "LabelOperation", QStringLiteral("Operation"), 80, 20, 255);
    actionCaption = caption(mainFrame, "LabelActionT", QStringLiteral("Action:"), 10, 36);
    actionLabel = value(mainFrame, "LabelAction", QStringLiteral("Action"), 80, 36, 255);

    progressShape = new QFrame(mainFrame);
    progressShape->setObjectName(QStringLiteral("ShapeProgress"));
    progressShape->setAccessibleName(QStringLiteral("Progress"));
    progressShape->setAutoFillBackground(true);
    QPalette bar = progressShape->palette();
    bar.setColor(QPalette::Window, QColor(0, 0, 128));
    progressShape->setPalette(bar);
    progressShape->setGeometry(10, 54, 0, 16);

    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("BitBtnCancel"));
    cancelButton->setGeometry(318, 95, 75, 22);
    connect(cancelButton, &QPushButton::clicked, this, &DataCheckWindow::onCancelClicked);
}

void DataCheckWindow::onCancelClicked() { m_tag = -1; }

void DataCheckWindow::reject() { onCancelClicked(); }

} // namespace rw
