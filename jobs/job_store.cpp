/*
 * Keeps the download list between runs in a SQLite file. open makes the file if it is missing and
 * reads it through connectAndRead, which checks integrity and the schema version, migrates an
 * older file in one transaction and loads the rows in key order. A file judged damaged is renamed
 * aside together with its journal, and one fresh file is tried. The kColumns table maps each
 * stored column to a TItem member, so binding, reading and comparing all walk the same columns in
 * the same order. save inserts or updates by storeKey, and remove deletes by it.
 */
#include "jobs/job_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringList>
#include <sqlite3.h>
#include <variant>

#include "jobs/job_texts.h"
#include "settings/settings_names.h"

namespace lumetta {

namespace {

const QString kFileName = QStringLiteral("downloads.sqlite");
// How long a write waits for another run's write to end.
constexpr int kBusyTimeoutMs = 5000;

// The steps that take a file from schema version k to k + 1, in order. A
// released step never changes; a new schema adds a step.
const QList<QStringList>& migrations()
{
    // migrate reads entry k for each version k below kSchemaVersion, so there must be one entry
    // per version step: two entries here for version 2.
    static const QList<QStringList> steps = {
        // 0 → 1: the job list.
        {QStringLiteral("CREATE TABLE jobs ("
                        " key INTEGER PRIMARY KEY AUTOINCREMENT,"
                        " link TEXT, server INTEGER, title TEXT, url TEXT, size INTEGER,"
                        " views TEXT, favorited TEXT, format INTEGER, saveto TEXT,"
                        " filename TEXT, filenamet TEXT, status INTEGER, bytes_done INTEGER,"
                        " validator TEXT, downloaded INTEGER, size_text TEXT, progress TEXT, note TEXT)")},
        // 1 → 2: what a download over several connections still lacks.
        {QStringLiteral("ALTER TABLE jobs ADD COLUMN ranges TEXT")},
    };
    return steps;
}

// The columns of a job's row and the fields they hold.
using Field = std::variant<QString TItem::*, int32_t TItem::*, int64_t TItem::*, bool TItem::*>;
struct Column {
    const char* name;
    Field field;
};
// The order matters. bindColumns fills positional "?" marks in this order, and jobFromRow reads
// the SELECT's columns after key in this order. Every name must exist once all migrations have
// run; "ranges" comes from step 1 → 2.
const Column kColumns[] = {
    {"link", &TItem::link},
    {"server", &TItem::server},
    {"title", &TItem::title},
    {"url", &TItem::url},
    {"size", &TItem::size},
    {"views", &TItem::views},
    {"favorited", &TItem::favorited},
    {"format", &TItem::format},
    {"saveto", &TItem::saveto},
    {"filename", &TItem::filename},
    {"filenamet", &TItem::filenamet},
    {"status", &TItem::status},
    {"bytes_done", &TItem::bytesDone},
    {"validator", &TItem::validator},
    {"downloaded", &TItem::downloaded},
    {"ranges", &TItem::ranges},
    {"size_text", &TItem::sizeText},
    {"progress", &TItem::progressText},
    {"note", &TItem::rowNote},
};

// std::visit picks the overload by the member's type; a bool is stored as the integer 0 or 1.
QVariant toValue(const QString& text) { return text; }
QVariant toValue(int32_t number) { return number; }
QVariant toValue(int64_t number) { return qint64(number); }
QVariant toValue(bool flag) { return int(flag); }
void fromValue(const QVariant& value, QString& text) { text = value.toString(); }
void fromValue(const QVariant& value, int32_t& number) { number = value.toInt(); }
void fromValue(const QVariant& value, int64_t& number) { number = value.toLongLong(); }
// Any nonzero stored value reads back as true.
void fromValue(const QVariant& value, bool& flag) { flag = value.toInt() != 0; }

void bindColumns(QSqlQuery& query, const TItem& job)
{
    for (const Column& column : kColumns)
        std::visit([&](auto member) { query.addBindValue(toValue(job.*member)); }, column.field);
}

TItem jobFromRow(const QSqlQuery& query)
{
    TItem job;
    // Column 0 is key because the SELECT lists it first; the fields start at column 1.
    job.storeKey = query.value(0).toLongLong();
    int index = 1;
    for (const Column& column : kColumns) {
        const QVariant value = query.value(index++);
        std::visit([&](auto member) { fromValue(value, job.*member); }, column.field);
    }
    return job;
}

// The suffix is added to each name: " = ?" gives "link = ?, server = ?, ..." for UPDATE, and an
// empty suffix gives the plain name list for INSERT and SELECT.
QString columnList(const QString& separator, const QString& suffix)
{
    QStringList names;
    for (const Column& column : kColumns)
        names.append(QString::fromLatin1(column.name) + suffix);
    return names.join(separator);
}

QSqlDatabase connectionNamed(const QString& name)
{
    // With open set to false, the existing named connection is fetched without being opened again.
    return QSqlDatabase::database(name, false);
}

// SQLite's own codes tell a damaged file from a disk that is full or a
// folder that cannot be written to; Qt gives only the primary code unless
// asked for the finer ones.
void askForExtendedCodes(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    // The handle is cast only after its type name shows it is a SQLite connection handle.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        if (sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData()))
            sqlite3_extended_result_codes(connection, 1);
    }
}

// True when the error says the file itself cannot be read as a list: what
// is there is damaged, no database, or not laid out as this program lays it
// out. A busy, full or read-only disk says nothing about the file.
bool saysFileIsDamaged(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    // A code that is not a number, such as an empty one, is not taken as damage.
    if (!ok)
        return false;
    // The low byte of an extended SQLite code is its primary code, so an I/O read error lands in
    // the SQLITE_IOERR case.
    switch (code & 0xff) {
    case SQLITE_IOERR:
        // Only read failures and a corrupt file system count as damage; other I/O errors, such as
        // write errors, leave the file where it is.
        return code == SQLITE_IOERR_READ || code == SQLITE_IOERR_SHORT_READ || code == SQLITE_IOERR_CORRUPTFS;
    case SQLITE_PERM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_INTERRUPT:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
    case SQLITE_AUTH:
        return false;
    // Any code not listed, such as one for a corrupt file or one that is not a database, is
    // damage, and open then moves the file aside.
    default:
        return true;
    }
}

QString errorText(const QSqlError& error)
{
    // The driver's own text is preferred when there is one.
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.isEmpty() ? QStringLiteral("unknown error") : text;
}

// A new file is made owner-only before SQLite opens it; its journal files
// take the same permissions from it.
bool makeFileIfMissing(const QString& path, QString* reason)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *reason = QStringLiteral("its folder cannot be made");
        return false;
    }
    if (QFileInfo::exists(path))
        return true;
    QFile file(path);
    // NewOnly fails when the file exists, so an existing list is never truncated.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // Another run may have made it just now.
        if (QFileInfo::exists(path))
            return true;
        *reason = file.errorString();
        return false;
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

}  // namespace

