// Printing through a real print service: a CUPS scheduler of the test's own (its
// configuration, spool and output folders in a temporary folder) with a CUPS-PDF queue,
// which the program finds as its only installed printer. The program prints the daily
// list and the graphical schedule there from the real preview and print dialog; each
// job is read back as the print service received it (its preserved document, through
// pdftotext) and as the queue wrote it (the PDF that CUPS-PDF made of it).
//
// CUPS-PDF reads its settings from one fixed file; the test's scheduler runs in a
// mount namespace of its own in which the test's settings stand in that file's place,
// so nothing outside the temporary folder is touched.
#include "app/AppFixture.h"
#include "app/Application.h"
#include "app/Program.h"
#include "platform/PrintPreview.h"
#include "reports/DayPrinter.h"
#include "support/GuiChecks.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>

using rwtest::ui;

using rwtest::pdfPages;
using rwtest::whenShown;

namespace {

const QDate kDay(2025, 5, 12);
const QString kQueue = QStringLiteral("Rotawell-Test");
// Sixty characters, the longest first address line a client has.
const QString kLongAddress = QStringLiteral("Flat 14 Wellington Court, 140 Queen Victoria Embankment Road");

QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

int pdfPageCount(const QString& file)
{
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    return pages.match(run(QStringLiteral("pdfinfo"), {file})).captured(1).toInt();
}

// A scheduler of the test's own, with one CUPS-PDF queue.
class PrivateCups
{
public:
    ~PrivateCups() { stop(); }

    // Empty when it runs; else why it cannot.
    QString start()
    {
        const QString ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
        for (const QString& needed : {QStringLiteral("/usr/sbin/cupsd"), QStringLiteral("/usr/lib/cups/backend/cups-pdf"),
                                      QStringLiteral("/etc/cups/cups-pdf.conf"), ppd})
            if (!QFileInfo::exists(needed))
                return needed + QStringLiteral(" is missing (scripts/setup installs cups and printer-driver-cups-pdf)");
        if (geteuid() != 0)
            return QStringLiteral("a private scheduler with CUPS-PDF needs to run as root");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        // The scheduler's filters run as the print service's own user.
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                QFileDevice::ReadOther | QFileDevice::ExeOther);
        for (const char* sub : {"root", "spool", "spool/tmp", "cache", "state", "log", "out", "pdf-spool", "anon"})
            QDir(m_dir.path()).mkpath(QString::fromLatin1(sub));
        const QString d = m_dir.path();
        write(QStringLiteral("cups-files.conf"),
              QStringLiteral("ServerRoot %1/root\nRequestRoot %1/spool\nTempDir %1/spool/tmp\nCacheDir %1/cache\n"
                             "StateDir %1/state\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                             "PageLog %1/log/page_log\nPrintcap %1/state/printcap\nSystemGroup root\n")
                  .arg(d));
        write(QStringLiteral("cupsd.conf"),
              QStringLiteral("Listen %1\nBrowsing No\nWebInterface No\nLogLevel info\nPreserveJobFiles Yes\n"
                             "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n"
                             "</Policy>\n")
                  .arg(socket()));
        write(QStringLiteral("cups-pdf.conf"),
              QStringLiteral("Out %1/out\nAnonDirName %1/anon\nSpool %1/pdf-spool\nGSTmp %1/spool/tmp\n"
                             "Log %1/log\nGrp root\nLabel 2\nTitlePref 1\n")
                  .arg(d));
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        // unshare runs sh, which runs the scheduler, in the same process: stopping it
        // stops the scheduler.
        m_cupsd.start(QStringLiteral("unshare"),
                      {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                       QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("mount --bind \"$0\" /etc/cups/cups-pdf.conf && exec /usr/sbin/cupsd -f -c "
                                      "\"$1\" -s \"$2\""),
                       file(QStringLiteral("cups-pdf.conf")), file(QStringLiteral("cupsd.conf")),
                       file(QStringLiteral("cups-files.conf"))});
        if (!m_cupsd.waitForStarted())
            return QStringLiteral("unshare could not start: ") + m_cupsd.errorString();
        bool running = false;
        for (int i = 0; i < 100 && !running; ++i) {
            if (m_cupsd.waitForFinished(100))
                return QStringLiteral("the private scheduler stopped: ") + QString::fromUtf8(m_cupsd.readAll()) +
                       log();
            running = run(QStringLiteral("lpstat"), {QStringLiteral("-h"), socket(), QStringLiteral("-r")})
                          .contains(QStringLiteral("scheduler is running"));
        }
        if (!running)
            return QStringLiteral("the private scheduler did not answer") + log();
        int code = 0;
        const QString added = run(QStringLiteral("lpadmin"), {QStringLiteral("-h"), socket(), QStringLiteral("-p"), kQueue,
                                                             QStringLiteral("-E"), QStringLiteral("-v"),
                                                             QStringLiteral("cups-pdf:/"), QStringLiteral("-P"), ppd},
                                  &code);
        if (code != 0)
            return QStringLiteral("the queue could not be added: ") + added;
        run(QStringLiteral("lpadmin"), {QStringLiteral("-h"), socket(), QStringLiteral("-d"), kQueue});
        return {};
    }

