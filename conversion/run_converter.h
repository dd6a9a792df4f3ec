#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace lumetta {

struct ConverterOutcome {
    bool started = false;
    bool stopped = false;   // killed on a stop request
    bool succeeded = false; // ran to its end with exit code 0
    QString failure;        // why not, for a person
};

// Runs the converter with an argument list (no shell) and follows its
// standard error as it comes. `percent` gets every new percentage; `stopped`
// is asked at least every 200 ms, and a stop kills the converter at once.
// The converter sees only PATH of our environment. It gets SIGTERM when the
// calling thread ends, the program's end included, whatever ends it.
ConverterOutcome RunConverter(const QString& program, const QStringList& arguments,
                              const std::function<bool()>& stopped,
                              const std::function<void(int64_t percent)>& percent);

}  // namespace lumetta
