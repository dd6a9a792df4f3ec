#pragma once

#include <QString>

namespace lumetta {

// Plain forward searches over a video page of the primary site; no HTML parsing.
// Positions are 1-based, as the page markers are counted.
namespace page {

// The first exact occurrence of `pattern` starting at or after `from`;
// 0 when there is none, and 0 whenever `from` is below 1.
qsizetype find(const QString& pattern, const QString& text, qsizetype from);
// A start below 1 counts as 1; a count below 0 gives empty text; the count
// is cut to what the text holds.
QString copy(const QString& text, qsizetype start, qsizetype count);

}  // namespace page

struct PageValues {
    QString title;      // decoded
    QString favorited;  // the like percentage as the page shows it
    QString views;
};

// The title, the like percentage and the view count of a video page.
PageValues cutPageValues(const QString& page);

// The address of the best stream the page offers (720, then 480, then 240
// lines), decoded, with "&start=0" appended; "https:" goes in front of an
// address that holds no "http".
QString cutStreamAddress(const QString& page);

// Whether a cut stream address can be asked for at all: a page without a
// stream gives one that names no host ("https:&start=0").
bool namesAHost(const QString& address);

}  // namespace lumetta
