/*
 * Implements the dialog that moves the working folder's data between the folder's data file and a
 * server named by a service and an optional database. Try calls tryServer, which opens a separate
 * short-lived connection, checks it with checkServer, notes whether its database already holds
 * rows and counts the file's rows. showFound then stores the result in m_found and m_tried and
 * sets the label and the copy box. Editing either name clears that result. OK hands off to
 * chooseDataFile or chooseServer, which save held changes, may copy the file, store the choice and
 * set m_changed so the caller ends the program.
 */
#include "app/ServerChoiceDialog.h"

#include "app/Log.h"
#include "app/ServerAtStart.h"
#include "database/DbError.h"
#include "database/ServerConnection.h"
#include "database/ServerCopy.h"
#include "database/Shared.h"
#include "dataui/BusyWork.h"
#include "platform/MessageService.h"
#include "ui_ServerChoiceDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace rw {

namespace {
QString named(const ServerChoice& server)
{
    return server.database.isEmpty() ? server.service
                                     : QObject::tr("%1 (database %2)").arg(server.service, server.database);
}

// Connection name used only by Try, separate from the connection the program works on; it is
// removed after each try.
const char* kTryConnection = "rw-try-server";

void removeTryConnection()
{
    const QString name = QString::fromLatin1(kTryConnection);
    // Returns quietly when no connection of that name exists.
    if (!QSqlDatabase::contains(name))
        return;
    {
        // The handle is fetched with open set to false so that no connection is opened just to be
        // closed. It lives in its own block so it is gone before removeDatabase, which Qt warns
        // about while copies of the connection still exist.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// The copy's report, as the Paradox import's: a line per table.
QString copiedText(const ServerCopyReport& report)
{
    QStringList lines;
    for (const ServerCopyReport::Table& t : report.tables)
        lines << QObject::tr("%1: %2 rows").arg(t.fileName).arg(t.rows);
    // An empty report gives an empty string.
    return lines.join(QLatin1Char('\n'));
}
} // namespace

ServerChoiceDialog::ServerChoiceDialog(const Context& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    // The generated form is local to the constructor, but setupUi makes its widgets children of
    // the dialog, so the pointers copied below stay valid.
    Ui::ServerChoiceDialog ui;
    ui.setupUi(this);
    m_currentLabel = ui.lblCurrentData;
    m_dataFileChoice = ui.rbDataFile;
    m_serverChoice = ui.rbServer;
    m_serviceEdit = ui.EditServiceName;
    m_databaseEdit = ui.EditDatabaseName;
    m_tryButton = ui.btnTryServer;
    m_stateLabel = ui.lblServerState;
    m_copyCheck = ui.cbCopyDataFile;
    m_okButton = ui.btnServerOK;
    connect(ui.btnServerCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_okButton, &QPushButton::clicked, this, &ServerChoiceDialog::onOkClicked);
    connect(m_tryButton, &QPushButton::clicked, this, &ServerChoiceDialog::onTryClicked);
    connect(m_serverChoice, &QRadioButton::toggled, this, &ServerChoiceDialog::onChoiceToggled);
    connect(m_serviceEdit, &QLineEdit::textEdited, this, &ServerChoiceDialog::onNamesEdited);
    connect(m_databaseEdit, &QLineEdit::textEdited, this, &ServerChoiceDialog::onNamesEdited);

    // What this run works on (the file, when the server could not be reached at start),
    // and what is chosen for the folder.
    m_currentLabel->setText(tr("Rotawell works on: %1").arg(Database::describe(dataFolder())));
    // m_current is what chooseServer and chooseDataFile compare against to tell whether OK changes
    // anything.
    m_current = rememberedServer(dataFolder()).choice;
    m_serviceEdit->setText(m_current.service);
    m_databaseEdit->setText(m_current.database);
    (m_current.service.isEmpty() ? m_dataFileChoice : m_serverChoice)->setChecked(true);
    // setChecked emits toggled only when the state changes, so the enabled states are set here
    // directly for either starting choice.
    onChoiceToggled();
}

QString ServerChoiceDialog::dataFolder() const { return dataFolderOf(m_context.workingFolder); }

ServerChoice ServerChoiceDialog::typed() const
{
    // Names are trimmed, so " svc " compares equal to "svc" in chooseServer.
    return {m_serviceEdit->text().trimmed(), m_databaseEdit->text().trimmed()};
}

void ServerChoiceDialog::onChoiceToggled()
{
    const bool server = m_serverChoice->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_serviceEdit, m_databaseEdit, m_tryButton, m_stateLabel})
        w->setEnabled(server);
    // The copy box is enabled only after a Try of a usable server whose database holds no Rotawell
    // rows while the file has some. With holdsData false and fileRows 0 it stays disabled, since
    // there is nothing to copy.
    m_copyCheck->setEnabled(server && m_tried && m_found.obstacle.isEmpty() && !m_found.holdsData &&
                            m_found.fileRows > 0);
}