JobStore::JobStore(QString filePath)
    : path_(std::move(filePath)),
      connection_(QStringLiteral("lumetta-jobs-%1").arg(quintptr(this), 0, 16))
{
}

JobStore::~JobStore()
{
    disconnect();
}

QString JobStore::defaultFilePath()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data + QLatin1Char('/') + settings::kMaker + QLatin1Char('/') + settings::kProduct + QLatin1Char('/')
        + kFileName;
}

bool JobStore::isOpen() const
{
    return open_;
}

JobStore::Opened JobStore::open()
{
    // Any earlier connection is dropped, so open can be called again.
    disconnect();
    Opened opened;
    QString reason;
    if (!makeFileIfMissing(path_, &reason)) {
        opened.problem = texts::listNotKeptMessage(path_, reason);
        return opened;
    }
    Attempt attempt = connectAndRead();
    if (attempt.fault == Fault::Damaged) {
        // The connection is closed first, so the file is not held while it is renamed.
        disconnect();
        QString why;
        const QString aside = moveAside(&why);
        // An empty path means the rename failed: the file stays in place and the store stays
        // closed.
        if (aside.isEmpty()) {
            opened.problem = texts::listNotKeptMessage(path_, attempt.reason + QStringLiteral("; it could not be moved aside: ") + why);
            return opened;
        }
        opened.problem = texts::listSetAsideMessage(path_, attempt.reason, aside);
        // Only one retry is made, on a fresh file. If that also fails, both messages are given,
        // joined by a space.
        if (makeFileIfMissing(path_, &why))
            attempt = connectAndRead();
        else
            attempt = {Fault::Unusable, why, {}};
        if (attempt.fault != Fault::None) {
            disconnect();
            opened.problem += QLatin1Char(' ') + texts::listNotKeptMessage(path_, attempt.reason);
            return opened;
        }
    }
    // An Unusable fault on the first attempt leaves the file untouched.
    if (attempt.fault != Fault::None) {
        disconnect();
        opened.problem = texts::listNotKeptMessage(path_, attempt.reason);
        return opened;
    }
    // open_ is set only after a full read, and save and remove refuse to work without it.
    open_ = true;
    opened.jobs = std::move(attempt.jobs);
    return opened;
}

