/*
 * Turns the selected row into enabled commands: nothing for a row out of range or an untitled job;
 * otherwise by status, with remove and stop always opposite.
 */
#include "jobs/button_rules.h"

#include "jobs/job_list.h"

namespace lumetta {

CommandStates commandStatesFor(const JobList& jobs, int selectedRow)
{
    CommandStates states;
    if (selectedRow < 0 || selectedRow >= jobs.count())
        return states;
    const TItem& job = jobs.at(selectedRow);
    if (job.title.isEmpty())
        return states;
    states.remove = !isStarted(job.status);
    states.start = job.status == kStatusReady;
    states.stop = isStarted(job.status);
    states.play = states.open = job.status == kStatusFinished;
    return states;
}

}  // namespace lumetta
