#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

class QLocalServer;
class QLocalSocket;

namespace lumetta {

// One program per user: the first start claims a lock in the user's runtime
// folder and takes hand-offs on a local socket beside it; a later start hands
// its addresses (or only the wish to see the window) to it and ends.
//
// The lock is the kernel's (flock), so a run that crashed leaves nothing
// that holds a later start back: its socket file is taken over. Only the
// same user reaches the socket (the folder and the socket are the user's
// own, and both ends check the other's user with SO_PEERCRED).
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        First,       // this start is the program (or runs alone: no runtime folder)
        HandedOver,  // the running program took the addresses
        NoAnswer,    // a program runs but did not take them in time
    };

    // How long a start waits for a program that is starting or busy.
    static constexpr std::chrono::milliseconds kPatience{10'000};

    // The user's runtime folder ($XDG_RUNTIME_DIR); empty when there is none.
    static QString defaultFolder();

    explicit SingleInstance(QString folder = defaultFolder(), uid_t user = ::getuid(), QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Before the application object exists: becomes the program, or hands
    // `links` to the one that runs and says whether it took them.
    Claim claim(const QStringList& links, std::chrono::milliseconds patience = kPatience);
    // Once the event loop can run, for the start that became the program:
    // takes the hand-offs of later starts. False when it cannot (the program
    // then runs on alone).
    bool listen();
    // The program is on its way out: a later start becomes the program.
    void release();

    QString socketPath() const;
    QString lockPath() const;

signals:
    // A later start's addresses, in its order; none: only show the window.
    void linksHandedIn(const QStringList& links);

private:
    enum class Lock { Held, Busy, Unavailable };
    Lock takeLock();
    void takeConnections();
    void readFrom(QLocalSocket* socket, QByteArray& received);

    QString folder_;
    uid_t user_;
    int lock_ = -1;  // held for as long as it is open
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace lumetta