JobStore::Attempt JobStore::failedAttempt(const QSqlError& error)
{
    return {saysFileIsDamaged(error) ? Fault::Damaged : Fault::Unusable, errorText(error), {}};
}

JobStore::Attempt JobStore::connectAndRead()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(path_);
    // The timeout lets a write wait for another run's lock before it fails as busy.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!db.open())
        return failedAttempt(db.lastError());
    // This call comes right after opening, so the errors that follow carry the extended codes that
    // saysFileIsDamaged tests.
    askForExtendedCodes(db);

    Attempt attempt;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA quick_check")))
        return failedAttempt(query.lastError());
    // quick_check's first row reads "ok" only when it finds no problem; any other answer is
    // treated as damage.
    if (!query.next() || query.value(0).toString() != QLatin1String("ok"))
        return {Fault::Damaged, QStringLiteral("it is damaged"), {}};
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return failedAttempt(query.lastError());
    const int version = query.value(0).toInt();
    // A higher version is treated as damage, so open sets the file aside rather than read a layout
    // it does not know.
    if (version > kSchemaVersion)
        return {Fault::Damaged, QStringLiteral("it was written by a later version of the program"), {}};
    // A list that cannot switch its journal still works with the one it has.
    query.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // migrate fills attempt with its failure before returning false.
    if (version < kSchemaVersion && !migrate(attempt))
        return attempt;

    // Keys only grow under AUTOINCREMENT, so ordering by key gives the order in which jobs were
    // added.
    if (!query.exec(QStringLiteral("SELECT key, ") + columnList(QStringLiteral(", "), {})
                    + QStringLiteral(" FROM jobs ORDER BY key")))
        return failedAttempt(query.lastError());
    while (query.next())
        attempt.jobs.append(jobFromRow(query));
    return attempt;
}

bool JobStore::migrate(Attempt& attempt)
{
    QSqlQuery query(connectionNamed(connection_));
    // The error is taken before ROLLBACK runs, because that exec replaces the query's last error.
    const auto fail = [&] {
        attempt = failedAttempt(query.lastError());
        query.exec(QStringLiteral("ROLLBACK"));
        return false;
    };
    // Two runs started at once: the second waits here and then finds the
    // work done.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return fail();
    // The version is read again inside the transaction, because another run may have migrated
    // since connectAndRead read it. When it did, the loop runs no steps.
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return fail();
    // A new file at version 0 runs steps 0 and 1: it creates the table and then adds ranges.
    for (int version = query.value(0).toInt(); version < kSchemaVersion; ++version) {
        for (const QString& statement : migrations().at(version)) {
            if (!query.exec(statement))
                return fail();
        }
    }
    // The version is set inside the same transaction, so the tables and their version change
    // together or not at all.
    if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion))
        || !query.exec(QStringLiteral("COMMIT")))
        return fail();
    return true;
}

