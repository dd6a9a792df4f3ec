#pragma once

#include <QList>
#include <QString>
#include <chrono>
#include <curl/curl.h>
#include <exception>
#include <functional>
#include <list>
#include <optional>

#include "download/connection_tuner.h"
#include "download/range_plan.h"
#include "http/http_headers.h"
#include "http/http_options.h"

namespace lumetta {

namespace http {
class TransferGroup;
}
class PartialFile;

// What a download knows of its stream: its whole length (-1: not known) and
// the version (validator) that the bytes in its file are of.
struct StreamFacts {
    qint64 length = -1;
    QString validator;
};

// Thrown out of SegmentedTransfer::run while the file is in several parts:
// a range request was answered with a part other than the one asked for
// (PartRefused), or with the whole stream or "not satisfiable", so the stream
// is no longer the one the parts are of (StreamChanged). The download takes
// the stream again from its first byte.
struct PartRefused {};
struct StreamChanged {};

// The transfer of a download's stream into its partial file, over one
// connection or several at once, on the download's own thread (one libcurl
// multi handle, one request per connection).
//
// While the file is one run of bytes from the stream's start, one request
// asks for the rest, exactly as a download with one connection does (its
// answer is judged by the download: wholeHead). When the stream's length is
// known, its server answers a range request with that range (206), and the
// stream is long enough, more connections fetch other ranges of it, each
// written in place in the one file; a connection that has finished its range
// takes over half of the largest range still left, so that all end together.
// How many connections run is the ConnectionTuner's choice. A connection
// that fails while others run is tried again after the usual wait, alone; a
// server that refuses an added one (429, 503) gets fewer; only when the last
// connection fails does the try fail, with that connection's failure.
class SegmentedTransfer {
public:
    struct Hooks {
        // The head of the request for the stream from `from` to its end,
        // made while the file is the stream's first `from` bytes. Returns
        // where in the stream the body begins: `from`, or 0 when the file was
        // emptied for the whole stream. May throw to refuse the body; sets
        // the stream's facts.
        std::function<qint64(const http::ResponseHead& head, qint64 from)> wholeHead;
        // The file is about to get its first byte out of order: from here on
        // only rangesText() says what it holds. Called once, before that byte
        // is written, so that the download can make it lasting first.
        std::function<void()> splitting;
        // After every piece written: the bytes of the stream in the file now.
        std::function<void(qint64 done)> received;
        // After every piece written, of every connection: its size. May
        // block to hold the whole download back (the total speed limit).
        std::function<void(qint64 bytes)> taken;
        // Often while the transfer runs, also while no data flows.
        std::function<void()> tick;
        // A number in [0, 1) that places each wait before a retry within its jitter.
        std::function<double()> jitter;
    };

    // connections: 0 for Auto, else a fixed number.
    SegmentedTransfer(PartialFile& file, StreamFacts& stream, int connections, Hooks hooks);
    ~SegmentedTransfer();
    SegmentedTransfer(const SegmentedTransfer&) = delete;
    SegmentedTransfer& operator=(const SegmentedTransfer&) = delete;

    // The file as an earlier run left it, `fileSize` bytes long: with
    // `ranges` (rangesText() of a transfer that split it) the parts still
    // missing, else the stream's first `fileSize` bytes. False, and nothing
    // taken, when `ranges` does not fit the stream.
    bool resume(const QString& ranges, qint64 fileSize);
    // The file was emptied: the stream from its first byte.
    void startOver();

    // One try, from where the file stands, until the whole stream is in it.
    // Throws the failure that ended the last connection (HttpError,
    // PartRefused, StreamChanged or what wholeHead threw); a Stop is
    // HttpError::Kind::Stopped.
    void run(const QString& url, const HttpOptions& options);

    // The stream's bytes in the file.
    qint64 done() const { return done_; }
    // Several connections have filled the file: its bytes are not one run
    // from its start, and rangesText() says which are missing.
    bool split() const { return split_; }
    QString rangesText() const { return split_ ? plan_.toText() : QString(); }

private:
    struct Connection;
    // What a failure is judged by, of the connection it ended.
    struct Ending {
        bool whole = false;
        int retries = 0;
        qint64 written = 0;
    };
    struct Reopen {
        std::chrono::steady_clock::time_point at;
        int retries = 0;
    };

    Connection& open(qint64 first, qint64 last, bool whole, int retries);
    bool openAnother(int retries);
    void fill();
    void close(Connection& connection);
    void forget(Connection& connection);
    void closeAll();
    void ended(Connection& connection, CURLcode result);
    void endedWith(const std::exception_ptr& failure, const Ending& connection);
    void takeHead(Connection& connection, const http::ResponseHead& head);
    void receive(Connection& connection, const char* data, size_t size);
    void takeReceived(qint64 bytes);
    bool mayAddConnections() const;
    bool settled() const;
    void tune();
    bool finished() const;

    PartialFile& file_;
    StreamFacts& stream_;
    Hooks hooks_;
    ConnectionTuner tuner_;
    RangePlan plan_;
    qint64 done_ = 0;
    bool split_ = false;
    bool wholeEnded_ = false;
    // The server answers range requests with the whole stream, or with
    // parts that do not fit: one connection, as without ranges.
    bool rangesRefused_ = false;

    // While run() runs.
    QString url_;
    HttpOptions options_;
    http::TransferGroup* group_ = nullptr;
    std::list<Connection> connections_;
    QList<Reopen> reopens_;
    int lastId_ = 0;
    std::exception_ptr lastFailure_;
    std::optional<std::chrono::steady_clock::time_point> windowStart_;
    qint64 windowBytes_ = 0;
};

}  // namespace lumetta