    void stop()
    {
        if (m_cupsd.state() == QProcess::NotRunning)
            return;
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(10000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished();
        }
    }

    QString socket() const { return file(QStringLiteral("cups.sock")); }
    QString log() const
    {
        QFile f(file(QStringLiteral("log/error_log")));
        return f.open(QIODevice::ReadOnly) ? QStringLiteral("\n") + QString::fromUtf8(f.readAll().right(3000)) : QString();
    }

    // The jobs the queue has finished, newest last.
    QList<int> completedJobs() const
    {
        QList<int> ids;
        static const QRegularExpression id(QStringLiteral("^%1-(\\d+)\\s").arg(kQueue),
                                           QRegularExpression::MultilineOption);
        const QString list = run(QStringLiteral("lpstat"), {QStringLiteral("-h"), socket(), QStringLiteral("-W"),
                                                           QStringLiteral("completed"), QStringLiteral("-o"), kQueue});
        for (auto it = id.globalMatch(list); it.hasNext();)
            ids << it.next().captured(1).toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Waits for the queue to finish one more job than it had; its number, or 0.
    int nextJob(int before) const
    {
        for (int i = 0; i < 600; ++i) {
            const QList<int> done = completedJobs();
            if (done.size() > before && !writtenBy(done.last()).isEmpty())
                return done.last();
            QTest::qWait(100);
        }
        return 0;
    }
    // The document as the print service received it, kept in its spool.
    QString received(int job) const { return file(QStringLiteral("spool/d%1-001").arg(job, 5, 10, QLatin1Char('0'))); }
    // The PDF the queue wrote for the job.
    QString writtenBy(int job) const
    {
        const QStringList found =
            QDir(file(QStringLiteral("out"))).entryList({QStringLiteral("*-job_%1.pdf").arg(job)}, QDir::Files);
        return found.isEmpty() ? QString() : file(QStringLiteral("out/") + found.first());
    }

private:
    QString file(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    void write(const QString& name, const QString& text) const
    {
        QFile f(file(name));
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
    }

    QTemporaryDir m_dir;
    QProcess m_cupsd;
};


// From the preview, prints on the printer its print dialog offers first (the
// program's), or to a file when one is given.
void printFromPreview(const QString& toFile = {})
{
    whenShown<rw::PrintPreviewDialog>([toFile](rw::PrintPreviewDialog* preview) {
        whenShown<QPrintDialog>([toFile](QPrintDialog* dialog) {
            if (!toFile.isEmpty()) {
                auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
                printers->setCurrentIndex(printers->count() - 1); // Print to File (PDF)
                dialog->findChild<QLineEdit*>(QStringLiteral("filename"))->setText(toFile);
            }
            dialog->accept();
        });
        QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("btnPreviewPrint")), Qt::LeftButton);
    });
}

// The agency: Ann Lee and Bob Moss; on the day a visit shared by both, a visit of Bob's
// over midnight, a quarter-hour visit of Ann's to a client with a long address.
struct Agency : rwtest::RunningAgency
{
    rw::MainWindow* w = nullptr;
    Agency()
    {
        exec(QStringLiteral("INSERT INTO personaldetails (PersonalUnique, Firstname, Surname) VALUES "
                            "(1, 'Ann', 'Lee'), (2, 'Bob', 'Moss')"));
        exec(QStringLiteral("INSERT INTO customer (BusinessUnique, Surname, Address1, Address2, Postcode, Mobile) "
                            "VALUES (10, 'Quick', '%1', 'Kingston upon Thames', 'KT1 2AB', '07700 900999'), "
                            "(11, 'Shared', '2 Mill Lane', 'Hove', 'BN3 1AA', ''), "
                            "(12, 'Night', '5 Oak Road', '', '', '')")
                 .arg(kLongAddress));
        visit("SH", 1, 11, "Shared Client", kDay, "10:00:00", kDay, "11:00:00", {"Ann Lee", "Bob Moss"});
        visit("NT", 2, 12, "Night Client", kDay, "23:00:00", kDay.addDays(1), "01:00:00", {"Bob Moss"});
        visit("QK", 1, 10, "Quick Client", kDay, "09:00:00", kDay, "09:15:00", {"Ann Lee"});
    }
    void visit(const char* id, int employee, int client, const char* name, const QDate& from, const char* start,
               const QDate& to, const char* end, const QStringList& schedules)
    {
        exec(QStringLiteral("INSERT INTO appointment VALUES ('%1', %2, '%3', %4)")
                 .arg(QLatin1String(id))
                 .arg(client)
                 .arg(QLatin1String(name))
                 .arg(employee));
        exec(QStringLiteral("INSERT INTO GroupAppt VALUES ('%1', '%2', '%3', '%4', '%5', '%6', 0, 15)")
                 .arg(QLatin1String(id), from.toString(Qt::ISODate), QLatin1String(start), to.toString(Qt::ISODate),
                      QLatin1String(end), QLatin1String(name)));
        for (const QString& s : schedules)
            exec(QStringLiteral("INSERT INTO GroupLink VALUES ('%1', '%2')").arg(s, QLatin1String(id)));
    }
    void click(const char* name) const { QTest::mouseClick(ui<QPushButton>(w, name), Qt::LeftButton); }
    void printList(const QDate& day) const
    {
        click("btnReports");
        ui<QCheckBox>(w, "JvSwitch2")->setChecked(true);
        ui<QCalendarWidget>(w, "reportcalendar1")->setSelectedDate(day);
        click("LMDButton3");
        click("btnReportsBack");
    }
    void printSchedule(const QString& employee, const QDate& day) const
    {
        click("btnReports");
        ui<QCheckBox>(w, "JvSwitch1")->setChecked(true);
        auto* employees = ui<QComboBox>(w, "cbreportemployees");
        employees->setCurrentIndex(employees->findText(employee));
        ui<QCalendarWidget>(w, "reportcalendar")->setSelectedDate(day);
        click("LMDButton2");
        click("btnReportsBack");
    }
};

} // namespace

