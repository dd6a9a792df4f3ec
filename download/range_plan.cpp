/*
 * Keeps the missing byte ranges sorted and non-overlapping while connections claim, split and
 * finish them, and turns them to and from their saved text. A connection claims an idle range with
 * takeIdle, or is offered the back half of a busy one by proposeSplit, marked with markTaker and
 * given it by takeOver once its server answers. It then passes each piece through wanted and
 * reports it with advance until its range is gone. release hands a connection's range back, and
 * missingFrom reopens everything past a file shorter than the plan.
 */
#include "download/range_plan.h"

#include <QStringList>
#include <algorithm>

namespace lumetta {

namespace {

// A byte count written as plain decimal digits; nothing for anything else.
std::optional<qint64> countIn(const QString& text)
{
    // At most 18 digits keep the value below qint64's maximum, so toLongLong cannot overflow.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    return text.toLongLong();
}

}  // namespace

RangePlan::RangePlan(qint64 from, qint64 total) : total_(total)
{
    // An unknown length gives one open-ended range; with `from` at or past the end the plan starts
    // complete, as RangePlan(100, 100) does.
    const qint64 end = total >= 0 ? total : kNoEnd;
    if (from < end)
        ranges_.append({from, end});
}

QString RangePlan::toText() const
{
    if (total_ < 0)
        return {};
    QStringList parts;
    for (const PendingRange& range : ranges_)
        parts.append(QString::number(range.from) + QLatin1Char('-') + QString::number(range.to));
    // A total of 1000 with ranges [0, 100) and [500, 1000) gives "1000:0-100,500-1000"; a complete
    // plan gives "1000:".
    return QString::number(total_) + QLatin1Char(':') + parts.join(QLatin1Char(','));
}

std::optional<RangePlan> RangePlan::fromText(const QString& text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // Without a colon, left(-1) yields the whole text, so a missing colon is caught by the check
    // below rather than here.
    const std::optional<qint64> total = countIn(text.left(colon));
    if (colon < 0 || !total)
        return std::nullopt;
    RangePlan plan;
    plan.total_ = *total;
    const QString list = text.mid(colon + 1);
    qint64 end = 0;
    // An empty list is a complete plan; splitting it would give one empty part that countIn
    // refuses.
    for (const QString& part : list.isEmpty() ? QStringList() : list.split(QLatin1Char(','))) {
        const QStringList ends = part.split(QLatin1Char('-'));
        const std::optional<qint64> from = countIn(ends.value(0));
        const std::optional<qint64> to = countIn(ends.value(1));
        // In order, none empty, none overlapping, none beyond the end.
        if (ends.size() != 2 || !from || !to || *from < end || *to <= *from || *to > *total)
            return std::nullopt;
        plan.ranges_.append({*from, *to});
        // A range may begin exactly where the previous one ended. Every range read back has owner
        // 0.
        end = *to;
    }
    return plan;
}

qint64 RangePlan::doneBytes() const
{
    qint64 missing = 0;
    for (const PendingRange& range : ranges_)
        missing += range.length();
    return total_ - missing;
}

const PendingRange* RangePlan::rangeOf(int owner) const
{
    return const_cast<RangePlan*>(this)->find(owner);
}

PendingRange* RangePlan::find(int owner)
{
    // Owner 0 marks idle ranges, so asking for it must not return the first idle one.
    if (owner == 0)
        return nullptr;
    for (PendingRange& range : ranges_) {
        if (range.owner == owner)
            return &range;
    }
    return nullptr;
}

bool RangePlan::takeIdle(int owner)
{
    PendingRange* largest = nullptr;
    for (PendingRange& range : ranges_) {
        // Only a strictly longer range replaces the choice, so among equal lengths the earliest
        // wins.
        if (range.owner == 0 && (largest == nullptr || range.length() > largest->length()))
            largest = &range;
    }
    if (largest == nullptr)
        return false;
    largest->owner = owner;
    return true;
}

std::optional<RangeSplit> RangePlan::proposeSplit() const
{
    const PendingRange* largest = nullptr;
    for (const PendingRange& range : ranges_) {
        // An open-ended range has no back half to offer.
        if (range.owner != 0 && range.taker == 0 && range.to != kNoEnd
            && (largest == nullptr || range.length() > largest->length()))
            largest = &range;
    }
    if (largest == nullptr || largest->length() < 2 * kSmallestPart)
        return std::nullopt;
    // A busy range [0, 3 MiB) is split at 1.5 MiB, handing [1.5 MiB, 3 MiB) to a new connection; a
    // 1.5 MiB range is not split.
    return RangeSplit{largest->from + largest->length() / 2, largest->to};
}

void RangePlan::markTaker(const RangeSplit& split, int taker)
{
    for (PendingRange& range : ranges_) {
        if (range.from < split.at && split.at < range.to)
            range.taker = taker;
    }
}

bool RangePlan::takeOver(const RangeSplit& split, int taker)
{
    for (PendingRange& range : ranges_) {
        // The taker's mark is cleared on every range first, so it never lingers, whichever range
        // it takes.
        if (range.taker == taker)
            range.taker = 0;
    }
    const auto overlapping = std::find_if(ranges_.begin(), ranges_.end(), [&](const PendingRange& range) {
        // The owner may have moved on since the split was proposed. If [2 MiB, 4 MiB) was proposed
        // but the owner now stands at 2.5 MiB, start is 2.5 MiB, and the owner keeps nothing.
        return range.from < split.to && split.at < range.to;
    });
    if (overlapping == ranges_.end())
        return false;
    const PendingRange old = *overlapping;
    ranges_.erase(overlapping);
    const qint64 start = std::max(split.at, old.from);
    const qint64 end = std::min(split.to, old.to);
    // What stays before the taken part is still its owner's; what lies
    // beyond it (nothing, as proposeSplit proposes) waits for another.
    if (old.from < start)
        insert({old.from, start, old.owner});
    insert({start, end, taker});
    if (end < old.to)
        insert({end, old.to, 0});
    return true;
}

RangePlan::Wanted RangePlan::wanted(int owner, qint64 at, qint64 length) const
{
    const PendingRange* range = rangeOf(owner);
    if (range == nullptr)
        return {};
    // A range [1000, 5000) and a piece of 500 bytes at 800 give first 1000 and count 300; a piece
    // wholly before the range gives count 0.
    const qint64 first = std::max(at, range->from);
    const qint64 last = std::min(at + length, range->to);
    return last > first ? Wanted{first, last - first} : Wanted{};
}

void RangePlan::advance(int owner, qint64 to)
{
    PendingRange* range = find(owner);
    if (range == nullptr)
        return;
    // max keeps a stale or repeated position from moving the range backwards.
    range->from = std::max(range->from, to);
    if (range->from >= range->to)
        ranges_.removeIf([owner](const PendingRange& r) { return r.owner == owner; });
}

void RangePlan::release(int connection)
{
    for (PendingRange& range : ranges_) {
        if (range.owner == connection)
            range.owner = 0;
        if (range.taker == connection)
            range.taker = 0;
    }
}

void RangePlan::missingFrom(qint64 end)
{
    if (total_ < 0)
        return;
    // Total 1000, end 600: an idle range [200, 600) grows to [200, 1000); otherwise [600, 1000) is
    // added.
    end = std::clamp<qint64>(end, 0, total_);
    ranges_.removeIf([end](const PendingRange& range) { return range.from >= end; });
    if (!ranges_.isEmpty() && ranges_.last().to > end)
        ranges_.last().to = end;
    if (end == total_)
        return;
    // Only an idle range is lengthened, so a busy connection's range never grows past what it was
    // given.
    if (!ranges_.isEmpty() && ranges_.last().to == end && ranges_.last().owner == 0)
        ranges_.last().to = total_;
    else
        ranges_.append({end, total_});
}

void RangePlan::insert(const PendingRange& range)
{
    // A new range goes after any range with the same `from`.
    const auto place = std::find_if(ranges_.begin(), ranges_.end(),
                                    [&](const PendingRange& other) { return other.from > range.from; });
    ranges_.insert(place, range);
}

}  // namespace lumetta
