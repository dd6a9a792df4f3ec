#include "settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <cstdio>
#include <functional>
#include <optional>

#include "settings/settings_names.h"

namespace lumetta {

namespace {

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// Qt's INI reader accepts almost anything; a file we did not write (binary
// junk, a truncated section header) must count as unreadable instead.
bool looksLikeSettingsFile(const QByteArray& bytes)
{
    if (bytes.contains('\0'))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (utf8.hasError())
        return false;
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        for (QChar c : line) {
            if (c.unicode() < 32 && c != QLatin1Char('\t'))
                return false;
        }
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                return false;
        } else if (!line.contains(QLatin1Char('='))) {
            return false;
        }
    }
    return true;
}

QString invalidDataType(const QString& value)
{
    return QStringLiteral("Invalid data type for '%1'").arg(value);
}

QString failedToCreateKey(const QString& path)
{
    return QStringLiteral("Failed to create key %1").arg(path);
}

QString failedToDelete(const QString& value)
{
    return QStringLiteral("Failed to delete data for '%1'").arg(value);
}

// True when the value is stored with this very text.
bool holds(const QString& path, const QString& value, const QString& data)
{
    const QVariant stored = QSettings(path, QSettings::IniFormat).value(value);
    return stored.typeId() == QMetaType::QString && stored.toString() == data;
}

// Puts `bytes`, changed by `edit` where one is given, in the file's place in
// one rename, through an owner-only copy beside it. A change that cannot be
// written (a full disk) leaves the file as it was. QSettings is not let write
// the file itself: a sync of it that fails stays pending in QSettings'
// process-wide cache and is tried again at every later open of that file,
// which reports an error meanwhile (and stores the failed change once the
// disk has room again).
bool replaceThroughCopy(const QString& path, const QByteArray& bytes,
                        const std::function<void(QSettings&)>& edit = {})
{
    QTemporaryFile copy(path + QStringLiteral(".XXXXXX"));
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush())
        return false;
    copy.close();
    if (edit) {
        QSettings ini(copy.fileName(), QSettings::IniFormat);
        edit(ini);
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return false;
    }
    if (std::rename(QFile::encodeName(copy.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    copy.setAutoRemove(false);
    return true;
}

// Another run of the program may change the file at the same moment: the lock
// QSettings itself takes around a change.
QString lockPath(const QString& path)
{
    return path + QStringLiteral(".lock");
}

// The file's bytes; nullopt when it cannot be read.
std::optional<QByteArray> contentsOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

}  // namespace

SettingsStore::SettingsStore(QString filePath) : path_(std::move(filePath)) {}

QString SettingsStore::defaultFilePath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + QLatin1Char('/') + settings::kMaker + QLatin1Char('/') + settings::kProduct
        + QStringLiteral(".ini");
}

SettingsStore::FileState SettingsStore::state() const
{
    QFile file(path_);
    if (!file.exists())
        return FileState::Missing;
    if (!file.open(QIODevice::ReadOnly) || !looksLikeSettingsFile(file.readAll()))
        return FileState::Broken;
    QSettings ini(path_, QSettings::IniFormat);
    return ini.status() == QSettings::NoError ? FileState::Readable : FileState::Broken;
}

void SettingsStore::write_reg_string(const QString& value, const QString& data) const
{
    write(value, data);
}

void SettingsStore::write_reg_integer(const QString& value, int32_t data) const
{
    write(value, QString::number(data));
}

void SettingsStore::write(const QString& value, const QString& data) const
{
    // The load writes back what it read: that needs no disk, not even a full one.
    if (state() == FileState::Readable && holds(path_, value, data))
        return;
    if (!QDir().mkpath(QFileInfo(path_).absolutePath()))
        throw SettingsError(failedToCreateKey(path_));
    const QString failed = QStringLiteral("Failed to set data for '%1'").arg(value);
    QLockFile lock(lockPath(path_));
    if (!lock.lock())
        throw SettingsError(failed);
    const FileState before = state();
    if (before == FileState::Broken) {
        const QString aside = setAsidePath();
        QFile::remove(aside);
        // It may hold a password in the clear.
        if (QFileInfo(path_).isFile())
            QFile::setPermissions(path_, kOwnerOnly);
        if (!QFile::rename(path_, aside))
            throw SettingsError(failedToCreateKey(path_));
    }
    const std::optional<QByteArray> bytes =
        before == FileState::Readable ? contentsOf(path_) : std::optional<QByteArray>(QByteArray());
    if (!bytes || !replaceThroughCopy(path_, *bytes, [&](QSettings& ini) { ini.setValue(value, data); }))
        throw SettingsError(failed);
}

void SettingsStore::delete_reg(const QString& value) const
{
    if (state() != FileState::Readable || !QSettings(path_, QSettings::IniFormat).contains(value))
        return;
    QLockFile lock(lockPath(path_));
    if (!lock.lock())
        throw SettingsError(failedToDelete(value));
    const std::optional<QByteArray> bytes = contentsOf(path_);
    if (!bytes || !replaceThroughCopy(path_, *bytes, [&](QSettings& ini) { ini.remove(value); }))
        throw SettingsError(failedToDelete(value));
}

void SettingsStore::removeFromSetAside(const QString& value) const
{
    const std::optional<QByteArray> bytes = contentsOf(setAsidePath());
    if (!bytes)
        return;
    // The file is unreadable as settings: its lines are taken as they stand.
    QByteArrayList kept;
    for (const QByteArray& line : bytes->split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0 || line.left(equals).trimmed() != value.toUtf8())
            kept.append(line);
    }
    const QByteArray rest = kept.join('\n');
    if (rest != *bytes && !replaceThroughCopy(setAsidePath(), rest))
        throw SettingsError(failedToDelete(value));
}

QString SettingsStore::readString(const QString& value) const
{
    QSettings ini(path_, QSettings::IniFormat);
    const QVariant stored = ini.value(value);
    if (!stored.isValid())
        return {};
    if (stored.typeId() != QMetaType::QString)
        throw SettingsError(invalidDataType(value));
    return stored.toString();
}

int32_t SettingsStore::readInteger(const QString& value, int32_t def) const
{
    int32_t result = 0;
    return parseDecimalInt32(readString(value), &result) ? result : def;
}

bool parseDecimalInt32(const QString& text, int32_t* out)
{
    int i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        return false;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > int64_t(INT32_MAX) + 1)
            return false;
    }
    const int64_t result = negative ? -magnitude : magnitude;
    if (result > INT32_MAX)
        return false;
    *out = int32_t(result);
    return true;
}

}  // namespace lumetta
