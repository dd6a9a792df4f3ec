#include "grab/text_decoders.h"

#include <QLatin1String>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>

namespace lumetta {

namespace {

struct Replacement {
    QLatin1String pattern;
    QLatin1String replacement;
};

// The order matters: named references before "&amp;", "%25" twice before the
// other escapes, backslash pairs before escaped slashes.
constexpr std::array<Replacement, 28> kReplacements = {{
    {QLatin1String("&#039;"), QLatin1String("'")},
    {QLatin1String("&#39;"), QLatin1String("'")},
    {QLatin1String("&quot;"), QLatin1String("\"")},
    {QLatin1String("&nbsp;"), QLatin1String(" ")},
    {QLatin1String("&amp;"), QLatin1String("&")},
    {QLatin1String("%0A"), QLatin1String("")},
    {QLatin1String("%25"), QLatin1String("%")},
    {QLatin1String("%25"), QLatin1String("%")},
    {QLatin1String("%22"), QLatin1String("\"")},
    {QLatin1String("%26"), QLatin1String("&")},
    {QLatin1String("%27"), QLatin1String("'")},
    {QLatin1String("%5B"), QLatin1String("[")},
    {QLatin1String("%20"), QLatin1String(" ")},
    {QLatin1String("%5C"), QLatin1String("")},
    {QLatin1String("%5D"), QLatin1String("]")},
    {QLatin1String("%3A"), QLatin1String(":")},
    {QLatin1String("%2F"), QLatin1String("/")},
    {QLatin1String("%3F"), QLatin1String("?")},
    {QLatin1String("%3B"), QLatin1String(";")},
    {QLatin1String("%3D"), QLatin1String("=")},
    {QLatin1String("%26"), QLatin1String("&")},
    {QLatin1String("%2C"), QLatin1String(",")},
    {QLatin1String("%2B"), QLatin1String("+")},
    {QLatin1String("%7B"), QLatin1String("{")},
    {QLatin1String("%7C"), QLatin1String("|")},
    {QLatin1String("%7D"), QLatin1String("}")},
    {QLatin1String("\\\\"), QLatin1String("")},
    {QLatin1String("\\/"), QLatin1String("/")},
}};

constexpr QLatin1String kDigits("0123456789");
constexpr QLatin1String kLower("abcdefghijklmnopqrstuvwxyz");
constexpr QLatin1String kUpper("ABCDEFGHIJKLMNOPQRSTUVWXYZ");

// The pool of a pattern character: its digit value d spends 4 on the digits,
// then 2 on the lower-case letters, then 1 on the upper-case letters.
QString poolFor(QChar patternChar)
{
    const char16_t code = patternChar.unicode();
    int d = (code >= u'0' && code <= u'9') ? code - u'0' : 0;
    QString pool;
    if (d >= 4) {
        pool += kDigits;
        d -= 4;
    }
    if (d >= 2) {
        pool += kLower;
        d -= 2;
    }
    if (d >= 1)
        pool += kUpper;
    return pool.isEmpty() ? QString(kLower) : pool;
}

// A generator of this call's own: the high-resolution clock alone repeats
// within one tick, so a value drawn once per process and a call counter are
// mixed in as well.
std::mt19937_64 freshGenerator()
{
    static const uint64_t processSalt = (uint64_t(std::random_device{}()) << 32) | std::random_device{}();
    static std::atomic<uint64_t> calls{0};
    const uint64_t now = uint64_t(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    const uint64_t call = calls.fetch_add(1, std::memory_order_relaxed);
    std::seed_seq seed{uint32_t(now), uint32_t(now >> 32), uint32_t(processSalt), uint32_t(processSalt >> 32),
                       uint32_t(call), uint32_t(call >> 32)};
    return std::mt19937_64(seed);
}

}  // namespace

QString _decode_name(const QString& name)
{
    QString text = name;
    for (const Replacement& row : kReplacements)
        text.replace(row.pattern, row.replacement);
    return text;
}

QString RandomString(const QString& expr)
{
    std::mt19937_64 generator = freshGenerator();
    QString result;
    result.reserve(expr.size());
    for (QChar patternChar : expr) {
        const QString pool = poolFor(patternChar);
        std::uniform_int_distribution<qsizetype> pick(0, pool.size() - 1);
        result += pool.at(pick(generator));
    }
    return result;
}

}  // namespace lumetta
