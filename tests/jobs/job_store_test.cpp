// The kept download list: what comes back, in what order, and what happens
// to a file that cannot be read or written.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

#include "jobs/job_store.h"
#include "support/full_disk.h"
#include "support/qt_printers.h"
#include "support/temp_home.h"

namespace lumetta::test {
namespace {

// A job with every kept field set, each to something of its own.
TItem fullJob(const QString& title)
{
    // Every field gets a distinct value, and size and bytesDone need more than 32 bits. A narrowed
    // or swapped column would therefore show up as a mismatch on reload. ranges holds the total, a
    // colon, then comma-separated start-end spans.
    TItem job;
    job.link = QStringLiteral("http://www.lumetta.com/") + title;
    job.server = 9;
    job.title = title;
    job.url = QStringLiteral("https://cdn.lumetta.com/stream/720.flv?id=1&start=0");
    job.size = 5'000'000'123LL;
    job.views = QStringLiteral("12,345");
    job.favorited = QStringLiteral("87%");
    job.format = 7;
    job.saveto = QStringLiteral("/home/ann/Vidéos");
    job.filename = title + QStringLiteral(".avi");
    job.filenamet = QStringLiteral("abcdefgh.flv");
    job.status = kStatusDownloading;
    job.bytesDone = 4'000'000'001LL;
    job.validator = QStringLiteral("\"etag-1\"");
    job.downloaded = true;
    job.ranges = QStringLiteral("5000000123:1000000000-2000000000,4500000000-5000000123");
    job.sizeText = QStringLiteral("5000.00 Mb");
    job.progressText = QStringLiteral("80%");
    job.rowNote = QStringLiteral("Couldn't connect");
    return job;
}

// Runs `sql` on the file past the store; its first value, if any.
QVariant runSql(const QString& path, const QString& sql)
{
    // The named connection reads the file independently of any JobStore connection. The inner
    // scope destroys the QSqlDatabase handle before removeDatabase, so the connection is no longer
    // in use when Qt drops it. The function returns an invalid QVariant when the open or the query
    // fails, or when no row comes back.
    const QString name = QStringLiteral("peek");
    QVariant value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql) && query.next())
                value = query.value(0);
        }
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates the parent folders first, so a file can be placed where the store will look for it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The files set aside beside the list.
QStringList setAside(const QString& path)
{
    const QFileInfo list(path);
    // Matches the list's file name followed by ".broken-" and any suffix. The tests expect every
    // set-aside copy to carry that form.
    return QDir(list.absolutePath()).entryList({list.fileName() + QStringLiteral(".broken-*")}, QDir::Files);
}

class JobStoreTest : public testing::Test {
protected:
    // The "lists" subfolder does not exist at first, so opening the store has to create it.
    // QTemporaryDir deletes the whole folder when the fixture ends.
    QString path() const { return folder_.filePath(QStringLiteral("lists/downloads.sqlite")); }

    QTemporaryDir folder_;
};

TEST_F(JobStoreTest, LivesInTheUsersDataFolder)
{
    // temporaryHome is the home folder the test support points the program at. The list file is
    // expected under .local/share below it.
    EXPECT_EQ(JobStore::defaultFilePath(),
              temporaryHome() + QStringLiteral("/.local/share/Corvanis/Lumetta Video Downloader/downloads.sqlite"));
}

