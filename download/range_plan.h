#pragma once

#include <QList>
#include <QString>
#include <limits>
#include <optional>

namespace lumetta {

// A part of the stream that is not in the file yet: its bytes from `from`
// up to, not including, `to`.
struct PendingRange {
    qint64 from = 0;
    qint64 to = 0;
    int owner = 0;  // the connection that fetches it; 0: none does
    // A connection on its way to take over the range's back half: its server
    // has not answered yet. 0: none.
    int taker = 0;
    qint64 length() const { return to - from; }
};

// A proposal to split a range being fetched: a new connection asks for
// [at, to), and once its server answers, the owner stops at `at`.
struct RangeSplit {
    qint64 at = 0;
    qint64 to = 0;
    bool operator==(const RangeSplit&) const = default;
};

// Which bytes of a stream a download still lacks while several connections
// fetch it at once, and which connection fetches which. The file holds every
// byte that is in no range; each range is fetched by at most one connection,
// front to back, so a range always begins at the next byte its owner writes.
class RangePlan {
public:
    // The end of a stream whose length is not known.
    static constexpr qint64 kNoEnd = std::numeric_limits<qint64>::max();
    // A range is split only when both halves are at least this long: below,
    // a request's set-up costs more than a second connection saves.
    static constexpr qint64 kSmallestPart = 1024 * 1024;

    RangePlan() = default;
    // A stream of `total` bytes (-1: not known) of which the file holds the
    // first `from`.
    RangePlan(qint64 from, qint64 total);

    // The lasting form: "<total>:<from>-<to>,<from>-<to>..." with the ranges
    // still missing, in order (owners are not kept). Nothing for a text that
    // is not one, or a plan without a known length.
    QString toText() const;
    static std::optional<RangePlan> fromText(const QString& text);

    qint64 total() const { return total_; }
    bool complete() const { return ranges_.isEmpty(); }
    // Bytes in the file, for a plan with a known length.
    qint64 doneBytes() const;
    const QList<PendingRange>& ranges() const { return ranges_; }

    // The range `owner` fetches; null when it has none.
    const PendingRange* rangeOf(int owner) const;
    // The largest range that no connection fetches becomes `owner`'s.
    // False when every range is fetched.
    bool takeIdle(int owner);
    // Where a connection would take over half of the largest range still
    // left: the second half of the longest range being fetched that is not
    // about to be split already. Nothing when no range is long enough.
    std::optional<RangeSplit> proposeSplit() const;
    // `taker` is on its way to take over `split` (from proposeSplit()).
    void markTaker(const RangeSplit& split, int taker);
    // `taker`'s server answered: what is still missing of [split.at,
    // split.to) becomes its range, and the range it came from ends at
    // split.at (or where its owner stands, when that is further). False, and
    // nothing changes, when nothing of it is missing any more.
    bool takeOver(const RangeSplit& split, int taker);
    // The part of the `length` bytes from `at` (a piece that `owner`
    // received) that belongs in the file: [first, first + count); count 0
    // when none does.
    struct Wanted {
        qint64 first = 0;
        qint64 count = 0;
    };
    Wanted wanted(int owner, qint64 at, qint64 length) const;
    // `owner` wrote its range's bytes up to `to`: the range now begins there,
    // and is gone once it is whole.
    void advance(int owner, qint64 to);
    // `connection` fetches nothing any more: its range waits for another,
    // and its pending takeover is off.
    void release(int connection);
    // Every byte from `end` on is missing, whatever the plan said: a file
    // shorter than the plan expects cannot hold them.
    void missingFrom(qint64 end);

private:
    PendingRange* find(int owner);
    void insert(const PendingRange& range);

    qint64 total_ = -1;
    QList<PendingRange> ranges_;  // by `from`, none overlapping
};

}  // namespace lumetta
