/*
 * Tests JobList, an item model of download jobs. In it, new_item appends a job that has no visible
 * row until add_row is called, and update changes one job through a callback and emits dataChanged
 * for that job's row. remove drops a job, renumbers the later ids and removes a row only when the
 * job had one. The file also checks commandStatesFor, which turns the selected job's status, and
 * whether it has a title, into five button states. addReadyJobs builds jobs through the same
 * new_item, update and add_row sequence, so job i and row i stay aligned.
 */
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "jobs/button_rules.h"
#include "jobs/job_list.h"

namespace lumetta {
namespace {

// A list of ready jobs with rows, titled "a", "b", "c"...
void addReadyJobs(JobList& jobs, int count)
{
    // Each pass fills the job at the last index before adding its row. Titles are 'a' + i and
    // sizes 1024 * (i + 1), so i = 2 gives title "c" and size 3072.
    for (int i = 0; i < count; ++i) {
        jobs.new_item(9, QStringLiteral("http://www.lumetta.com/%1").arg(i));
        jobs.update(jobs.count() - 1, [i](TItem& job) {
            job.title = QString(QChar(u'a' + i));
            job.status = kStatusReady;
            job.size = 1024 * (i + 1);
        });
        jobs.add_row();
    }
}

TEST(JobList, NewItemAppendsAFreshJobWithoutARow)
{
    JobList jobs;
    addReadyJobs(jobs, 1);
    EXPECT_TRUE(jobs.new_item(9, QStringLiteral("http://www.lumetta.com/73055")));
    const TItem& job = jobs.last();
    EXPECT_EQ(job.enabled, 1);
    // With one job already present, the new job's id is 1, its index in the list. rowCount stays 1
    // because add_row is not called for it.
    EXPECT_EQ(job.id, 1);
    EXPECT_EQ(job.thread_id, 0u);
    EXPECT_EQ(job.server, 9);
    EXPECT_EQ(job.link, QStringLiteral("http://www.lumetta.com/73055"));
    EXPECT_EQ(job.status, kStatusGrabbing);
    EXPECT_TRUE(job.title.isEmpty());
    EXPECT_EQ(job.size, 0);
    EXPECT_EQ(jobs.count(), 2);
    EXPECT_EQ(jobs.rowCount(), 1);
}

TEST(JobList, AddRowShowsTitleSizeAndZeroProgress)
{
    JobList jobs;
    // The three sizes cover the three size texts: -1 shows "chunked", 0 shows "0 b", and 1536
    // bytes shows "2 Kb", so 1.5 Kb is shown as a whole 2.
    for (int64_t size : {int64_t(-1), int64_t(0), int64_t(1536)}) {
        jobs.new_item(9, QString::number(size));
        jobs.update(jobs.count() - 1, [size](TItem& job) {
            job.title = QStringLiteral("title");
            job.size = size;
        });
        jobs.add_row();
    }
    auto cell = [&](int row, int column) { return jobs.index(row, column).data().toString(); };
    EXPECT_EQ(cell(0, JobList::kVideo), QStringLiteral("title"));
    EXPECT_EQ(cell(0, JobList::kSize), QStringLiteral("chunked"));
    EXPECT_EQ(cell(1, JobList::kSize), QStringLiteral("0 b"));
    EXPECT_EQ(cell(2, JobList::kSize), QStringLiteral("2 Kb"));
    EXPECT_EQ(cell(2, JobList::kProgress), QStringLiteral("0%"));
    EXPECT_EQ(jobs.index(0, JobList::kProgress).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_EQ(jobs.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Video"));
    EXPECT_EQ(jobs.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Size"));
    EXPECT_EQ(jobs.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Progress"));
}

TEST(JobList, RemovingMovesLaterJobsUpAndRenumbersThem)
{
    JobList jobs;
    addReadyJobs(jobs, 3);
    // thread_id 77 is the key a worker holds. After job 0 is removed this job moves from index 2
    // to 1, and FindItemIndex must follow it there.
    jobs.update(2, [](TItem& job) { job.thread_id = 77; });

    jobs.remove(0);

    ASSERT_EQ(jobs.count(), 2);
    EXPECT_EQ(jobs.rowCount(), 2);
    EXPECT_EQ(jobs.at(0).title, QStringLiteral("b"));
    EXPECT_EQ(jobs.at(1).title, QStringLiteral("c"));
    EXPECT_EQ(jobs.at(0).id, 0);
    EXPECT_EQ(jobs.at(1).id, 1);
    // A worker finds its moved job by its key and updates the moved row.
    EXPECT_EQ(jobs.FindItemIndex(77), 1);
    QSignalSpy changed(&jobs, &QAbstractItemModel::dataChanged);
    jobs.update(jobs.FindItemIndex(77), [](TItem& job) { job.progressText = QStringLiteral("42%"); });
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(jobs.index(1, JobList::kProgress).data().toString(), QStringLiteral("42%"));
    // A key no job carries gives -1.
    EXPECT_EQ(jobs.FindItemIndex(12345), -1);
}

TEST(JobList, RemovingTheRowlessNewestJobLeavesTheRowsAlone)
{
    JobList jobs;
    addReadyJobs(jobs, 2);
    // This job never got a row, so removing it must emit no rowsRemoved and leave both existing
    // rows in place.
    jobs.new_item(9, QStringLiteral("x"));
    QSignalSpy removed(&jobs, &QAbstractItemModel::rowsRemoved);
    jobs.remove(jobs.count() - 1);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(jobs.count(), 2);
    EXPECT_EQ(jobs.rowCount(), 2);
}

struct RuleCase {
    int32_t status;
    bool titled;
    CommandStates expected;
};

class CommandRuleTest : public testing::TestWithParam<RuleCase> {};

TEST_P(CommandRuleTest, FollowsTheSelectedJob)
{
    JobList jobs;
    addReadyJobs(jobs, 1);
    jobs.update(0, [&](TItem& job) {
        job.status = GetParam().status;
        if (!GetParam().titled)
            job.title.clear();
    });
    // The expected states are in the order start, stop, remove, play, open. Every untitled case
    // expects all five off, whatever the status.
    EXPECT_EQ(commandStatesFor(jobs, 0), GetParam().expected);
}

//                                    start  stop   remove play   open
INSTANTIATE_TEST_SUITE_P(
    EveryStatus, CommandRuleTest,
    testing::Values(RuleCase{kStatusReady, true, {true, false, true, false, false}},
                    RuleCase{kStatusDownloading, true, {false, true, false, false, false}},
                    RuleCase{kStatusQueued, true, {false, true, false, false, false}},
                    RuleCase{kStatusFinished, true, {false, false, true, true, true}},
                    RuleCase{kStatusReady, false, {}}, RuleCase{kStatusDownloading, false, {}},
                    RuleCase{kStatusFinished, false, {}}));

TEST(CommandRule, NothingWithoutASelection)
{
    JobList jobs;
    // Index -1 is no selection, and index 1 is past the only job. Both give all-false states, on
    // an empty list as on a filled one.
    EXPECT_EQ(commandStatesFor(jobs, -1), CommandStates{});
    addReadyJobs(jobs, 1);
    EXPECT_EQ(commandStatesFor(jobs, -1), CommandStates{});
    EXPECT_EQ(commandStatesFor(jobs, 1), CommandStates{});
}

}  // namespace
}  // namespace lumetta
