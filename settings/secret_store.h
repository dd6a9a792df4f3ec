#pragma once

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

    QString read();
    void write(const QString& password);
    void remove();
    // True once, after the desktop's store first turned out to be missing.
    bool takeUnavailableNotice();

private:
    static const QString kKey;
    void markUnavailable();

    SecretStore& desktop_;
    bool unavailable_ = false;
    bool noticeTaken_ = false;
    std::optional<QString> known_;  // the desktop store's value as last read or written
    QString thisRunOnly_;
};

}  // namespace lumetta