void JobStore::disconnect()
{
    open_ = false;
    // Before the first open there is no connection to drop.
    if (!QSqlDatabase::contains(connection_))
        return;
    // The temporary handle is gone before removeDatabase, which wants no handle to the connection
    // still in use.
    connectionNamed(connection_).close();
    QSqlDatabase::removeDatabase(connection_);
}

QString JobStore::moveAside(QString* reason)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString aside = path_ + QStringLiteral(".broken-") + stamp;
    // A second move in the same second gets "-2", then "-3", and so on.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path_ + QStringLiteral(".broken-") + stamp + QLatin1Char('-') + QString::number(n);
    QFile file(path_);
    if (!file.rename(aside)) {
        *reason = file.errorString();
        return {};
    }
    // The journal belongs to the old file: replayed into a new one, it would
    // damage it.
    const QString journal = path_ + QStringLiteral("-wal");
    // A journal that cannot follow its file is deleted rather than left beside the new file.
    if (QFileInfo::exists(journal) && !QFile::rename(journal, aside + QStringLiteral("-wal")))
        QFile::remove(journal);
    QFile::remove(path_ + QStringLiteral("-shm"));
    return aside;
}

std::optional<int64_t> JobStore::save(const TItem& job)
{
    if (!open_) {
        lastError_ = QStringLiteral("the list is not open");
        return std::nullopt;
    }
    QSqlQuery query(connectionNamed(connection_));
    // A storeKey of 0 means the job has no row yet, so a row is inserted.
    if (job.storeKey == 0) {
        QStringList marks;
        for (qsizetype i = 0; i < qsizetype(std::size(kColumns)); ++i)
            marks.append(QStringLiteral("?"));
        query.prepare(QStringLiteral("INSERT INTO jobs (") + columnList(QStringLiteral(", "), {})
                      + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'));
        bindColumns(query, job);
    } else {
        query.prepare(QStringLiteral("UPDATE jobs SET ") + columnList(QStringLiteral(", "), QStringLiteral(" = ?"))
                      + QStringLiteral(" WHERE key = ?"));
        bindColumns(query, job);
        // The key is bound last, to match WHERE key = ? after the SET marks.
        query.addBindValue(qint64(job.storeKey));
    }
    if (!query.exec()) {
        lastError_ = errorText(query.lastError());
        return std::nullopt;
    }
    // An insert reports its new key from lastInsertId; an update returns the key the job already
    // had.
    return job.storeKey != 0 ? job.storeKey : query.lastInsertId().toLongLong();
}

bool JobStore::keptAlike(const TItem& a, const TItem& b)
{
    for (const Column& column : kColumns) {
        // Only kept columns are compared, so jobs that differ only in id, thread_id, figures or
        // finishing are alike.
        const bool same = std::visit([&](auto member) { return a.*member == b.*member; }, column.field);
        if (!same)
            return false;
    }
    return true;
}

bool JobStore::remove(const TItem& job)
{
    // A job never saved has nothing to delete, so this succeeds even while the store is closed.
    if (job.storeKey == 0)
        return true;
    if (!open_) {
        lastError_ = QStringLiteral("the list is not open");
        return false;
    }
    QSqlQuery query(connectionNamed(connection_));
    query.prepare(QStringLiteral("DELETE FROM jobs WHERE key = ?"));
    query.addBindValue(qint64(job.storeKey));
    if (!query.exec()) {
        lastError_ = errorText(query.lastError());
        return false;
    }
    return true;
}

}  // namespace lumetta