// What Try said was of the names as they were.
void ServerChoiceDialog::onNamesEdited()
{
    // Clearing m_tried makes OK try the new names before using them, and unchecking the box stops
    // a copy asked for under the old names from carrying over.
    m_tried = false;
    m_stateLabel->clear();
    m_copyCheck->setChecked(false);
    onChoiceToggled();
}

ServerChoiceDialog::Found ServerChoiceDialog::tryServer(const ServerChoice& server) const
{
    Found found;
    found.server = server;
    // A database name, when given, must pass the same test as the service. The message names the
    // service when that fails and the database otherwise, and no connection is opened.
    if (!isPlainServiceName(server.service) || (!server.database.isEmpty() && !isPlainServiceName(server.database))) {
        found.obstacle = tr("\"%1\" is not a service name: it may hold only letters, digits, '_', '.' and '-'.")
                             .arg(isPlainServiceName(server.service) ? server.database : server.service);
        return found;
    }
    // The wait cursor lasts to the end of the function, covering the row count too.
    const WaitCursor waiting;
    try {
        const QSqlDatabase db = openServerConnection(QString::fromLatin1(kTryConnection), server);
        // reached is set as soon as the connection opens, so a later throw is reported as a
        // catalog failure rather than as an unreachable server.
        found.reached = true;
        const ServerFitness fitness = checkServer(db, server);
        found.obstacle = fitness.obstacle;
        found.newerWarning = fitness.newerWarning;
        found.version = serverVersionText(serverVersionNumber(db));
        found.holdsData = !serverTablesWithRows(db).isEmpty();
    } catch (const DbError& e) {
        // An obstacle checkServer already returned is kept when a later step throws.
        if (found.obstacle.isEmpty())
            found.obstacle = found.reached ? tr("Rotawell cannot read the catalog of the server %1: %2")
                                                 .arg(named(server), e.text().trimmed())
                                           : tr("Rotawell cannot reach the agency's data on the server %1: %2")
                                                 .arg(named(server), e.text().trimmed());
    }
    // The try connection is removed on both the success and the failure path, before the file is
    // counted.
    removeTryConnection();
    try {
        // The file's rows are counted even when the server failed. A failure to count leaves
        // fileRows at 0, which keeps the copy box disabled.
        found.fileRows = rowsInDataFile(dataFolder());
    } catch (const DbError& e) {
        qCWarning(lcApp).noquote() << "the data file's rows could not be counted:" << e.text();
    }
    return found;
}

void ServerChoiceDialog::showFound(const Found& found)
{
    m_tried = true;
    m_found = found;
    QString text;
    if (!found.obstacle.isEmpty()) {
        text = found.obstacle;
    } else {
        text = tr("The server %1 was reached (PostgreSQL %2).").arg(named(found.server), found.version) +
               QLatin1Char(' ') +
               (found.holdsData ? tr("Its database holds Rotawell's data.")
                                : tr("Its database holds no Rotawell data yet."));
        // The copy is mentioned under the same test onChoiceToggled uses to enable the box.
        if (!found.holdsData && found.fileRows > 0)
            text += QLatin1Char(' ') + tr("The data file in this folder can be copied to it.");
        if (!found.newerWarning.isEmpty())
            text += QLatin1Char('\n') + found.newerWarning;
    }
    m_stateLabel->setText(text);
    onChoiceToggled();
    // After a Try, the copy box starts checked whenever it is offered.
    m_copyCheck->setChecked(m_copyCheck->isEnabled());
}

void ServerChoiceDialog::onTryClicked() { showFound(tryServer(typed())); }

void ServerChoiceDialog::onOkClicked()
{
    // The dialog closes only when the chosen path returns true; false leaves it open for another
    // attempt.
    if (m_dataFileChoice->isChecked() ? chooseDataFile() : chooseServer())
        accept();
}

