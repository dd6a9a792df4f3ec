#pragma once

namespace lumetta {

// How many connections one download runs. A fixed number is taken as it is.
// Auto starts with one and adds one at a time while the total rate grows
// clearly with each: an added connection pays when it raises the total by at
// least half of what each connection carried before it (with one connection
// that is +50 %, with five +10 %, with fifteen +3.3 %). Where it does not,
// it is taken away again and no more are tried: on a server that gives all
// it has to one connection, Auto keeps one; on one that limits every
// connection, it climbs to what pays. A window that is not clear either way
// (the added one brought more than nothing but less than most of a
// connection's share) is looked at once more, and the two windows decide
// together, so that one noisy window does not. A server that refuses an added connection
// (429, 503) caps the number at what still runs.
//
// Pure: it is told the rates measured and says what follows; the download
// does the measuring.
class ConnectionTuner {
public:
    // The most connections a download opens to its server.
    static constexpr int kMostConnections = 16;
    // The share of an average connection's rate that an added one must add,
    // and the share above which one window is enough to tell.
    static constexpr double kShareThatPays = 0.5;
    static constexpr double kShareThatClearlyPays = 0.8;
    // Connections are added only while the rest of the stream would take at
    // least this long at the rate measured: a download about to end gains
    // nothing from another.
    static constexpr double kSecondsWorthAdding = 2.0;

    // fixed: 0 for Auto, else 1..kMostConnections.
    explicit ConnectionTuner(int fixed = 0);

    // The connections to run now.
    int wanted() const { return wanted_; }
    // Auto is still finding its number: the download measures the total
    // rate while wanted() connections all flow and passes it on.
    bool measuring() const { return measuring_; }
    // The total rate (bytes a second) over a window in which wanted()
    // connections all flowed, with `bytesLeft` of the stream still to come.
    void measured(double bytesPerSecond, double bytesLeft);
    // A connection was refused by the server (429, 503) or was lost for good
    // while `running` others still run: no more than these from now on.
    void capAt(int running);
    // After every connection failed: Auto climbs again from one, a fixed
    // number starts whole, both within the caps so far.
    void restart();

private:
    int fixed_;
    int cap_ = kMostConnections;
    int wanted_ = 1;
    bool measuring_ = false;
    double before_ = -1;     // the rate before the last connection was added
    double firstLook_ = -1;  // the first of two windows with it, while a second is awaited
};

}  // namespace lumetta
