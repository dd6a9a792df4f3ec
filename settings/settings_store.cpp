#include "settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>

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
    const FileState before = state();
    if (before == FileState::Broken) {
        const QString aside = path_ + QStringLiteral(".broken");
        QFile::remove(aside);
        if (!QFile::rename(path_, aside))
            throw SettingsError(QStringLiteral("Failed to create key %1").arg(path_));
    }
    if (before != FileState::Readable) {
        // Created empty with the owner-only mode first: Qt's atomic rewrite
        // keeps the mode of the file it replaces.
        if (!QDir().mkpath(QFileInfo(path_).absolutePath()))
            throw SettingsError(QStringLiteral("Failed to create key %1").arg(path_));
        QFile file(path_);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
            throw SettingsError(QStringLiteral("Failed to create key %1").arg(path_));
    } else if (QFile::permissions(path_) != kOwnerOnly) {
        QFile::setPermissions(path_, kOwnerOnly);
    }

    QSettings ini(path_, QSettings::IniFormat);
    ini.setValue(value, data);
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw SettingsError(QStringLiteral("Failed to set data for '%1'").arg(value));
}

void SettingsStore::delete_reg(const QString& value) const noexcept
{
    if (state() != FileState::Readable)
        return;
    QSettings ini(path_, QSettings::IniFormat);
    if (!ini.contains(value))
        return;
    ini.remove(value);
    QFile::setPermissions(path_, kOwnerOnly);
    ini.sync();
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
