#pragma once

namespace lumetta {

class JobList;

// Which row commands the selected job allows.
struct CommandStates {
    bool start = false;
    bool stop = false;
    bool remove = false;
    bool play = false;
    bool open = false;

    bool operator==(const CommandStates&) const = default;
};

// The rule behind enable_buttons: nothing without a selected, titled job;
// otherwise by the job's status.
CommandStates commandStatesFor(const JobList& jobs, int selectedRow);

}  // namespace lumetta
