#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "jobs/titem.h"

class QSqlError;

namespace lumetta {

// The download list as it is kept between runs: one SQLite database (WAL
// journal) with a row per job holding all that shows the job's row and lets
// its download go on. Jobs come back in the order they were added.
//
// A connection belongs to the thread that opened it: make, use and drop a
// store on one thread. Two stores (two runs of the program) may share one
// file: SQLite's locks keep it whole, and a store waits a few seconds for the
// other's write to end before it gives up.
class JobStore {
public:
    // The schema this program writes; a file made by a later one is set aside.
    static constexpr int kSchemaVersion = 2;

    explicit JobStore(QString filePath = defaultFilePath());
    ~JobStore();
    JobStore(const JobStore&) = delete;
    JobStore& operator=(const JobStore&) = delete;

    // <data folder>/Corvanis/Lumetta Video Downloader/downloads.sqlite
    static QString defaultFilePath();
    const QString& filePath() const { return path_; }

    struct Opened {
        QList<TItem> jobs;  // as stored, in their order
        // What the user is told once, or empty: a file that could not be
        // read was moved aside (and where to), or the list cannot be kept.
        QString problem;
    };
    // Opens the file (made, or brought up to this schema, as needed) and
    // reads the jobs. A file that cannot be read (damaged, not a database,
    // from a later schema, a read error) is moved aside under a name with the
    // time in it and a new, empty list is begun. Anything else that stops the
    // open (a folder that cannot be made, a full disk) leaves the file as it
    // is; the store is then closed for this run and keeps nothing.
    Opened open();
    bool isOpen() const;

    // Writes the job: a new row when it has none yet (storeKey 0), else its
    // row is replaced. Returns the job's key, or nothing when the write
    // failed (see lastError).
    std::optional<int64_t> save(const TItem& job);
    // Removes the job's row; a job without one is fine.
    bool remove(const TItem& job);
    QString lastError() const { return lastError_; }

    // True when the two jobs are kept as the same row.
    static bool keptAlike(const TItem& a, const TItem& b);

private:
    enum class Fault { None, Damaged, Unusable };
    struct Attempt {
        Fault fault = Fault::None;
        QString reason;
        QList<TItem> jobs;
    };
    Attempt connectAndRead();
    static Attempt failedAttempt(const QSqlError& error);
    bool migrate(Attempt& attempt);
    void disconnect();
    QString moveAside(QString* reason);

    QString path_;
    QString connection_;
    bool open_ = false;
    QString lastError_;
};

}  // namespace lumetta
