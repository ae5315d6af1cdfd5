#pragma once
// The benchmarks' agencies on a PostgreSQL server: a private cluster for one run (made
// with tests/support/pgcluster, stopped when the run ends, also when it fails), each
// agency copied into a database of its own from the cached data file, and the direct
// side's statements through libpq itself.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <libpq-fe.h>

#include <map>
#include <memory>
#include <vector>

namespace rwbench {

// The cluster of this run. Exits the process when it cannot be started.
class ServerRun
{
public:
    ServerRun();
    ~ServerRun();
    ServerRun(const ServerRun&) = delete;
    ServerRun& operator=(const ServerRun&) = delete;

    // The data folder of a working folder pointed at a database holding the agency of that
    // size (built into the cache first where it is not there), loaded on first use.
    QString agency(int visits);
    // libpq's connection string for the database behind an agency's data folder.
    QByteArray conninfo(const QString& dataFolder) const;

private:
    QTemporaryDir m_state;
    std::map<int, QString> m_agencies;
    std::vector<std::unique_ptr<QTemporaryDir>> m_folders;
};

// One result, its values read as Qt's driver reads them (by the column's type).
class PgResult
{
public:
    explicit PgResult(PGresult* r = nullptr);
    ~PgResult();
    PgResult(PgResult&& other) noexcept;
    PgResult& operator=(PgResult&& other) noexcept;
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    bool isNull(int row, int col) const { return PQgetisnull(m_r, row, col); }
    const char* text(int row, int col) const { return PQgetvalue(m_r, row, col); }
    QString string(int row, int col) const;
    QVariant value(int row, int col) const;

private:
    PGresult* m_r = nullptr;
    int m_rows = 0, m_columns = 0;
    std::vector<Oid> m_types;
};

// A libpq connection of its own to an agency's database.
class PgConnection
{
public:
    explicit PgConnection(const QByteArray& conninfo);
    ~PgConnection();
    PGconn* handle() const { return m_conn; }
    // Runs a statement without parameters; exits on an error.
    PgResult run(const QByteArray& sql);

private:
    PGconn* m_conn = nullptr;
};

// A statement prepared once: Rotawell's text as the server engine runs it, or one
// written for the server as it stands; its placeholders (? in turn, :Name by name) made
// libpq's $1, $2...; values bound as text.
class PgStatement
{
public:
    enum class Words { Rotawell, Server };
    PgStatement(PgConnection& conn, const QString& sql, Words words = Words::Rotawell);
    void bind(int position, const QByteArray& text);
    void bind(const QString& name, const QByteArray& text);
    PgResult exec();

private:
    PGconn* m_conn;
    QByteArray m_name;
    std::vector<QString> m_names; // by position; empty for ?
    std::vector<QByteArray> m_values;
    std::vector<bool> m_null;
};

} // namespace rwbench
