/*
 * Wraps a POSIX descriptor for a download's temporary file: open takes an existing or new regular
 * file, create makes only a new one, and writes go by offset through pwrite so bytes can land
 * anywhere in the file. Every failing call records errno for errorString and diskFull. The
 * descriptor is closed on reopen and on destruction, which also ends the exclusive flock that
 * tryLock takes without blocking.
 */
#include "download/partial_file.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetta {

namespace {

// Never inherited by the converter; a link planted under the name is not
// followed. Not O_APPEND: on Linux that sends a positioned write to the end.
constexpr int kOpenFlags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW;
constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask, as any file the user makes

}  // namespace

PartialFile::~PartialFile()
{
    close();
}

bool PartialFile::open(const QString& path)
{
    close();
    fd_ = ::open(QFile::encodeName(path).constData(), kOpenFlags | O_CREAT, kNewFileMode);
    if (fd_ < 0)
        return fail();
    struct stat status {};
    // A name that is a directory, device or pipe is refused with EINVAL and its descriptor closed.
    if (::fstat(fd_, &status) != 0)
        fail();
    else if (!S_ISREG(status.st_mode))
        error_ = EINVAL;
    else
        return true;
    close();
    return false;
}

bool PartialFile::create(const QString& path)
{
    close();
    fd_ = ::open(QFile::encodeName(path).constData(), kOpenFlags | O_CREAT | O_EXCL, kNewFileMode);
    return fd_ >= 0 || fail();
}

void PartialFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool PartialFile::tryLock()
{
    return (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0) || fail();
}

qint64 PartialFile::size() const
{
    struct stat status {};
    if (fd_ < 0 || ::fstat(fd_, &status) != 0)
        return -1;
    return qint64(status.st_size);
}

bool PartialFile::truncate()
{
    return (fd_ >= 0 && ::ftruncate(fd_, 0) == 0) || fail();
}

bool PartialFile::writeAt(qint64 offset, const char* data, qint64 size)
{
    while (size > 0) {
        // pwrite may write less than asked: the loop goes on from where it stopped, retries on
        // EINTR, and takes a zero-byte write as EIO so it cannot spin.
        const ssize_t written = ::pwrite(fd_, data, size_t(size), off_t(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return fail();
        if (written == 0) {
            error_ = EIO;
            return false;
        }
        data += written;
        size -= written;
        offset += written;
    }
    return true;
}

QString PartialFile::errorString() const
{
    return qt_error_string(error_);
}

bool PartialFile::diskFull() const
{
    return error_ == ENOSPC || error_ == EDQUOT;
}

bool PartialFile::fail()
{
    // Returns false every time, so callers can write "ok || fail()".
    error_ = errno;
    return false;
}

}  // namespace lumetta