TEST_F(JobStoreTest, EveryKeptFieldComesBackInOrder)
{
    QList<TItem> written;
    {
        JobStore store(path());
        const JobStore::Opened opened = store.open();
        EXPECT_TRUE(opened.problem.isEmpty()) << opened.problem.toStdString();
        EXPECT_TRUE(opened.jobs.isEmpty());
        for (const char* title : {"first", "second", "third", "fourth"}) {
            TItem job = fullJob(QString::fromLatin1(title));
            // Saving a job without a key inserts it and returns the new row key. Copying that key
            // into storeKey makes later saves of the job replace the row.
            const std::optional<int64_t> key = store.save(job);
            ASSERT_TRUE(key) << store.lastError().toStdString();
            job.storeKey = *key;
            written.append(job);
        }
        // A change replaces the row; a removal drops it.
        written[1].status = kStatusFinished;
        written[1].progressText = QStringLiteral("100%");
        written[1].downloaded = false;
        written[1].size = -1;
        // Saving a job that already has a storeKey returns that same key, which shows the row was
        // updated rather than a new one inserted.
        ASSERT_EQ(store.save(written[1]), written[1].storeKey);
        ASSERT_TRUE(store.remove(written[2]));
        written.removeAt(2);
    }

    JobStore again(path());
    const JobStore::Opened opened = again.open();
    EXPECT_TRUE(opened.problem.isEmpty()) << opened.problem.toStdString();
    // Jobs must come back in the order they were saved, with the removed third job absent.
    ASSERT_EQ(opened.jobs.size(), written.size());
    for (qsizetype i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(written.at(i).title.toStdString());
        EXPECT_TRUE(JobStore::keptAlike(opened.jobs.at(i), written.at(i)));
        EXPECT_EQ(opened.jobs.at(i).storeKey, written.at(i).storeKey);
    }
    // keptAlike itself looks at each field: spot checks that it is no blanket yes.
    EXPECT_EQ(opened.jobs.at(0).bytesDone, 4'000'000'001LL);
    EXPECT_EQ(opened.jobs.at(0).saveto, QStringLiteral("/home/ann/Vidéos"));
    EXPECT_EQ(opened.jobs.at(1).size, -1);
    TItem other = written.at(0);
    other.rowNote.clear();
    EXPECT_FALSE(JobStore::keptAlike(other, written.at(0)));

    // Only its owner can read what the user downloads.
    EXPECT_EQ(QFileInfo(path()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

TEST_F(JobStoreTest, AnEmptyFileIsBroughtUpToTheSchemaInTheWalJournal)
{
    // A zero-byte file opens in SQLite as an empty database. It must therefore be brought up to
    // the schema in place, not moved aside.
    writeFile(path(), {});
    {
        JobStore store(path());
        const JobStore::Opened opened = store.open();
        EXPECT_TRUE(opened.problem.isEmpty()) << opened.problem.toStdString();
        EXPECT_TRUE(store.save(fullJob(QStringLiteral("one"))));
    }
    EXPECT_EQ(runSql(path(), QStringLiteral("PRAGMA user_version")).toInt(), JobStore::kSchemaVersion);
    EXPECT_EQ(runSql(path(), QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    EXPECT_EQ(runSql(path(), QStringLiteral("SELECT title FROM jobs")).toString(), QStringLiteral("one"));
    EXPECT_TRUE(setAside(path()).isEmpty());
}

TEST_F(JobStoreTest, AListOfTheFirstSchemaComesBackWithItsJobsAndKeepsRangesFromThenOn)
{
    // As the first version of the program left it.
    QDir().mkpath(QFileInfo(path()).absolutePath());
    // Builds a version 1 table without the ranges column and marks it user_version 1. Each
    // statement runs on a fresh connection through runSql.
    for (const QString& sql :
         {QStringLiteral("CREATE TABLE jobs (key INTEGER PRIMARY KEY AUTOINCREMENT, link TEXT, server INTEGER, title TEXT,"
                         " url TEXT, size INTEGER, views TEXT, favorited TEXT, format INTEGER, saveto TEXT, filename TEXT,"
                         " filenamet TEXT, status INTEGER, bytes_done INTEGER, validator TEXT, downloaded INTEGER,"
                         " size_text TEXT, progress TEXT, note TEXT)"),
          QStringLiteral("INSERT INTO jobs (title, size, filenamet, status, bytes_done, progress)"
                         " VALUES ('old one', 3000, 'abcdefgh.flv', 2, 1500, '50%')"),
          QStringLiteral("PRAGMA user_version = 1")})
        runSql(path(), sql);
    ASSERT_EQ(runSql(path(), QStringLiteral("PRAGMA user_version")).toInt(), 1);

    {
        JobStore store(path());
        const JobStore::Opened opened = store.open();
        EXPECT_TRUE(opened.problem.isEmpty()) << opened.problem.toStdString();
        ASSERT_EQ(opened.jobs.size(), 1);
        TItem old = opened.jobs.first();
        EXPECT_EQ(old.title, QStringLiteral("old one"));
        EXPECT_EQ(old.bytesDone, 1500);
        EXPECT_EQ(old.progressText, QStringLiteral("50%"));
        // Version 1 had no ranges column, so ranges comes back empty. Saving a value and reading
        // it back after reopening shows the column now exists.
        EXPECT_TRUE(old.ranges.isEmpty());
        old.ranges = QStringLiteral("3000:1000-1500,2500-3000");
        ASSERT_TRUE(store.save(old));
    }
    EXPECT_EQ(runSql(path(), QStringLiteral("PRAGMA user_version")).toInt(), JobStore::kSchemaVersion);
    EXPECT_TRUE(setAside(path()).isEmpty());
    JobStore again(path());
    EXPECT_EQ(again.open().jobs.value(0).ranges, QStringLiteral("3000:1000-1500,2500-3000"));
}

// A file that cannot be read as a list is moved aside; a new list begins in
// its place.
TEST_F(JobStoreTest, AnUnreadableFileIsMovedAsideAndAnEmptyListBegins)
{
    // Writes 50 full jobs so the file is longer than 3000 bytes. Cutting it to its first 3000
    // bytes then leaves a truncated file that should be reported as malformed.
    const auto keptList = [this] {
        {
            JobStore store(path());
            store.open();
            for (int i = 0; i < 50; ++i)
                store.save(fullJob(QString::number(i)));
        }
        return bytesOf(path());
    };
    const struct {
        const char* name;
        std::function<QByteArray()> make;  // the bytes of the file, or empty to keep what is there
        const char* reason;
    } cases[] = {
        {"not a database", [] { return QByteArray(5000, 'x'); }, "not a database"},
        {"cut short", [&] { return keptList().left(3000); }, "malformed"},
        {"a later schema",
         [&] {
             // This case writes the file itself and returns no bytes, so the loop leaves the file
             // as it is.
             keptList();
             runSql(path(), QStringLiteral("PRAGMA user_version = %1").arg(JobStore::kSchemaVersion + 1));
             return QByteArray();
         },
         "later version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an empty folder, so a set-aside file left by an earlier case is
        // not counted.
        QDir(QFileInfo(path()).absolutePath()).removeRecursively();
        const QByteArray bytes = c.make();
        if (!bytes.isEmpty())
            writeFile(path(), bytes);
        // The original bytes are kept to check that the set-aside copy is that very file,
        // unchanged.
        const QByteArray before = bytesOf(path());

        JobStore store(path());
        const JobStore::Opened opened = store.open();
        EXPECT_TRUE(opened.jobs.isEmpty());
        const QStringList aside = setAside(path());
        ASSERT_EQ(aside.size(), 1) << aside.join(u' ').toStdString();
        const QString asidePath = QFileInfo(path()).absolutePath() + QLatin1Char('/') + aside.first();
        EXPECT_EQ(bytesOf(asidePath), before);
        // The problem text must name where the file went and why. The reason is matched without
        // regard to case.
        EXPECT_TRUE(opened.problem.contains(asidePath)) << opened.problem.toStdString();
        EXPECT_TRUE(opened.problem.contains(QLatin1String(c.reason), Qt::CaseInsensitive)) << opened.problem.toStdString();
        // The new list works.
        EXPECT_TRUE(store.isOpen());
        EXPECT_TRUE(store.save(fullJob(QStringLiteral("new"))));
    }
}

TEST_F(JobStoreTest, AFolderThatCannotBeMadeKeepsNothingAndMovesNothing)
{
    // The tests run as root, whom permissions do not stop: a file stands
    // where the list's folder should be.
    writeFile(folder_.filePath(QStringLiteral("lists")), "in the way");
    JobStore store(path());
    const JobStore::Opened opened = store.open();
    EXPECT_TRUE(opened.jobs.isEmpty());
    EXPECT_TRUE(opened.problem.contains(path())) << opened.problem.toStdString();
    EXPECT_TRUE(opened.problem.contains(QLatin1String("not kept"))) << opened.problem.toStdString();
    EXPECT_FALSE(store.isOpen());
    EXPECT_FALSE(store.save(fullJob(QStringLiteral("one"))));
    EXPECT_EQ(bytesOf(folder_.filePath(QStringLiteral("lists"))), QByteArray("in the way"));
}

TEST_F(JobStoreTest, AFullDiskAtStartLeavesAGoodListWhereItIs)
{
    {
        JobStore store(path());
        store.open();
        store.save(fullJob(QStringLiteral("kept")));
    }
    {
        // While FullDisk lives, opening fails. Once it ends, the good list must not have been
        // moved aside, and its single job must come back.
        FullDisk full;
        JobStore store(path());
        const JobStore::Opened opened = store.open();
        EXPECT_FALSE(opened.problem.isEmpty());
        EXPECT_FALSE(store.isOpen());
    }
    EXPECT_TRUE(setAside(path()).isEmpty());
    JobStore store(path());
    const JobStore::Opened opened = store.open();
    EXPECT_TRUE(opened.problem.isEmpty()) << opened.problem.toStdString();
    ASSERT_EQ(opened.jobs.size(), 1);
    EXPECT_EQ(opened.jobs.first().title, QStringLiteral("kept"));
}

TEST_F(JobStoreTest, AWriteOnAFullDiskFailsAndTheNextOneWorks)
{
    JobStore store(path());
    store.open();
    {
        FullDisk full;
        // A refused write sets lastError. After FullDisk ends, the next save must succeed and
        // integrity_check must still read "ok", showing the failed write left no damage.
        EXPECT_FALSE(store.save(fullJob(QStringLiteral("refused"))));
        EXPECT_FALSE(store.lastError().isEmpty());
    }
    EXPECT_TRUE(store.save(fullJob(QStringLiteral("after"))));
    EXPECT_EQ(runSql(path(), QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

// Two runs of the program at once, each with its own connection on its own
// thread, adding, changing and removing all the time.
TEST_F(JobStoreTest, TwoStoresOnOneFileLoseNothingOfEachOther)
{
    // Each thread inserts 150 jobs and saves each one again with progress "done". It removes those
    // with i % 3 == 0, so 100 jobs per side remain.
    constexpr int kJobs = 150;
    const auto run = [this](const QString& who, QStringList* failures) {
        JobStore store(path());
        const JobStore::Opened opened = store.open();
        if (!opened.problem.isEmpty())
            failures->append(opened.problem);
        for (int i = 0; i < kJobs; ++i) {
            TItem job = fullJob(who + QString::number(i));
            const std::optional<int64_t> key = store.save(job);
            if (!key) {
                failures->append(store.lastError());
                continue;
            }
            job.storeKey = *key;
            job.progressText = QStringLiteral("done");
            if (!store.save(job))
                failures->append(store.lastError());
            if (i % 3 == 0 && !store.remove(job))
                failures->append(store.lastError());
        }
    };
    QStringList failuresA, failuresB;
    // run builds its JobStore inside the thread, so each connection is created and used on one
    // thread only.
    std::thread a([&] { run(QStringLiteral("a"), &failuresA); });
    std::thread b([&] { run(QStringLiteral("b"), &failuresB); });
    a.join();
    b.join();
    EXPECT_TRUE(failuresA.isEmpty()) << failuresA.join(u'\n').toStdString();
    EXPECT_TRUE(failuresB.isEmpty()) << failuresB.join(u'\n').toStdString();

    JobStore store(path());
    const JobStore::Opened opened = store.open();
    EXPECT_TRUE(opened.problem.isEmpty()) << opened.problem.toStdString();
    QStringList titles;
    for (const TItem& job : opened.jobs) {
        titles.append(job.title);
        EXPECT_EQ(job.progressText, QStringLiteral("done"));
    }
    for (const char* who : {"a", "b"}) {
        for (int i = 0; i < kJobs; ++i) {
            const QString title = QString::fromLatin1(who) + QString::number(i);
            // Jobs with i = 0, 3, 6 and so on must be gone, and every other job present exactly
            // once. A count of 2 would be a duplicated insert, and 0 a lost write.
            EXPECT_EQ(titles.count(title), i % 3 == 0 ? 0 : 1) << title.toStdString();
        }
    }
    EXPECT_EQ(runSql(path(), QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

}  // namespace
}  // namespace lumetta::test
