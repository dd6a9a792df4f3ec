// The Debian package as a user installs it: made by cpack from this build
// into a folder of the test's own, read back with dpkg-deb, its files
// checked by the desktop's own validators.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <memory>

#include "app/version.h"
#include "support/qt_printers.h"

namespace lumetta::test {
namespace {

// Packaging runs cpack over the whole build, so it gets four minutes; every other tool gets one.
constexpr int kPackagingTimeoutMs = 240'000;
constexpr int kToolTimeoutMs = 60'000;
// Paths are relative to the unpacked root, with no leading slash, so they match both the " ./"
// lines of dpkg-deb --contents and QDir::relativeFilePath.
const QString kProgram = QStringLiteral(LUMETTA_EXECUTABLE);
const QString kInstalledProgram = QStringLiteral("usr/bin/" LUMETTA_EXECUTABLE);
const QString kDesktopEntry = QStringLiteral("usr/share/applications/" LUMETTA_EXECUTABLE ".desktop");
const QString kMetadata = QStringLiteral("usr/share/metainfo/" LUMETTA_APP_ID ".metainfo.xml");
const QString kManual = QStringLiteral("usr/share/man/man1/" LUMETTA_EXECUTABLE ".1.gz");
const QString kScalableIcon = QStringLiteral("usr/share/icons/hicolor/scalable/apps/" LUMETTA_EXECUTABLE ".svg");

QString iconPath(const QString& size)
{
    // A size N maps to the hicolor NxN folder: for example, "48" gives
    // usr/share/icons/hicolor/48x48/apps/<executable>.png.
    return QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/" LUMETTA_EXECUTABLE ".png").arg(size);
}

QStringList iconSizes()
{
    // The configured sizes are one string split on single spaces, each piece a pixel size such as
    // "48".
    return QStringLiteral(LUMETTA_ICON_SIZES).split(u' ');
}

// exitCode stays -1 when the tool timed out or did not exit normally, so callers only compare
// against 0.
struct ToolRun {
    int exitCode = -1;
    QString output;
    QString errors;
};

ToolRun runTool(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                int timeoutMs = kToolTimeoutMs)
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    ToolRun run;
    // On timeout the process is killed and waited for, so QProcess is not destroyed while it is
    // still running; the run then returns -1 and a "did not end" message.
    if (!tool.waitForFinished(timeoutMs)) {
        tool.kill();
        tool.waitForFinished();
        run.errors = program + QStringLiteral(" did not end");
        return run;
    }
    // A crash is folded into -1, since exitCode has no meaning after an abnormal exit.
    run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    run.output = QString::fromUtf8(tool.readAllStandardOutput());
    run.errors = QString::fromUtf8(tool.readAllStandardError());
    return run;
}

// The package names a Depends field lists, without their versions.
QStringList packageNames(const QString& field)
{
    QStringList names;
    static const QRegularExpression separator(QStringLiteral("[,|]"));
    // Alternatives after "|" are split like commas, so "a | b" yields both names. Each entry keeps
    // only its first word, which drops a version constraint in parentheses, and the part before a
    // colon, so "ffmpeg:any" gives ffmpeg.
    for (const QString& entry : field.split(separator, Qt::SkipEmptyParts))
        names.append(entry.trimmed().section(QLatin1Char(' '), 0, 0).section(QLatin1Char(':'), 0, 0));
    return names;
}

// Width and height from a PNG file's header.
QSize pngSize(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(24);
    // A PNG opens with an 8-byte signature, then the IHDR chunk's length and type at bytes 8 to
    // 15, then big-endian width at 16 and height at 20. A short, unreadable or different file
    // gives an invalid QSize, which no expected size equals.
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return {};
    return QSize(int(qFromBigEndian<quint32>(head.constData() + 16)), int(qFromBigEndian<quint32>(head.constData() + 20)));
}

class PackageTest : public testing::Test {
protected:
    // One package for every case: making it takes a while.
    static void SetUpTestSuite()
    {
        work_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(work_->isValid());
        // An ASSERT failing here returns from this function only, leaving package_ empty so SetUp
        // skips every case instead of failing each one.
        const ToolRun cpack = runTool(QStringLiteral(LUMETTA_CPACK),
                                      {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                                       QStringLiteral(LUMETTA_CPACK_CONFIG), QStringLiteral("-B"), work_->path()},
                                      QProcessEnvironment::systemEnvironment(), kPackagingTimeoutMs);
        ASSERT_EQ(cpack.exitCode, 0) << qPrintable(cpack.output + cpack.errors);
        const QStringList made = QDir(work_->path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
        ASSERT_EQ(made.size(), 1) << qPrintable(made.join(u' '));
        // package_ is set only once exactly one .deb was found in the temporary folder.
        package_ = work_->filePath(made.first());
        // The package is unpacked under root(), so the installed files can be inspected at their
        // installed paths.
        ASSERT_EQ(runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), package_, root()}).exitCode, 0);
    }

    // Releasing work_ removes the temporary folder along with the package and its extraction.
    static void TearDownTestSuite() { work_.reset(); }

    void SetUp() override
    {
        if (package_.isEmpty())
            GTEST_SKIP() << "no package was made";
    }

    static QString root() { return work_->filePath(QStringLiteral("root")); }
    static QString installed(const QString& path) { return root() + QLatin1Char('/') + path; }
    static QString field(const QString& name)
    {
        // Reads one control field; trimming drops the newline that dpkg-deb prints after the
        // value.
        return runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), package_, name}).output.trimmed();
    }

    static std::unique_ptr<QTemporaryDir> work_;
    static QString package_;
};

