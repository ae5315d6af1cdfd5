// Saves rows into a data folder's file as the program does, one transaction after
// another, and writes each saved row's number to standard output once its transaction
// is committed, until it is killed. "rollback" as second argument keeps the file in the
// older journal mode.
#include "database/Database.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    try {
        QSqlDatabase db = rw::Database::connection(folder);
        QSqlQuery q(db);
        if (argc > 2 && QByteArray(argv[2]) == "rollback" && !q.exec(QStringLiteral("PRAGMA journal_mode = DELETE")))
            return 3;
        // A small cache, so that a transaction's pages reach the file before it commits.
        q.exec(QStringLiteral("PRAGMA cache_size = 10"));
        q.prepare(QStringLiteral("INSERT INTO customer (BusinessName, Comments) VALUES (?, ?)"));
        for (int i = 1;; ++i) {
            rw::Transaction t(folder);
            // Every tenth save is large, so that some are cut off half-way.
            const int rows = i % 10 == 0 ? 200 : 1;
            for (int r = 0; r < rows; ++r) {
                q.addBindValue(QString::number(i));
                q.addBindValue(QString(300, QLatin1Char('a' + r % 26)));
                if (!q.exec())
                    return 4;
            }
            t.commit();
            std::printf("%d\n", i);
            std::fflush(stdout);
        }
    } catch (const rw::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
}
