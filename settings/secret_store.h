#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace lumetta {

// Where secrets are kept: never in the settings file.
class SecretStore {
public:
    enum class Status { Ok, NotFound, Unavailable };
    struct Read {
        Status status = Status::NotFound;
        QString secret;
    };
    virtual ~SecretStore() = default;
    virtual Read read(const QString& key) = 0;
    virtual Status write(const QString& key, const QString& secret) = 0;
    virtual Status remove(const QString& key) = 0;
};

// The desktop's secret service (over D-Bus on Linux). Each call waits for
// the service's answer.
class DesktopSecretStore : public SecretStore {
public:
    explicit DesktopSecretStore(QString service);
    Read read(const QString& key) override;
    Status write(const QString& key, const QString& secret) override;
    Status remove(const QString& key) override;

private:
    QString service_;
};

// The proxy password: kept in the desktop's secret store, or for this run
// only where there is none (the user is told once).
class ProxyPassword {
public:
    explicit ProxyPassword(SecretStore& desktop) : desktop_(desktop) {}

    // Nothing when the desktop's store could not be read and no password was
    // given this run.
    std::optional<QString> read();
    // True when the desktop's store keeps it; otherwise it is kept for this
    // run only.
    bool write(const QString& password);
    void remove();

    enum class Notice {
        None,
        Unreadable,   // a stored password could not be read
        ThisRunOnly,  // a password could not be saved
    };
    // The next thing to tell the user; each notice comes once a run.
    Notice takeNotice();

private:
    static const QString kKey;
    void markUnavailable();
    void due(Notice notice);

    SecretStore& desktop_;
    bool unavailable_ = false;
    std::optional<QString> known_;  // the desktop store's value as last read or written
    std::optional<QString> thisRunOnly_;
    QList<Notice> due_;
    QList<Notice> told_;
};

}  // namespace lumetta
