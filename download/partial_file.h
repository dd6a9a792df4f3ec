#pragma once

#include <QString>


namespace lumetta {

// A job's one temporary file in its save folder, which a download fills,
// each piece in its place in the stream (several connections may fill it at
// once, each its own part), and picks up again where an earlier run left it.
// Plain system calls, so that a failed write says exactly why (a full disk is
// not a broken line).
class PartialFile {
public:
    PartialFile() = default;
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // The plain file at `path`, to go on with, made empty if it is not
    // there. An earlier run of the same job may be opening it too.
    bool open(const QString& path);
    // A new, empty file at `path`; false if anything is there already.
    bool create(const QString& path);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    // Makes this the file's only writer until it is closed; false at once
    // while another (an earlier run of the same job that is still ending)
    // is.
    bool tryLock();

    // The bytes in the file; -1 when that cannot be known.
    qint64 size() const;
    // Back to empty, for a stream taken again from its first byte.
    bool truncate();

    // The `size` bytes at `data` go to the file from byte `offset` on.
    bool writeAt(qint64 offset, const char* data, qint64 size);
    QString errorString() const;
    // The last failure was a disk (or the user's quota on it) that is full.
    bool diskFull() const;

private:
    bool fail();

    int fd_ = -1;
    int error_ = 0;
};

}  // namespace lumetta
