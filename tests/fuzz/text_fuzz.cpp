// Feeds arbitrary text to the pure text helpers and the site recogniser and
// checks what must hold for any input.
//
// Input: byte 0 picks the encoding of the rest (bit 7: UTF-16 code units, so
// NULs and lone surrogates get through; otherwise UTF-8, which the
// dictionary's tokens reach) and the separator's length (bits 0-1); byte 1
// is explode's limit. The separator is taken from the front of the text.

#include <QString>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_input.h"
#include "conversion/explode.h"
#include "conversion/time_text.h"
#include "grab/text_decoders.h"
#include "intake/recogniser.h"
#include "intake/site_tests.h"
#include "intake/ascii_text.h"

namespace {

using namespace lumetta;
using fuzz::check;
using fuzz::textOf;

void fuzzDecodeName(const QString& text)
{
    // Every replacement is shorter than its pattern or as long.
    check(_decode_name(text).size() <= text.size(), "_decode_name never lengthens");
}

void fuzzExplode(const QString& separator, const QString& text, int32_t limit)
{
    const QStringList pieces = explode(separator, text, limit);
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    const QString rest = nul < 0 ? text : text.left(nul);
    if (rest.isEmpty() || limit < 0) {
        check(pieces.isEmpty(), "explode gives nothing for no text or a negative limit");
        return;
    }
    check(limit == 0 || pieces.size() <= limit, "explode keeps to its limit");
    const QString joined = pieces.join(separator);
    check(joined == rest || joined + separator == rest, "explode's pieces rebuild the text");
}

void fuzzTimeToSec(const QString& text)
{
    try {
        const double seconds = TimeToSec(text);
        check(std::isfinite(seconds) && seconds >= 0 && seconds < 86400, "TimeToSec stays within a day");
    } catch (const TimeConversionError&) {
    }
}

void fuzzRecogniser(const QString& text)
{
    const RecogniseResult result = recogniseLink(text);
    check(result.link == trimBlanksAndControls(text), "the recogniser works on the trimmed link");
    check(result.servers.size() + result.invalidCount <= sites::kSiteTestCount, "one outcome per test at most");
    for (int32_t server : result.servers) {
        bool known = false;
        for (const sites::SiteTest& test : sites::siteTests())
            known = known || test.server == server;
        check(known, "only the chain's server numbers");
    }
}

void fuzzRandomString(const QString& text)
{
    const QString pattern = text.left(255);
    const QString result = RandomString(pattern);
    check(result.size() == pattern.size(), "RandomString keeps the pattern's length");
    for (QChar c : result)
        check(c.unicode() < 128 && std::isalnum(c.unicode()), "RandomString gives letters and digits");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const bool utf16 = (data[0] & 0x80) != 0;
    const qsizetype separatorLength = data[0] & 0x03;
    const int32_t limit = int8_t(data[1]);
    const QString input = textOf(data + 2, size - 2, utf16);

    fuzzDecodeName(input);
    fuzzExplode(input.left(separatorLength), input.mid(separatorLength), limit);
    fuzzTimeToSec(input);
    fuzzRecogniser(input);
    fuzzRandomString(input);
    return 0;
}
