/*
 * Implements the fixture shared by the finishing tests. SetUp builds a job for an AVI into a save
 * folder whose name holds blanks, both quote characters and a comma, with the converter path
 * inside a separate programs folder. Tests then place a download and, if needed, a converter, and
 * finish() runs finishDownload with hooks that record percentages, told text and pauses in the
 * fixture. The remaining helpers locate, list and match files in the save folder.
 */
#include "finishing_fixture.h"

#include <QDir>
#include <QRegularExpression>

#include "conversion/conversion.h"
#include "conversion/file_naming.h"
#include "conversion/output_formats.h"
#include "grab/text_decoders.h"
#include "stand_in_program.h"

namespace lumetta::test {

using namespace Qt::Literals::StringLiterals;

void FinishingFixture::SetUp()
{
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(programs.isValid());
    job.format = kFormatAvi;
    job.server = 9;
    job.saveto = root.path() + u"/My \"saved\" videos, it's here"_s;
    job.title = kTitle;
    job.filenamet = kTemporaryName;
    // This is only a path: no file exists there until a test writes one or a subclass replaces the
    // path.
    job.converter = converterPath(programs.path());
    ASSERT_TRUE(QDir().mkpath(job.saveto));
}

void FinishingFixture::placeDownload(const QByteArray& bytes)
{
    ASSERT_TRUE(writeFile(inSaveFolder(kTemporaryName), bytes));
}

QString FinishingFixture::placeStandInConverter(const QByteArray& body)
{
    EXPECT_TRUE(writeStandInConverter(job.converter, body));
    return job.converter;
}

FinishingResult FinishingFixture::finish()
{
    FinishingHooks hooks;
    // stopWhen is asked on every poll. The first true sets stopSeenAt and later polls leave it
    // alone, so tests time the return from the first stop seen.
    hooks.stopped = [this] {
        if (!stopWhen || !stopWhen())
            return false;
        if (!stopSeenAt)
            stopSeenAt = std::chrono::steady_clock::now();
        return true;
    };
    hooks.percent = [this](int64_t percent) { percents.push_back(percent); };
    hooks.tell = [this](const QString& text) { told.append(text); };
    hooks.randomSuffix = [] { return RandomString(u"123"_s); };
    hooks.pause = [this](int milliseconds) { pauses.push_back(milliseconds); };
    return finishDownload(job, hooks);
}

QString FinishingFixture::inSaveFolder(const QString& name) const
{
    return pathInFolder(job.saveto, name);
}

QStringList FinishingFixture::savedFiles() const
{
    // Hidden and system files are listed too, so a leftover partial output under any name is
    // counted.
    return QDir(job.saveto).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QString FinishingFixture::savedFileMatching(const QString& pattern, const QStringList& except) const
{
    // The pattern is anchored, so it must match the whole name.
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern));
    QStringList matches;
    for (const QString& name : savedFiles()) {
        if (expression.match(name).hasMatch() && !except.contains(name))
            matches.append(name);
    }
    // When no name or several names match, the result is empty.
    return matches.size() == 1 ? matches.first() : QString();
}

QString suffixedPattern(const QString& title, const QString& extension)
{
    return QRegularExpression::escape(title) + u"_[A-Z][a-z][A-Za-z]"_s + QRegularExpression::escape(extension);
}

}  // namespace lumetta::test
