/*
 * Runs every site test over the link. A test applies when the link holds one of its hosts, in any
 * case, and not its unless text. An applying test then either passes, adding its server, or counts
 * as one invalid link.
 */
#include "intake/recogniser.h"

#include "intake/site_tests.h"
#include "intake/ascii_text.h"

namespace lumetta {

namespace {

using sites::CaseMode;
using sites::SiteTest;

// The link in both forms the tests compare against.
struct Link {
    QString asTyped;
    QString upper;
};

bool containsAnyCase(const Link& link, const QString& token)
{
    // Only ASCII letters are upper-cased, so hosts and any-case tokens match whatever their letter
    // case.
    return link.upper.contains(asciiUpper(token));
}

bool applies(const SiteTest& test, const Link& link)
{
    if (!test.unless.isEmpty() && containsAnyCase(link, test.unless))
        return false;
    for (const QString& host : test.hosts) {
        if (containsAnyCase(link, host))
            return true;
    }
    return false;
}

bool hasShape(const SiteTest& test, const Link& link)
{
    for (const sites::ShapeToken& token : test.shapes) {
        // An exact token is looked for in the link as typed, so "V=" in a link does not match an
        // exact "v=".
        const bool found = token.mode == CaseMode::AnyCase ? containsAnyCase(link, token.text)
                                                           : link.asTyped.contains(token.text);
        if (found)
            return true;
    }
    return false;
}

}  // namespace

std::optional<int32_t> RecogniseResult::newestServer() const
{
    if (servers.isEmpty())
        return std::nullopt;
    // This is the server of the last test, in chain order, that passed.
    return servers.last();
}

RecogniseResult recogniseLink(const QString& linkBoxText)
{
    RecogniseResult result;
    result.link = trimBlanksAndControls(linkBoxText);
    const Link link{result.link, asciiUpper(result.link)};
    for (const SiteTest& test : sites::siteTests()) {
        if (!applies(test, link))
            continue;
        if (hasShape(test, link))
            result.servers.append(test.server);
        else
            ++result.invalidCount;
    }
    return result;
}

}  // namespace lumetta
