#include "settings/secret_store.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QMap>
#include <qt6keychain/keychain.h>

namespace lumetta {

namespace {

// Runs a keychain job to its end; the job answers through the event loop.
template <typename Job>
void runToEnd(Job& job)
{
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

SecretStore::Status statusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError: return SecretStore::Status::Ok;
    case QKeychain::EntryNotFound: return SecretStore::Status::NotFound;
    default: return SecretStore::Status::Unavailable;
    }
}

constexpr int kSearchTimeoutMs = 5000;

// A secret in a locked keyring whose unlock prompt was dismissed (or could not
// be shown) is reported by QtKeychain as not found. The desktop's Secret
// Service still lists it among its locked items, under the attributes
// QtKeychain files its secrets with: then it exists but cannot be read.
bool lockedInSecretService(const QString& service, const QString& key)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    using Attributes = QMap<QString, QString>;
    qDBusRegisterMetaType<Attributes>();
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    search << QVariant::fromValue(Attributes{{QStringLiteral("server"), service}, {QStringLiteral("user"), key}});
    const QDBusMessage reply = bus.call(search, QDBus::Block, kSearchTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return false;
    return !qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1)).isEmpty();
}

}  // namespace

DesktopSecretStore::DesktopSecretStore(QString service) : service_(std::move(service)) {}

SecretStore::Read DesktopSecretStore::read(const QString& key)
{
    QKeychain::ReadPasswordJob job(service_);
    job.setKey(key);
    runToEnd(job);
    Status status = statusOf(job.error());
    if (status == Status::NotFound && lockedInSecretService(service_, key))
        status = Status::Unavailable;
    return {status, status == Status::Ok ? job.textData() : QString()};
}

SecretStore::Status DesktopSecretStore::write(const QString& key, const QString& secret)
{
    QKeychain::WritePasswordJob job(service_);
    job.setKey(key);
    job.setTextData(secret);
    runToEnd(job);
    return statusOf(job.error());
}

SecretStore::Status DesktopSecretStore::remove(const QString& key)
{
    QKeychain::DeletePasswordJob job(service_);
    job.setKey(key);
    runToEnd(job);
    const Status status = statusOf(job.error());
    return status == Status::NotFound ? Status::Ok : status;
}

const QString ProxyPassword::kKey = QStringLiteral("proxy password");

std::optional<QString> ProxyPassword::read()
{
    // Every activation of the window loads the settings; the secret service
    // is asked once a run, not on each of them.
    if (!unavailable_ && !known_) {
        const SecretStore::Read stored = desktop_.read(kKey);
        if (stored.status == SecretStore::Status::Unavailable)
            markUnavailable();
        else
            known_ = stored.secret;
    }
    if (!unavailable_)
        return known_;
    if (!thisRunOnly_)
        due(Notice::Unreadable);
    return thisRunOnly_;
}

bool ProxyPassword::write(const QString& password)
{
    if (!unavailable_ && known_ == password)
        return true;
    if (!unavailable_ && desktop_.write(kKey, password) == SecretStore::Status::Ok) {
        known_ = password;
        return true;
    }
    markUnavailable();
    thisRunOnly_ = password;
    due(Notice::ThisRunOnly);
    return false;
}

void ProxyPassword::remove()
{
    thisRunOnly_ = QString();
    if (unavailable_)
        return;
    if (desktop_.remove(kKey) == SecretStore::Status::Ok)
        known_ = QString();
    else
        markUnavailable();
}

void ProxyPassword::markUnavailable()
{
    unavailable_ = true;
    known_.reset();
}

void ProxyPassword::due(Notice notice)
{
    if (!told_.contains(notice) && !due_.contains(notice))
        due_.append(notice);
}

ProxyPassword::Notice ProxyPassword::takeNotice()
{
    if (due_.isEmpty())
        return Notice::None;
    told_.append(due_.first());
    return due_.takeFirst();
}

}  // namespace lumetta
