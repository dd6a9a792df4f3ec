#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "conversion/finishing_step.h"

namespace lumetta::test {

// A save folder whose path holds blanks and both quote characters, a
// download in it under its temporary name, and hooks that record what the
// finishing step reports.
class FinishingFixture : public testing::Test {
protected:
    static inline const QString kTitle = QStringLiteral("My clip");
    static inline const QString kTemporaryName = QStringLiteral("abcdefgh.flv");

    void SetUp() override;

    // The download under its temporary name.
    void placeDownload(const QByteArray& bytes);
    // A stand-in converter in a folder of its own, not the save folder.
    QString placeStandInConverter(const QByteArray& body);

    FinishingResult finish();

    QString inSaveFolder(const QString& name) const;
    // The save folder's file names, sorted.
    QStringList savedFiles() const;
    // The one saved file, other than `except`, whose name matches `pattern`.
    QString savedFileMatching(const QString& pattern, const QStringList& except = {}) const;

    QTemporaryDir root;
    QTemporaryDir programs;
    FinishingJob job;
    std::vector<int64_t> percents;
    QStringList told;
    std::vector<int> pauses;
    // Asked by the step's stop hook; none means "never stop".
    std::function<bool()> stopWhen;
    std::optional<std::chrono::steady_clock::time_point> stopSeenAt;
};

// The name a taken name gets: "_", upper, lower, either case, then the extension.
QString suffixedPattern(const QString& title, const QString& extension);

}  // namespace lumetta::test
