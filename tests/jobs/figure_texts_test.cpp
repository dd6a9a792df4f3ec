// How a running download's figures read in the list.
#include <gtest/gtest.h>

#include "jobs/figure_texts.h"
#include "jobs/job_list.h"
#include "jobs/titem.h"

namespace lumetta {
namespace {

// Speeds use the steps of the size column: bytes below 1024, then Kb, then Mb with two decimals.
// For example, 640000 / 1024 = 625 reads 625 Kb/s, and 2100000 / 1000000 = 2.10 reads 2.10 Mb/s.
// An unknown speed reads ?/s.
TEST(FigureTexts, SpeedsInTheUnitsOfTheSizeColumn)
{
    const struct {
        std::optional<double> speed;
        const char* text;
    } cases[] = {
        {std::nullopt, "?/s"}, {0.0, "0 b/s"}, {512.4, "512 b/s"}, {640'000.0, "625 Kb/s"}, {2'100'000.0, "2.10 Mb/s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(speedText(c.speed), QString::fromUtf8(c.text));
}

// Seconds read as m:ss under an hour and as h:mm:ss from an hour up. For example, 725 = 12*60+5
// reads 12:05, and 3723 = 3600+120+3 reads 1:02:03. Negative values and anything from 360000 (100
// hours) up read ?.
TEST(FigureTexts, TimeLeftReadsAsAClockAndUnknownOrAbsurdAsAQuestionMark)
{
    const struct {
        std::optional<int64_t> seconds;
        const char* text;
    } cases[] = {
        {std::nullopt, "?"}, {-1, "?"},          {0, "0:00"},         {42, "0:42"},   {725, "12:05"},
        {3723, "1:02:03"},   {359'999, "99:59:59"}, {360'000, "?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timeLeftText(c.seconds), QString::fromUtf8(c.text)) << c.text;
}

// Only a number from 0 to 100 followed directly by % and nothing else gives a bar. A leading space
// or sign, extra text after the sign, or a missing number gives none.
TEST(FigureTexts, OnlyAPlainPercentageMakesABar)
{
    const struct {
        const char* text;
        std::optional<int> percent;
    } cases[] = {
        {"0%", 0},          {"37%", 37},          {"100%", 100},  {"101%", std::nullopt},
        {"Failed", std::nullopt}, {"100% (not converted)", std::nullopt}, {"%", std::nullopt},
        {" 5%", std::nullopt}, {"+5%", std::nullopt}, {"5", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plainPercent(QString::fromUtf8(c.text)), c.percent) << c.text;
}

// A job whose stream is coming in.
TItem running(int64_t size, int64_t done, const QString& progress, TransferFigures figures)
{
    // A size of -1 marks an unknown length and gets its own size text, so both shapes come from
    // one helper.
    TItem job;
    job.title = QStringLiteral("Clip");
    job.status = kStatusDownloading;
    job.size = size;
    job.bytesDone = done;
    job.sizeText = size == -1 ? QStringLiteral("chunked") : QStringLiteral("4.19 Mb");
    job.progressText = progress;
    job.figures = figures;
    return job;
}

// Each case checks three texts: the progress cell, the text drawn on the bar (share and time left
// joined by ·), and the description read aloud. For example, 1048576 bytes out of 4194304 reads
// 1.05 Mb of 4.19 Mb.
TEST(FigureTexts, ARunningDownloadShowsItsShareAndTimeLeftAndSaysThemInWords)
{
    const struct {
        const char* name;
        TItem job;
        const char* shown;
        const char* drawn;
        const char* description;
    } cases[] = {
        {"known length", running(4'194'304, 1'048'576, QStringLiteral("25%"), {640'000.0, 5}), "25%", "25% · 0:05",
         "1.05 Mb of 4.19 Mb, 625 Kb/s, 0:05 left"},
        {"first moments", running(4'194'304, 0, QStringLiteral("0%"), {}), "0%", "0% · ?",
         "0 b of 4.19 Mb, speed not known yet, time left unknown"},
        {"stalled", running(4'194'304, 1'048'576, QStringLiteral("25%"), {0.0, std::nullopt}), "25%", "25% · ?",
         "1.05 Mb of 4.19 Mb, 0 b/s, time left unknown"},
        {"no length: what came in so far, never a share",
         running(-1, 2'100'000, QStringLiteral("37%"), {640'000.0, std::nullopt}), "2.10 Mb", "2.10 Mb · ?",
         "2.10 Mb so far, 625 Kb/s, time left unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With size -1 the stored 37% is ignored, and the bytes received so far are shown instead.
        EXPECT_EQ(progressShown(c.job), QString::fromUtf8(c.shown));
        EXPECT_EQ(progressFigures(c.job), QString::fromUtf8(c.drawn));
        EXPECT_EQ(figuresDescription(c.job), QString::fromUtf8(c.description));
    }
}

// Puts four rows into a real JobList and reads cells by role. The rows are a running job with a
// known length, one without a length, one converting and one that failed.
TEST(FigureTexts, TheListShowsTheSpeedForTheSizeAndABarWithTheTimeLeft)
{
    JobList jobs;
    const TItem shapes[] = {
        running(4'194'304, 1'048'576, QStringLiteral("25%"), {640'000.0, 5}),
        running(-1, 2'100'000, QStringLiteral("37%"), {640'000.0, std::nullopt}),
        [] {
            // All bytes are in and there are no live figures; the finishing flag puts the job in
            // its conversion stage.
            TItem converting = running(4'194'304, 4'194'304, QStringLiteral("12%"), {});
            converting.figures.reset();
            converting.finishing = true;
            return converting;
        }(),
        [] {
            // The failed job is Ready with no figures but keeps its Failed text.
            TItem failed = running(4'194'304, 1'048'576, QStringLiteral("Failed"), {});
            failed.status = kStatusReady;
            failed.figures.reset();
            return failed;
        }(),
    };
    for (const TItem& shape : shapes)
        jobs.appendWithRow(shape);
    auto cell = [&](int row, int column, int role = Qt::DisplayRole) { return jobs.index(row, column).data(role); };

    // While a job runs, the size column shows the speed instead of the file size.
    EXPECT_EQ(cell(0, JobList::kSize).toString(), QStringLiteral("625 Kb/s"));
    EXPECT_EQ(cell(0, JobList::kProgress).toString(), QStringLiteral("25%"));
    EXPECT_EQ(cell(0, JobList::kProgress, JobList::kBarPercentRole), QVariant(25));
    EXPECT_EQ(cell(0, JobList::kProgress, JobList::kDrawnTextRole).toString(), QStringLiteral("25% · 0:05"));
    EXPECT_EQ(cell(0, JobList::kSize, Qt::AccessibleDescriptionRole).toString(),
              QStringLiteral("1.05 Mb of 4.19 Mb, 625 Kb/s, 0:05 left"));

    EXPECT_EQ(cell(1, JobList::kSize).toString(), QStringLiteral("625 Kb/s"));
    EXPECT_EQ(cell(1, JobList::kProgress).toString(), QStringLiteral("2.10 Mb"));
    // No bar without a known length, since 2.10 Mb is not a plain percentage.
    EXPECT_FALSE(cell(1, JobList::kProgress, JobList::kBarPercentRole).isValid());

    // A conversion: its own share on the bar, the file's size back.
    EXPECT_EQ(cell(2, JobList::kSize).toString(), QStringLiteral("4.19 Mb"));
    EXPECT_EQ(cell(2, JobList::kProgress, JobList::kBarPercentRole), QVariant(12));
    // With the figures reset, neither the drawn text nor the description role has a value.
    EXPECT_FALSE(cell(2, JobList::kProgress, JobList::kDrawnTextRole).isValid());
    EXPECT_FALSE(cell(2, JobList::kProgress, Qt::AccessibleDescriptionRole).isValid());

    EXPECT_EQ(cell(3, JobList::kProgress).toString(), QStringLiteral("Failed"));
    // Failed is not a plain percentage, so the failed row draws no bar.
    EXPECT_FALSE(cell(3, JobList::kProgress, JobList::kBarPercentRole).isValid());
}

}  // namespace
}  // namespace lumetta