bool ServerChoiceDialog::chooseDataFile()
{
    // Already on the file: OK closes with m_changed still false.
    if (m_current.service.isEmpty())
        return true;
    if (!Messages::confirm(tr("Work on the data file in this folder again? It holds the data as it was before the "
                              "server %1 was chosen, not what was saved on the server since; the server's data "
                              "stays there.")
                               .arg(named(m_current)),
                           MsgButton::No))
        return false;
    try {
        // Held changes are written before the folder's choice is forgotten. A failure in either
        // step stops the switch and leaves the dialog open.
        if (m_context.saveHeldChanges)
            m_context.saveHeldChanges();
        forgetServer(dataFolder());
    } catch (const DbError& e) {
        Messages::error(tr("Rotawell could not change where this folder's data lives: %1").arg(e.text()));
        return false;
    }
    qCInfo(lcApp) << "the data file chosen in place of the server";
    Messages::information(tr("From its next start Rotawell works on the data file in this folder. Rotawell now ends: "
                             "start it again to work on the file."));
    // m_changed tells the caller that the program must end and start again.
    m_changed = true;
    return true;
}

bool ServerChoiceDialog::chooseServer()
{
    const ServerChoice server = typed();
    // The server is tried again when Try was never pressed or the names changed after it, since
    // m_found must describe exactly the server about to be stored.
    if (!m_tried || m_found.server != server) {
        // Tried now for the first time: the copy is made only when asked for before.
        const bool copyAsked = m_copyCheck->isChecked();
        showFound(tryServer(server));
        // The box ends checked only if it was checked before and is still offered; showFound on
        // its own would check it whenever it is offered.
        m_copyCheck->setChecked(m_copyCheck->isEnabled() && copyAsked);
    }
    if (!m_found.obstacle.isEmpty()) {
        Messages::error(m_found.obstacle);
        return false;
    }
    const bool copy = m_copyCheck->isEnabled() && m_copyCheck->isChecked();
    // Same server and no copy: nothing changes, and OK closes with m_changed false.
    if (!copy && server == m_current)
        return true;
    // A server without data and a file with rows that are not being copied: the user must confirm,
    // with No as the default.
    if (!copy && !m_found.holdsData && m_found.fileRows > 0 &&
        !Messages::confirm(tr("The database on the server %1 holds no Rotawell data, and the data file in this folder "
                              "is not to be copied to it: Rotawell would start there without this folder's carers, "
                              "clients and visits. Go on?")
                               .arg(named(server)),
                           MsgButton::No))
        return false;
    try {
        // What the schedules hold goes into the file before it is copied or left.
        if (m_context.saveHeldChanges)
            m_context.saveHeldChanges();
    } catch (const DbError& e) {
        Messages::error(tr("Rotawell could not change where this folder's data lives: %1").arg(e.text()));
        return false;
    }
    if (copy) {
        ServerCopyReport report;
        try {
            const QString data = dataFolder();
            runWhileWaiting(this, tr("Copying the data file to the server…"),
                            [&] { report = copyDataFileToServer(data, server); });
        } catch (const DbError& e) {
            Messages::error(tr("The data file could not be copied to the server %1: %2").arg(named(server), e.text()),
                            tr("Nothing was written to the server; the data file is as it was."));
            return false;
        }
        // When the report shows no copy, refusedFor lists where data already lies. Nothing is
        // remembered, so the folder keeps its old choice.
        if (!report.copied()) {
            Messages::error(tr("The database on the server %1 already holds Rotawell's data (in %2), so the data "
                               "file was not copied to it. Nothing was changed.")
                                .arg(named(server), report.refusedFor.join(QStringLiteral(", "))));
            return false;
        }
        ShownMessage done;
        done.type = MsgType::Information;
        done.text = tr("The data file in this folder was copied to the server %1.").arg(named(server));
        // The detail lists a line per copied table with its row count.
        done.detail = copiedText(report);
        done.buttons = {MsgButton::Ok};
        Messages::ask(done);
    }
    try {
        // The server is remembered only after any copy has succeeded, so a failed copy leaves the
        // folder on its old choice.
        rememberServer(dataFolder(), server);
    } catch (const DbError& e) {
        Messages::error(tr("Rotawell could not remember the server for this folder: %1").arg(e.text()));
        return false;
    }
    qCInfo(lcApp) << "the server" << server.service << "chosen for this folder";
    Messages::information(tr("From its next start Rotawell works on the agency's data on the server %1. Rotawell "
                             "now ends: start it again to work there.")
                              .arg(named(server)));
    // Tells the caller to end the program, as chooseDataFile does.
    m_changed = true;
    return true;
}

} // namespace rw