// Static members shared by every case; work_ lives from SetUpTestSuite until TearDownTestSuite.
std::unique_ptr<QTemporaryDir> PackageTest::work_;
QString PackageTest::package_;

TEST_F(PackageTest, DeclaresWhatTheProgramNeeds)
{
    const ToolRun info = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--info"), package_});
    ASSERT_EQ(info.exitCode, 0) << qPrintable(info.errors);
    EXPECT_EQ(field(QStringLiteral("Package")), kProgram);
    EXPECT_EQ(field(QStringLiteral("Version")), QStringLiteral(LUMETTA_PACKAGE_VERSION));
    EXPECT_EQ(field(QStringLiteral("Section")), QStringLiteral("video"));

    // What the two programs link (found by dpkg-shlibdeps), and what they
    // load or run that no linker sees.
    const QStringList depends = packageNames(field(QStringLiteral("Depends")));
    // Each name is checked for membership only, so order, alternatives and versions do not matter.
    for (const char* needed : {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6network6",
                               "libqt6dbus6", "libqt6sql6", "libcurl4", "libqt6keychain1", "libsqlite3-0", "ffmpeg",
                               "libqt6sql6-sqlite", "qt6-qpa-plugins"})
        EXPECT_TRUE(depends.contains(QLatin1String(needed))) << needed << " is not among " << qPrintable(depends.join(u' '));
}

TEST_F(PackageTest, PutsItsFilesWhereTheDesktopFindsThem)
{
    const ToolRun contents = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), package_});
    ASSERT_EQ(contents.exitCode, 0) << qPrintable(contents.errors);

    QStringList expected{kInstalledProgram, QStringLiteral("usr/bin/mediaforge"), kDesktopEntry, kMetadata, kManual,
                         kScalableIcon};
    for (const QString& size : iconSizes())
        expected.append(iconPath(size));
    for (const QString& path : expected)
        EXPECT_TRUE(contents.output.contains(QStringLiteral(" ./") + path + QLatin1Char('\n'))) << qPrintable(path);

    // Nothing else: no headers, libraries or test programs of the build.
    QStringList found;
    // Walks every file of the unpacked tree. Both lists are sorted first, so the comparison
    // ignores walk order, and any extra or missing file fails it.
    for (QDirIterator file(root(), QDir::Files, QDirIterator::Subdirectories); file.hasNext();)
        found.append(QDir(root()).relativeFilePath(file.next()));
    found.sort();
    expected.sort();
    EXPECT_EQ(found, expected);

    // Both installed programs must keep their executable bit after packaging.
    for (const QString& program : {kInstalledProgram, QStringLiteral("usr/bin/mediaforge")})
        EXPECT_TRUE(QFileInfo(installed(program)).isExecutable()) << qPrintable(program);
}