class TestCupsPrint : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_cups.stop(); }
    void cleanup() { rw::Program::reset(); }
    void dailyListOnTheQueue();
    void previewChoiceLeavesTheQueueChosen();

private:
    // The same job: the document the queue received, and the PDF it wrote of it.
    void checkWritten(int job);
    PrivateCups m_cups;
    QString m_unavailable;
};

void TestCupsPrint::initTestCase()
{
    m_unavailable = m_cups.start();
    if (!m_unavailable.isEmpty())
        QSKIP(qPrintable(m_unavailable));
    // Before anything in this process has asked the print service for printers.
    qputenv("CUPS_SERVER", m_cups.socket().toLocal8Bit());
}

void TestCupsPrint::checkWritten(int job)
{
    QVERIFY2(job > 0, qPrintable(QStringLiteral("no job finished") + m_cups.log()));
    const QString written = m_cups.writtenBy(job);
    QVERIFY(QFileInfo::exists(m_cups.received(job)));
    QVERIFY(pdfPageCount(written) > 0);
    QCOMPARE(pdfPageCount(written), pdfPageCount(m_cups.received(job)));
}

// A day with a shared visit, a visit over midnight, a quarter-hour visit and a long
// address, printed from the preview on the queue: every visit whole, on the right sheets.
void TestCupsPrint::dailyListOnTheQueue()
{
    Agency a;
    rw::Printers::setService(nullptr);
    a.w = a.start();
    QVERIFY(a.w);
    QCOMPARE(rw::Printers::installedPrinters(), QStringList{kQueue});
    rw::Printers::printer().setPrinterName(kQueue); // as chosen in File, Printer Setup
    const int before = int(m_cups.completedJobs().size());

    printFromPreview();
    a.printList(kDay);
    QVERIFY2(a.shown().isEmpty(), qPrintable(a.shown().join('|')));
    const int job = m_cups.nextJob(before);
    checkWritten(job);
    const QStringList sheets = pdfPages(m_cups.received(job));
    QCOMPARE(sheets.size(), 2);
    QVERIFY2(sheets[0].contains(QStringLiteral("Employee: Ann Lee")), qPrintable(sheets[0]));
    for (const QString& shown : {QStringLiteral("Quick Client 09:00:00 09:15:00"), QStringLiteral("Shared Client"),
                                 kLongAddress + QStringLiteral(", Kingston upon Thames, KT1 2AB; 07700 900999")})
        QVERIFY2(sheets[0].contains(shown), qPrintable(shown + QStringLiteral(" in ") + sheets[0]));
    QVERIFY2(sheets[1].contains(QStringLiteral("Employee: Bob Moss")), qPrintable(sheets[1]));
    QVERIFY2(sheets[1].contains(QStringLiteral("Shared Client 10:00:00 11:00:00")), qPrintable(sheets[1]));
    QVERIFY2(sheets[1].contains(QStringLiteral("Night Client 23:00:00 01:00:00 ") +
                                QLocale().toString(kDay.addDays(1), QLocale::ShortFormat)),
             qPrintable(sheets[1]));
    QVERIFY(!sheets[1].contains(QStringLiteral("Quick Client")));
}

