// Feeds arbitrary pages to the page cutting and checks what must hold for
// any page: the values come out of the page, the stream address always has
// its scheme and its start, and the 1-based search and copy stay inside the
// text whatever positions they are given.
//
// Input: bytes 0-11 are three little-endian 32-bit numbers (a search start, a
// copy start and a copy count); byte 12 picks the encoding of the rest (bit
// 0: UTF-16 code units, so NULs and lone surrogates get through; otherwise
// UTF-8, which the dictionary's tokens reach) and, with bit 1, moves the
// three numbers into the upper half of 64 bits, far beyond any page. The
// rest is the page; the pattern searched for is the page's text between the
// copy start and count.

#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_input.h"
#include "grab/page_cutter.h"

namespace {

using namespace lumetta;
using fuzz::check;
using fuzz::textOf;

constexpr size_t kHeaderSize = 13;

qsizetype numberAt(const uint8_t* data, bool far)
{
    int32_t value = 0;
    std::memcpy(&value, data, sizeof value);
    const int64_t wide = value;
    return qsizetype(far ? int64_t(uint64_t(wide) << 32) : wide);
}

bool trimmed(const QString& value)
{
    return value.isEmpty() || (value.front().unicode() > 32 && value.back().unicode() > 32);
}

void fuzzFind(const QString& pattern, const QString& text, qsizetype from)
{
    const qsizetype at = page::find(pattern, text, from);
    if (from < 1) {
        check(at == 0, "find finds nothing from below 1");
        return;
    }
    if (at == 0)
        return;
    check(at >= from, "find starts at or after its start");
    check(at - 1 <= text.size() - pattern.size(), "find stays inside the text");
    check(QStringView(text).mid(at - 1, pattern.size()) == pattern, "find points at the pattern");
}

void fuzzCopy(const QString& text, qsizetype start, qsizetype count)
{
    const QString copied = page::copy(text, start, count);
    check(count > 0 || copied.isEmpty(), "copy of no count is empty");
    check(copied.size() <= text.size(), "copy is never longer than the text");
    if (copied.isEmpty())
        return;
    check(copied.size() <= count, "copy keeps to its count");
    const qsizetype from = start < 1 ? 1 : start;
    check(QStringView(text).mid(from - 1).startsWith(copied), "copy is the text from its start");
    check(copied.size() == count || from - 1 + copied.size() == text.size(), "copy stops at its count or the end");
}

void fuzzPageValues(const QString& page)
{
    const PageValues values = cutPageValues(page);
    // The decoder never lengthens what it is given.
    check(values.title.size() <= page.size(), "the title comes out of the page");
    check(page.contains(values.favorited), "the likes come out of the page as they stand");
    check(page.contains(values.views), "the views come out of the page as they stand");
    check(trimmed(values.favorited) && trimmed(values.views), "likes and views are trimmed");
}

void fuzzStreamAddress(const QString& page)
{
    const QString address = cutStreamAddress(page);
    const QString start = QStringLiteral("&start=0");
    check(address.endsWith(start), "the address ends with its start");
    check(address.startsWith(QLatin1String("https")), "the address has its scheme");
    check(address.size() <= page.size() + start.size() || address == QStringLiteral("https:&start=0"),
          "the address comes out of the page");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeaderSize)
        return 0;
    const bool utf16 = (data[12] & 0x01) != 0;
    const bool far = (data[12] & 0x02) != 0;
    const qsizetype from = numberAt(data, far);
    const qsizetype start = numberAt(data + 4, far);
    const qsizetype count = numberAt(data + 8, far);
    const QString page = textOf(data + kHeaderSize, size - kHeaderSize, utf16);

    fuzzPageValues(page);
    fuzzStreamAddress(page);
    fuzzCopy(page, start, count);
    const QString pattern = page::copy(page, start, count);
    if (!pattern.isEmpty())
        fuzzFind(pattern, page, from);
    for (const char* marker : {"<title>", "\"720\",", "https", "<"})
        fuzzFind(QString::fromLatin1(marker), page, from);
    return 0;
}
