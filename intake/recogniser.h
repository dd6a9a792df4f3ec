#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace lumetta {

// What the site tests made of one link.
struct RecogniseResult {
    // The link box text without blanks and control characters at its ends;
    // it goes back into the link box and is the link of every job.
    QString link;
    // The server numbers of the passing tests, in the order of the chain.
    QList<int32_t> servers;
    // How many tests recognised their site but not the shape of a video
    // page; each of them shows texts::invalidLinkMessage().
    int invalidCount = 0;

    // Whether at least one test passed.
    bool accepted() const { return !servers.isEmpty(); }
    // The server of the newest job of the click: the one of the last test
    // that passed. It is the only job the click keeps, so that every job
    // but the one being grabbed has its row.
    std::optional<int32_t> newestServer() const;
};

// Runs the chain of site tests over the text of the link box. Pure: it
// appends no job and shows no message.
RecogniseResult recogniseLink(const QString& linkBoxText);

}  // namespace lumetta
