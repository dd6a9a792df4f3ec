// The settings put back into the controls at every activation.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>

#include "app/main_form_fixture.h"
#include "settings/ui/proxy_form.h"
#include "support/full_disk.h"

namespace lumetta::test {
namespace {

using SettingsLoadTest = MainFormTest;

// With no settings file the form shows built-in values, here the FLV entry and language 10000, and
// must neither create the file nor raise a message box.
TEST_F(SettingsLoadTest, FirstRunShowsTheDefaultsAndWritesNothing)
{
    T_mainForm& form = start();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Lumetta Video Downloader  3.3.9.0"));
    EXPECT_EQ(form.SaveAdvDirectoryEdit->text(), documentsPath());
    EXPECT_EQ(form.AviAdvComboBox->currentText(), QStringLiteral("FLV for WEB (not converted)"));
    EXPECT_EQ(form.DownloadAdvComboBox->currentText(), QStringLiteral("Auto"));
    EXPECT_FALSE(form.AutoCheckBox->isChecked());
    EXPECT_EQ(form.language(), 10000);
    // The load only reads, so a first run leaves no file behind until the user changes something.
    EXPECT_FALSE(QFile::exists(settingsFilePath()));
    EXPECT_TRUE(boxes_.shown.isEmpty());
}

// A file that exists but lacks "format" selects index 1, unlike the first run above, which shows
// the FLV entry.
TEST_F(SettingsLoadTest, AStoreWithoutFormatChoosesAvi)
{
    storeValues({{"auto", "1"}});
    T_mainForm& form = start();
    EXPECT_EQ(form.AviAdvComboBox->currentIndex(), 1);
    EXPECT_EQ(form.AviAdvComboBox->currentText(), QStringLiteral("AVI for Windows (XVID + MP3)"));
    EXPECT_TRUE(form.AutoCheckBox->isChecked());
    // The load never writes "format" itself.
    EXPECT_EQ(stored("format"), QStringLiteral("<none>"));
}

// One row of the table below: the values stored before start() and what the controls and the
// stored "auto" show afterwards.
struct LoadCase {
    const char* name;
    std::initializer_list<std::pair<const char*, const char*>> values;
    // Expected AviAdvComboBox index.
    int format;
    // Expected DownloadAdvComboBox index.
    int download;
    bool autostart;
    const char* autoAfter;  // the stored "auto" after the load
};

// Rules the table pins down: a format that is not a number, is negative or lies past 10 falls back
// to index 1; a download outside 0..40 falls back to 0; any nonzero number for "auto" checks the
// box and is stored back as "1" (5 becomes "1"), while "0" or text leaves the box unchecked and
// the stored value as it was.
TEST_F(SettingsLoadTest, EachStoredValueReachesItsControl)
{
    const LoadCase cases[] = {
        {"format 3", {{"format", "3"}}, 3, 0, false, "<none>"},
        {"format 0", {{"format", "0"}}, 0, 0, false, "<none>"},
        {"format 10", {{"format", "10"}}, 10, 0, false, "<none>"},
        {"format not a number", {{"format", "abc"}}, 1, 0, false, "<none>"},
        {"format negative", {{"format", "-4"}}, 1, 0, false, "<none>"},
        // An index no item has counts as missing.
        {"format 11", {{"format", "11"}}, 1, 0, false, "<none>"},
        {"format 999", {{"format", "999"}}, 1, 0, false, "<none>"},
        {"download 7", {{"format", "0"}, {"download", "7"}}, 0, 7, false, "<none>"},
        {"download 0", {{"format", "0"}, {"download", "0"}}, 0, 0, false, "<none>"},
        {"download negative", {{"format", "0"}, {"download", "-2"}}, 0, 0, false, "<none>"},
        {"download 40, the last", {{"format", "0"}, {"download", "40"}}, 0, 40, false, "<none>"},
        {"download 41", {{"format", "0"}, {"download", "41"}}, 0, 0, false, "<none>"},
        {"auto 1", {{"format", "0"}, {"auto", "1"}}, 0, 0, true, "1"},
        {"auto 5", {{"format", "0"}, {"auto", "5"}}, 0, 0, true, "1"},
        {"auto 0", {{"format", "0"}, {"auto", "0"}}, 0, 0, false, "0"},
        {"auto junk", {{"format", "0"}, {"auto", "yes"}}, 0, 0, false, "yes"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file lets each case start from its own values only.
        QFile::remove(settingsFilePath());
        storeValues(c.values);
        T_mainForm& form = start();
        EXPECT_EQ(form.AviAdvComboBox->currentIndex(), c.format);
        // Whatever the fallback, the format box must land on a real item, never on an empty
        // selection.
        EXPECT_FALSE(form.AviAdvComboBox->currentText().isEmpty());
        EXPECT_EQ(form.DownloadAdvComboBox->currentIndex(), c.download);
        EXPECT_EQ(form.AutoCheckBox->isChecked(), c.autostart);
        EXPECT_EQ(stored("auto"), QString::fromLatin1(c.autoAfter));
    }
}

// The check box is set in the form, then "auto" is deleted from the store; the next activation
// finds no value and must leave the check as it is rather than clear it.
TEST_F(SettingsLoadTest, TheLoadNeverUnchecksAutostart)
{
    storeValues({{"format", "0"}});
    T_mainForm& form = start();
    form.AutoCheckBox->setChecked(true);
    form.delete_reg(QStringLiteral("auto"));  // removed behind the window's back
    form.FormActivate();
    EXPECT_TRUE(form.AutoCheckBox->isChecked());
}

// Whatever is stored under "language" is stored back as it was, even "x", and an absent value is
// not created. Only "3" changes form.language(); "10000", "x" and no value all leave it at 10000.
TEST_F(SettingsLoadTest, LanguageIsWrittenBackUnlessNotSet)
{
    const struct {
        const char* stored;
        const char* after;
    } cases[] = {{"3", "3"}, {"10000", "10000"}, {nullptr, "<none>"}, {"x", "x"}};
    for (const auto& c : cases) {
        QFile::remove(settingsFilePath());
        if (c.stored)
            storeValues({{"language", c.stored}, {"format", "0"}});
        else
            storeValues({{"format", "0"}});
        const QByteArray before = settingsBytes();
        T_mainForm& form = start();
        EXPECT_EQ(stored("language"), QString::fromLatin1(c.after)) << c.stored;
        // For every case but "3" the file must match byte for byte, so storing back an unchanged
        // value may not rewrite it.
        if (!c.stored || std::string(c.stored) != "3") {
            EXPECT_EQ(settingsBytes(), before) << "nothing is written back for " << (c.stored ? c.stored : "none");
        }
        EXPECT_EQ(form.language(), c.stored && std::string(c.stored) == "3" ? 3 : 10000);
    }
}

// A stored folder that exists is shown in the edit and stays stored.
TEST_F(SettingsLoadTest, AStoredFolderIsUsedWhileItExists)
{
    QTemporaryDir elsewhere;
    storeValues({{"format", "0"}, {"path", elsewhere.path().toUtf8().constData()}});
    T_mainForm& form = start();
    EXPECT_EQ(form.SaveAdvDirectoryEdit->text(), elsewhere.path());
    EXPECT_EQ(stored("path"), elsewhere.path());

    // A link to a folder counts as a folder.
    const QString link = temporaryHome() + QStringLiteral("/link-to-folder");
    // Removes a link left over from an earlier run, since QFile::link does not replace an existing
    // file.
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(elsewhere.path(), link));
    // Only "path" is stored this time; FormActivate loads it into the already running form.
    storeValues({{"path", link.toUtf8().constData()}});
    form.FormActivate();
    EXPECT_EQ(form.SaveAdvDirectoryEdit->text(), link);
    QFile::remove(link);
}

// A missing stored folder is never overwritten: the edit shows documents with a tooltip naming
// both folders, activations write nothing and raise no box, and once the folder exists the next
// activation takes it back and clears the tooltip.
TEST_F(SettingsLoadTest, AMissingFolderIsKeptWhileDocumentsStandsIn)
{
    // A folder on a stick that is not plugged in.
    const QString stick = temporaryHome() + QStringLiteral("/stick/videos");
    // Removing the parent makes sure the folder is absent even if an earlier run left it.
    QDir(temporaryHome() + QStringLiteral("/stick")).removeRecursively();
    storeValues({{"format", "0"}, {"path", stick.toUtf8().constData()}});
    const QByteArray before = settingsBytes();
    T_mainForm& form = start();
    EXPECT_EQ(form.SaveAdvDirectoryEdit->text(), documentsPath());
    EXPECT_EQ(form.SaveAdvDirectoryEdit->toolTip(),
              QStringLiteral("The folder \"%1\" cannot be found, so downloads go to \"%2\" until it is back.")
                  .arg(stick, documentsPath()));
    form.FormActivate();
    // Two activations leave the file byte for byte as it was, so the missing path survives until
    // the folder returns.
    EXPECT_EQ(settingsBytes(), before);
    EXPECT_TRUE(boxes_.shown.isEmpty());

    // Plugged in again: the next activation takes it.
    ASSERT_TRUE(QDir().mkpath(stick));
    form.FormActivate();
    EXPECT_EQ(form.SaveAdvDirectoryEdit->text(), stick);
    EXPECT_EQ(form.SaveAdvDirectoryEdit->toolTip(), QString());
    EXPECT_EQ(stored("path"), stick);
    QDir(temporaryHome() + QStringLiteral("/stick")).removeRecursively();
}

TEST_F(SettingsLoadTest, WhileDocumentsStandsInAChosenFolderIsStored)
{
    const QString gone = temporaryHome() + QStringLiteral("/gone-folder");
    QTemporaryDir other;
    for (const QString& chosen : {documentsPath(), other.path()}) {
        SCOPED_TRACE(chosen.toStdString());
        storeValues({{"format", "0"}, {"path", gone.toUtf8().constData()}});
        T_mainForm& form = start();
        form.chooseSaveFolder(chosen);
        EXPECT_EQ(form.SaveAdvDirectoryEdit->text(), chosen);
        EXPECT_EQ(form.SaveAdvDirectoryEdit->toolTip(), QString());
        EXPECT_EQ(stored("path"), chosen == documentsPath() ? QStringLiteral("<none>") : chosen);
    }
}

// Every setting, and a proxy password in the secrets store, is in place before start() runs with
// the disk full: the load must still fill every control without a box. Unchecking autostart then
// fails once with a box; checking it again adds no second box, the file keeps its bytes and the
// box ends checked.
TEST_F(SettingsLoadTest, AFullDiskNeitherStopsTheLoadNorLosesAChangeSilently)
{
    QTemporaryDir folder;
    storeValues({{"language", "3"}, {"format", "2"}, {"download", "5"}, {"auto", "1"},
                 {"path", folder.path().toUtf8().constData()}, {"proxy", "1"}, {"server", "p"}, {"port", "8080"},
                 {"username", "u"}});
    secrets_.secrets.insert(QStringLiteral("proxy password"), QStringLiteral("pw"));
    const QByteArray before = settingsBytes();
    FullDisk full;
    T_mainForm& form = start();
    // Writing back what is stored needs no room: every control is loaded.
    EXPECT_TRUE(boxes_.shown.isEmpty()) << boxes_.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(form.AviAdvComboBox->currentIndex(), 2);
    EXPECT_EQ(form.DownloadAdvComboBox->currentIndex(), 5);
    EXPECT_TRUE(form.AutoCheckBox->isChecked());
    EXPECT_EQ(form.SaveAdvDirectoryEdit->text(), folder.path());
    EXPECT_TRUE(windows_->_proxyForm->ProxyCheckBox->isChecked());

    // A change is refused once, plainly, and the file stays readable.
    form.AutoCheckBox->click();
    form.FormActivate();
    form.AutoCheckBox->click();
    form.FormActivate();
    // The only message is the failed delete from unchecking, so unchecking removes "auto" rather
    // than storing "0".
    EXPECT_EQ(boxes_.texts(), QStringList{QStringLiteral("Failed to delete data for 'auto'")});
    EXPECT_EQ(settingsBytes(), before);
    EXPECT_TRUE(form.AutoCheckBox->isChecked());
}

// "format" is stored as a list, not text, while "download" is plain text. The load stops at
// "format" with one error box: download stays at 0, language, read earlier, is 3, and a second
// activation shows no further box.
TEST_F(SettingsLoadTest, AValueThatIsNotTextStopsTheLoadAndIsToldOnce)
{
    storeValues({{"language", "3"}});
    {
        // Scoped so that QSettings writes its changes to the file and lets go of it before the
        // form starts.
        QSettings ini(settingsFilePath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("format"), QStringList{QStringLiteral("1"), QStringLiteral("2")});
        ini.setValue(QStringLiteral("download"), QStringLiteral("5"));
    }
    T_mainForm& form = start();
    ASSERT_EQ(boxes_.texts(), QStringList{QStringLiteral("Invalid data type for 'format'")});
    EXPECT_EQ(boxes_.shown[0].icon, BoxIcon::Error);
    // The steps after the faulty value did not run, but the save folder is never left empty.
    EXPECT_EQ(form.DownloadAdvComboBox->currentIndex(), 0);
    EXPECT_EQ(form.language(), 3);
    EXPECT_EQ(form.SaveAdvDirectoryEdit->text(), documentsPath());

    form.FormActivate();
    EXPECT_EQ(boxes_.shown.size(), 1);
}

// A file that cannot be parsed gives the defaults and a single "could not be read" box across two
// activations, and its bytes stay as they were. The first real change, checking autostart, stores
// "auto" and keeps the unreadable bytes unchanged in a copy with the ".broken" suffix.
TEST_F(SettingsLoadTest, ACorruptFileGivesTheDefaultsOnceAndIsKeptUntilAChange)
{
    const QByteArray junk("\x01\x02garbage\0\xff[format", 16);
    // QFile::open creates no missing parent folders, so the folder is made first.
    QDir().mkpath(QFileInfo(settingsFilePath()).absolutePath());
    {
        QFile file(settingsFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(junk);
    }
    T_mainForm& form = start();
    form.FormActivate();
    ASSERT_EQ(boxes_.shown.size(), 1);
    EXPECT_TRUE(boxes_.shown[0].text.contains(QStringLiteral("could not be read")));
    // Index 0 as on a first run, not the 1 that a readable file without "format" gives.
    EXPECT_EQ(form.AviAdvComboBox->currentIndex(), 0);
    EXPECT_EQ(form.SaveAdvDirectoryEdit->text(), documentsPath());
    EXPECT_EQ(settingsBytes(), junk);

    form.AutoCheckBox->click();
    EXPECT_EQ(stored("auto"), QStringLiteral("1"));
    QFile aside(settingsFilePath() + QStringLiteral(".broken"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), junk);
}

}  // namespace
}  // namespace lumetta::test
