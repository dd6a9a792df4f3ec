#include "download/segmented_transfer.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "download/partial_file.h"
#include "download/resume_rules.h"
#include "download/retry_policy.h"
#include "http/curl_request.h"
#include "http/http_error.h"
#include "http/transfer_group.h"

namespace lumetta {

namespace {

using Clock = std::chrono::steady_clock;

// The longest a step waits for the network: Stop, the row's figures and the
// retries' waits are looked at least this often.
constexpr auto kLongestStep = std::chrono::milliseconds(50);
// Auto measures the total rate over a window of at least kShortestWindow
// holding at least kWindowBytes × n × √n with n connections running, unless
// that takes longer than kLongestWindow. One more connection adds a share of
// 1/n; the flow's jitter over a window shrinks with the square root of what
// each connection brings in it: so the window grows with n where the
// decision gets finer, and early steps, where an added connection doubles
// the rate, are quick.
constexpr auto kShortestWindow = std::chrono::milliseconds(60);
constexpr auto kLongestWindow = std::chrono::seconds(3);
constexpr double kWindowBytes = 128 * 1024;

// Internal ends of an added connection: the server has no use for ranges, or
// what the connection was to take over is done already.
struct NoRanges {};
struct NothingLeft {};

bool refusesMoreConnections(const HttpError& error)
{
    return error.kind() == HttpError::Kind::HttpStatus && (error.httpStatus() == 429 || error.httpStatus() == 503);
}

}  // namespace

struct SegmentedTransfer::Connection {
    int id = 0;
    HttpOptions options;  // the request holds on to them
    std::unique_ptr<http::CurlRequest> request;
    // Asks for the stream from the file's end to the stream's end, as a
    // download with its file in one piece does.
    bool whole = false;
    qint64 first = 0;
    qint64 last = -1;  // -1: to the end of the stream
    std::optional<RangeSplit> takeover;
    qint64 cursor = 0;  // where in the stream its next body byte belongs
    bool answered = false;
    bool flowing = false;
    int retries = 0;
    qint64 written = 0;
};

SegmentedTransfer::SegmentedTransfer(PartialFile& file, StreamFacts& stream, int connections, Hooks hooks)
    : file_(file), stream_(stream), hooks_(std::move(hooks)), tuner_(connections)
{
}

SegmentedTransfer::~SegmentedTransfer() = default;

bool SegmentedTransfer::resume(const QString& ranges, qint64 fileSize)
{
    if (ranges.isEmpty()) {
        split_ = false;
        done_ = std::max<qint64>(0, fileSize);
        return true;
    }
    std::optional<RangePlan> plan = RangePlan::fromText(ranges);
    if (!plan || (stream_.length >= 0 && plan->total() != stream_.length))
        return false;
    plan->missingFrom(fileSize);
    plan_ = *plan;
    stream_.length = plan_.total();
    split_ = true;
    done_ = plan_.doneBytes();
    return true;
}

void SegmentedTransfer::startOver()
{
    split_ = false;
    done_ = 0;
    plan_ = RangePlan();
}

void SegmentedTransfer::run(const QString& url, const HttpOptions& options)
{
    url_ = url;
    options_ = options;
    lastFailure_ = nullptr;
    wholeEnded_ = false;
    tuner_.restart();
    http::TransferGroup group;
    group_ = &group;
    struct Cleanup {
        SegmentedTransfer* self;
        ~Cleanup()
        {
            self->closeAll();
            self->group_ = nullptr;
        }
    } cleanup{this};

    if (split_)
        openAnother(0);
    else
        open(done_, -1, true, 0);
    for (;;) {
        if (options_.stop != nullptr && options_.stop->load(std::memory_order_relaxed))
            throw HttpError(HttpError::Kind::Stopped, QStringLiteral("The request was stopped"));
        for (const http::TransferGroup::Ended& end : group.step(kLongestStep)) {
            const auto it = std::find_if(connections_.begin(), connections_.end(),
                                         [&](const Connection& c) { return c.request.get() == end.request; });
            if (it != connections_.end())
                ended(*it, end.result);
        }
        if (finished())
            return;
        tune();
        fill();
        if (connections_.empty()) {
            if (lastFailure_)
                std::rethrow_exception(lastFailure_);
            throw HttpError(HttpError::Kind::Network, QStringLiteral("The server sent no more of the stream"),
                            CURLE_PARTIAL_FILE);
        }
        if (hooks_.tick)
            hooks_.tick();
    }
}

bool SegmentedTransfer::finished() const
{
    return wholeEnded_ || (split_ && plan_.complete());
}

SegmentedTransfer::Connection& SegmentedTransfer::open(qint64 first, qint64 last, bool whole, int retries)
{
    Connection& c = connections_.emplace_back();
    c.id = ++lastId_;
    c.whole = whole;
    c.first = first;
    c.last = last;
    c.cursor = first;
    c.retries = retries;
    c.options = options_;
    if (first > 0 && !stream_.validator.isEmpty())
        c.options.headerLines.append(QStringLiteral("If-Range: ") + stream_.validator);
    try {
        c.request = std::make_unique<http::CurlRequest>(url_, c.options);
    } catch (...) {
        connections_.pop_back();
        throw;
    }
    c.request->setReceiveBuffer(http::kDownloadBufferBytes);
    if (first > 0 || !whole)
        c.request->setRange(first, last);
    c.request->onFinalHeaders = [this, &c](qint64 announced) {
        takeHead(c, c.request->head(announced));
        return true;
    };
    c.request->onBody = [this, &c](const char* data, size_t size) { receive(c, data, size); };
    group_->add(*c.request);
    windowStart_.reset();
    return c;
}

bool SegmentedTransfer::mayAddConnections() const
{
    if (plan_.total() < 0 || rangesRefused_)
        return false;
    // A file in one piece is split only beside the request that fills it,
    // once its answer told the stream's length; while ranges are not known
    // to work, one connection at a time tries them.
    bool filling = split_;
    for (const Connection& c : connections_) {
        if (!c.answered && (c.whole || !split_))
            return false;
        filling = filling || c.whole;
    }
    return filling;
}

bool SegmentedTransfer::openAnother(int retries)
{
    if (!mayAddConnections())
        return false;
    const int id = lastId_ + 1;
    if (plan_.takeIdle(id)) {
        const PendingRange* range = plan_.rangeOf(id);
        open(range->from, range->to - 1, false, retries);
        return true;
    }
    const std::optional<RangeSplit> split = plan_.proposeSplit();
    if (!split)
        return false;
    plan_.markTaker(*split, id);
    open(split->at, split->to - 1, false, retries).takeover = split;
    return true;
}

void SegmentedTransfer::fill()
{
    const auto now = Clock::now();
    for (auto due = reopens_.begin(); due != reopens_.end();) {
        if (due->at > now || !openAnother(due->retries)) {
            ++due;
            continue;
        }
        due = reopens_.erase(due);
    }
    while (int(connections_.size() + reopens_.size()) < tuner_.wanted() && openAnother(0)) {
    }
}

void SegmentedTransfer::close(Connection& connection)
{
    group_->remove(*connection.request);
    forget(connection);
}

void SegmentedTransfer::forget(Connection& connection)
{
    // Its range goes back to the plan; the rate measured so far counted it.
    plan_.release(connection.id);
    connections_.remove_if([&](const Connection& c) { return &c == &connection; });
    windowStart_.reset();
}

void SegmentedTransfer::closeAll()
{
    while (!connections_.empty())
        close(connections_.back());
    reopens_.clear();
}

void SegmentedTransfer::ended(Connection& connection, CURLcode result)
{
    std::exception_ptr failure;
    try {
        connection.request->complete(result);
        // One request for the rest of the stream that ended well: all of it
        // is there, also when its length was never known.
        if (connection.whole && !split_)
            wholeEnded_ = true;
    } catch (...) {
        failure = std::current_exception();
    }
    const Ending ending{connection.whole, connection.retries, connection.written};
    forget(connection);
    if (failure)
        endedWith(failure, ending);
}

void SegmentedTransfer::endedWith(const std::exception_ptr& failure, const Ending& connection)
{
    try {
        std::rethrow_exception(failure);
    } catch (const NoRanges&) {
        rangesRefused_ = true;
    } catch (const NothingLeft&) {
    } catch (const HttpError& error) {
        const bool alone = connections_.empty();
        if (error.kind() == HttpError::Kind::Stopped || error.kind() == HttpError::Kind::LocalWrite)
            throw;
        if (!connection.whole && error.httpStatus() == 416) {
            // The stream no longer reaches this range.
            if (split_)
                throw StreamChanged{};
            rangesRefused_ = true;
            return;
        }
        lastFailure_ = failure;
        if (alone)
            return;
        // Others still run: this connection is retried by itself, or left
        // out, and the download goes on.
        if (refusesMoreConnections(error)) {
            tuner_.capAt(int(connections_.size()));
            return;
        }
        const int retry = connection.written >= retry::kProgressThatRenewsRetries ? 1 : connection.retries + 1;
        if (retry::remedyFor(error) != retry::Remedy::Retry || retry > retry::kRetries) {
            tuner_.capAt(int(connections_.size()));
            return;
        }
        const double unit = hooks_.jitter ? hooks_.jitter() : 0.5;
        reopens_.append({Clock::now() + retry::waitBefore(retry, unit, error, QDateTime::currentDateTimeUtc()), retry});
    }
}

void SegmentedTransfer::takeHead(Connection& c, const http::ResponseHead& head)
{
    if (c.whole) {
        const qint64 start = hooks_.wholeHead(head, c.first);
        plan_ = RangePlan(start, stream_.length);
        plan_.takeIdle(c.id);
        c.cursor = start;
        done_ = start;
    } else {
        switch (useOfPart(head, c.first, c.last, plan_.total(), stream_.validator)) {
        case PartUse::Take:
            break;
        case PartUse::NoRanges:
            if (split_)
                throw StreamChanged{};
            throw NoRanges{};
        case PartUse::Refuse:
            if (split_)
                throw PartRefused{};
            throw NoRanges{};
        }
        if (c.takeover && !plan_.takeOver(*c.takeover, c.id))
            throw NothingLeft{};
        if (!std::exchange(split_, true) && hooks_.splitting)
            hooks_.splitting();
    }
    c.answered = true;
}

void SegmentedTransfer::receive(Connection& c, const char* data, size_t size)
{
    const qint64 at = c.cursor;
    c.cursor += qint64(size);
    c.flowing = true;
    const RangePlan::Wanted part = plan_.wanted(c.id, at, qint64(size));
    if (part.count > 0) {
        if (!file_.writeAt(part.first, data + (part.first - at), part.count)) {
            throw HttpError(HttpError::Kind::LocalWrite,
                            QStringLiteral("Could not write the downloaded data: %1").arg(file_.errorString()));
        }
        plan_.advance(c.id, part.first + part.count);
        c.written += part.count;
        takeReceived(part.count);
    }
    // Its range is done (or was taken over whole) while its request goes
    // on: the rest is another connection's.
    const qint64 asked = c.last >= 0 ? c.last + 1 : stream_.length;
    if (plan_.rangeOf(c.id) == nullptr && (asked < 0 || c.cursor < asked) && !(c.whole && !split_))
        c.request->endTransfer();
}

void SegmentedTransfer::takeReceived(qint64 bytes)
{
    // Every connection's bytes pass here, once each: the one place to count
    // (or hold back) what the download takes.
    done_ += bytes;
    windowBytes_ += bytes;
    if (hooks_.received)
        hooks_.received(done_);
    if (hooks_.taken)
        hooks_.taken(bytes);
}

bool SegmentedTransfer::settled() const
{
    if (int(connections_.size()) != tuner_.wanted() || !reopens_.isEmpty() || !mayAddConnections())
        return false;
    for (const Connection& c : connections_) {
        if (!c.answered || !c.flowing)
            return false;
    }
    return true;
}

void SegmentedTransfer::tune()
{
    if (!tuner_.measuring() || !settled()) {
        windowStart_.reset();
        return;
    }
    const auto now = Clock::now();
    if (!windowStart_) {
        windowStart_ = now;
        windowBytes_ = 0;
        return;
    }
    const auto elapsed = now - *windowStart_;
    const double running = double(connections_.size());
    const bool enough = double(windowBytes_) >= kWindowBytes * running * std::sqrt(running);
    if (elapsed < kShortestWindow || (!enough && elapsed < kLongestWindow))
        return;
    const double seconds = std::chrono::duration<double>(elapsed).count();
    tuner_.measured(double(windowBytes_) / seconds, double(plan_.total() - done_));
    windowStart_.reset();
    // The one added last did not pay: it goes, and its range waits for the
    // first connection that finishes its own.
    while (int(connections_.size()) > tuner_.wanted())
        close(connections_.back());
}

}  // namespace lumetta