TEST_F(PackageTest, TheProgramAnswersFromATerminal)
{
    QProcessEnvironment terminal = QProcessEnvironment::systemEnvironment();
    // With neither display variable set, --version must be answered before any connection to a
    // display is needed.
    terminal.remove(QStringLiteral("DISPLAY"));
    terminal.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const ToolRun version = runTool(installed(kInstalledProgram), {QStringLiteral("--version")}, terminal);
    EXPECT_EQ(version.exitCode, 0) << qPrintable(version.errors);
    EXPECT_EQ(version.output, QStringLiteral(LUMETTA_PRODUCT_NAME " " LUMETTA_PACKAGE_VERSION "\n"));
}

TEST_F(PackageTest, TheDesktopEntryIsValidAndTakesAddresses)
{
    const ToolRun validate = runTool(QStringLiteral("desktop-file-validate"), {installed(kDesktopEntry)});
    EXPECT_EQ(validate.exitCode, 0);
    // Any output at all, even a warning with exit status 0, fails the check.
    EXPECT_EQ(validate.output + validate.errors, QString());

    QFile entry(installed(kDesktopEntry));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(u'\n');
    // %U lets the desktop pass several addresses to one start.
    EXPECT_TRUE(lines.contains(QStringLiteral("Exec=" LUMETTA_EXECUTABLE " %U")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Icon=" LUMETTA_EXECUTABLE)));
}

TEST_F(PackageTest, TheSoftwareCentreMetadataIsValid)
{
    // --no-net keeps validation from fetching anything while the test runs.
    const ToolRun validate = runTool(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                                                      installed(kMetadata)});
    EXPECT_EQ(validate.exitCode, 0) << qPrintable(validate.output + validate.errors);

    // Its newest release is this one.
    QFile metadata(installed(kMetadata));
    ASSERT_TRUE(metadata.open(QIODevice::ReadOnly));
    // The closing quote is part of the match, so a longer version that shares this one as a prefix
    // does not count.
    EXPECT_TRUE(metadata.readAll().contains("<release version=\"" LUMETTA_PACKAGE_VERSION "\""));
}

TEST_F(PackageTest, TheManualPageReadsWithoutWarnings)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // MANWIDTH fixes the render width at 80 columns, so the output does not depend on the terminal
    // running the test.
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    // --warnings makes man report formatting problems on stderr, which must stay empty; -l reads
    // the given file instead of searching the manual path.
    const ToolRun man = runTool(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-l"), installed(kManual)},
                                environment);
    EXPECT_EQ(man.exitCode, 0);
    EXPECT_EQ(man.errors, QString());
    EXPECT_TRUE(man.output.contains(QStringLiteral(LUMETTA_EXECUTABLE " [ADDRESS...]"))) << qPrintable(man.output);
    EXPECT_TRUE(man.output.contains(QStringLiteral(LUMETTA_PACKAGE_VERSION))) << qPrintable(man.output);
}

TEST_F(PackageTest, EachIconHasItsSize)
{
    for (const QString& size : iconSizes()) {
        const QString path = installed(iconPath(size));
        // The configured string gives the expected square, such as 48 by 48; a missing or non-PNG
        // file yields an invalid QSize and fails.
        EXPECT_EQ(pngSize(path), QSize(size.toInt(), size.toInt())) << qPrintable(path);
    }
}

}  // namespace
}  // namespace lumetta::test
