#pragma once

#include <QString>
#include <QtGlobal>

class QIODevice;

namespace lumetta {

// Where a download's body goes, piece by piece as it arrives; the body is
// never held in memory as a whole.
class DownloadSink {
public:
    virtual ~DownloadSink() = default;
    // Stores the next piece. False when it could not; errorString() says why.
    virtual bool write(const char* data, qint64 size) = 0;
    virtual QString errorString() const = 0;
};

// A sink on an open device, typically a QFile. QFile buffers: the caller
// flushes and checks the result when the download has ended.
class QIODeviceSink : public DownloadSink {
public:
    explicit QIODeviceSink(QIODevice& device) : device_(device) {}
    bool write(const char* data, qint64 size) override;
    QString errorString() const override;

private:
    QIODevice& device_;
};

}  // namespace lumetta