// Printing to a file from the preview is a choice for that job: the schedules printed
// next still reach the queue, and the file keeps the list.
void TestCupsPrint::previewChoiceLeavesTheQueueChosen()
{
    Agency a;
    rw::Printers::setService(nullptr);
    a.w = a.start();
    QVERIFY(a.w);
    rw::Printers::printer().setPrinterName(kQueue);
    QTemporaryDir files;
    const QString once = files.filePath(QStringLiteral("list.pdf"));
    const int before = int(m_cups.completedJobs().size());

    printFromPreview(once);
    a.printList(kDay);
    QVERIFY(pdfPages(once).value(0).contains(QStringLiteral("Employee: Ann Lee")));
    QCOMPARE(rw::Printers::printer().printerName(), kQueue);
    QCOMPARE(rw::Printers::printer().outputFormat(), QPrinter::NativeFormat);

    a.printSchedule(QStringLiteral("Ann Lee"), kDay);
    const int job = m_cups.nextJob(before);
    checkWritten(job);
    const QString schedule = pdfPages(m_cups.received(job)).join(QLatin1Char(' '));
    for (const QString& shown : {QStringLiteral("Ann Lee"), QStringLiteral("Shared Client"), QStringLiteral("Quick Client")})
        QVERIFY2(schedule.contains(shown), qPrintable(shown + QStringLiteral(" in ") + schedule));
    QVERIFY(pdfPages(once).value(0).contains(QStringLiteral("APPOINTMENT LIST FOR")));

    // The visit over midnight is drawn on the day it ends as well.
    a.printSchedule(QStringLiteral("Bob Moss"), kDay.addDays(1));
    const int next = m_cups.nextJob(before + 1);
    checkWritten(next);
    const QString morning = pdfPages(m_cups.received(next)).join(QLatin1Char(' '));
    QVERIFY2(morning.contains(QStringLiteral("Night Client")) && !morning.contains(QStringLiteral("Shared Client")),
             qPrintable(morning));
}

int main(int argc, char** argv)
{
    rw::RotawellApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestCupsPrint test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cupsprint.moc"
