#pragma once

#include <QString>
#include <cstdint>
#include <stdexcept>

namespace lumetta {

// A store operation that failed; the message is meant for the user.
class SettingsError : public std::runtime_error {
public:
    explicit SettingsError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The user's settings: named text values in one per-user INI file, readable by
// its owner only. Every call stands alone: it opens the file, does its one
// operation and lets go, so nothing is cached between calls.
class SettingsStore {
public:
    explicit SettingsStore(QString filePath = defaultFilePath());

    // <config folder>/Corvanis/Lumetta Video Downloader.ini
    static QString defaultFilePath();
    const QString& filePath() const { return path_; }

    // Writes replace the file atomically; one that cannot be done (a full
    // disk) leaves the file as it was. A value that holds the text already is
    // not written again. A write to a file that could not be read first moves
    // the unreadable file aside (".broken", owner-only), so that nothing of it
    // is lost. Throw SettingsError.
    void write_reg_string(const QString& value, const QString& data) const;
    void write_reg_integer(const QString& value, int32_t data) const;
    // Removes a value, as atomically; silent when there is none. A file that
    // could not be read is left untouched. Throws SettingsError when the
    // removal cannot be stored.
    void delete_reg(const QString& value) const;
    // Removes a value from the unreadable file set aside, where there is one:
    // a secret kept elsewhere now must not linger there in the clear. Throws
    // SettingsError.
    void removeFromSetAside(const QString& value) const;

    enum class FileState {
        Missing,   // nothing stored yet: the first run
        Readable,
        Broken,    // cannot be read or is not a settings file
    };
    FileState state() const;

    // Reads for the settings load; both throw SettingsError
    // ("Invalid data type for '%s'") for a value that is not plain text.
    // A missing value reads as empty text.
    QString readString(const QString& value) const;
    // A missing value, or text that is no decimal 32-bit integer, gives `def`.
    int32_t readInteger(const QString& value, int32_t def) const;

private:
    void write(const QString& value, const QString& data) const;
    QString setAsidePath() const { return path_ + QStringLiteral(".broken"); }

    QString path_;
};

// Parses a decimal 32-bit integer: an optional sign and digits, nothing else.
bool parseDecimalInt32(const QString& text, int32_t* out);

}  // namespace lumetta
