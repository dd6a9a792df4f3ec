// The link box and the option controls: what each stores or removes the
// moment it changes.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "app/main_form_fixture.h"
#include "support/full_disk.h"

namespace lumetta::test {
namespace {

using OptionControlsTest = MainFormTest;

TEST_F(OptionControlsTest, EnteringTheLinkBoxEmptiesItButTheWindowComingBackDoesNot)
{
    T_mainForm& form = start();
    form.LinkAdvLUEdit->setText(QStringLiteral("http://www.lumetta.com/1"));
    // A focus-in caused by the window becoming active keeps the link; one caused by a mouse click
    // clears it and sets the text colour to black.
    QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(form.LinkAdvLUEdit, &back);
    EXPECT_EQ(form.LinkAdvLUEdit->text(), QStringLiteral("http://www.lumetta.com/1"));

    QFocusEvent clicked(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(form.LinkAdvLUEdit, &clicked);
    EXPECT_EQ(form.LinkAdvLUEdit->text(), QString());
    EXPECT_EQ(form.LinkAdvLUEdit->palette().color(QPalette::Text), QColor(Qt::black));
}

TEST_F(OptionControlsTest, EnterWithAnyShiftStateRunsAdd)
{
    T_mainForm& form = start();
    // Return with no modifier, Shift or Control runs Add; on text that is no link, Add shows one
    // box. A plain letter key shows none.
    for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier),
                                            Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        boxes_.shown.clear();
        form.LinkAdvLUEdit->setText(QStringLiteral("not a link"));
        QTest::keyClick(form.LinkAdvLUEdit, Qt::Key_Return, modifiers);
        EXPECT_EQ(boxes_.texts(), QStringList{QStringLiteral("No video to download or link already in list")});
    }
    boxes_.shown.clear();
    QTest::keyClick(form.LinkAdvLUEdit, Qt::Key_A);
    EXPECT_TRUE(boxes_.shown.isEmpty());
}

TEST_F(OptionControlsTest, TheSiteListStoresItsChoiceAndAutoRemovesIt)
{
    T_mainForm& form = start();
    // Emitting activated stands for the user's choice, since setCurrentIndex alone does not emit
    // it. Index 5 is stored as "5"; index 0 removes the key.
    form.DownloadAdvComboBox->setCurrentIndex(5);
    emit form.DownloadAdvComboBox->activated(5);
    EXPECT_EQ(stored("download"), QStringLiteral("5"));
    form.DownloadAdvComboBox->setCurrentIndex(0);
    emit form.DownloadAdvComboBox->activated(0);
    EXPECT_EQ(stored("download"), QStringLiteral("<none>"));
    // The example line names the primary site whatever is chosen.
    form.DownloadAdvComboBox->setCurrentIndex(7);
    EXPECT_EQ(form.ExampleMemo->text(), QStringLiteral("http://www.lumetta.com/73055"));
}

TEST_F(OptionControlsTest, TheFormatListStoresEveryIndexZeroIncluded)
{
    T_mainForm& form = start();
    // Unlike the site list, the format list keeps the key for index 0, stored as "0".
    for (int index : {10, 0, 3}) {
        form.AviAdvComboBox->setCurrentIndex(index);
        emit form.AviAdvComboBox->activated(index);
        EXPECT_EQ(stored("format"), QString::number(index));
    }
}

TEST_F(OptionControlsTest, TheSaveFolderIsStoredUnlessItIsDocuments)
{
    T_mainForm& form = start();
    QTemporaryDir other;
    // An existing folder is shown and stored; the documents folder removes the key; a missing one
    // puts the box back to what it showed before and stores nothing.
    form.chooseSaveFolder(other.path());
    EXPECT_EQ(form.SaveAdvDirectoryEdit->text(), other.path());
    EXPECT_EQ(stored("path"), other.path());

    form.chooseSaveFolder(documentsPath());
    EXPECT_EQ(stored("path"), QStringLiteral("<none>"));

    // A folder that does not exist is undone: the box shows what it showed.
    form.chooseSaveFolder(other.path() + QStringLiteral("/gone"));
    EXPECT_EQ(form.SaveAdvDirectoryEdit->text(), documentsPath());
    EXPECT_EQ(stored("path"), QStringLiteral("<none>"));
}

TEST_F(OptionControlsTest, AutostartStoresOneAndUncheckingRemovesIt)
{
    T_mainForm& form = start();
    // Checking stores "1"; unchecking removes the key.
    form.AutoCheckBox->click();
    EXPECT_EQ(stored("auto"), QStringLiteral("1"));
    form.AutoCheckBox->click();
    EXPECT_EQ(stored("auto"), QStringLiteral("<none>"));
}

// Each handler that writes settings, as the user runs it.
struct WritingHandler {
    const char* name;
    std::function<void(T_mainForm&, Windows&)> run;
};

// Eight handlers, each writing one key; the full-disk test expects their messages in this order:
// auto, format, download, path, proxy, connections, maxdownloads, speedlimit.
const WritingHandler kWritingHandlers[] = {
    {"autostart box", [](T_mainForm& form, Windows&) { form.AutoCheckBox->click(); }},
    {"format list",
     [](T_mainForm& form, Windows&) {
         form.AviAdvComboBox->setCurrentIndex(4);
         emit form.AviAdvComboBox->activated(4);
     }},
    {"site list",
     [](T_mainForm& form, Windows&) {
         form.DownloadAdvComboBox->setCurrentIndex(3);
         emit form.DownloadAdvComboBox->activated(3);
     }},
    {"folder dialog", [](T_mainForm& form, Windows&) { form.chooseSaveFolder(temporaryHome()); }},
    {"proxy switch", [](T_mainForm&, Windows& windows) { windows._proxyForm->ProxyCheckBox->click(); }},
    {"connections list",
     [](T_mainForm&, Windows& windows) {
         QComboBox* list = windows._downloadSettingsForm->ConnectionsComboBox;
         list->setCurrentIndex(4);
         emit list->activated(4);
     }},
    {"downloads at once list",
     [](T_mainForm&, Windows& windows) {
         QComboBox* list = windows._downloadSettingsForm->DownloadsAtOnceComboBox;
         list->setCurrentIndex(2);
         emit list->activated(2);
     }},
    {"speed limit", [](T_mainForm&, Windows& windows) { windows._downloadSettingsForm->SpeedLimitSpinBox->setValue(256); }},
};

TEST_F(OptionControlsTest, AWriteThatFailsEndsItsHandlerWithOneBox)
{
    // Nothing stored yet, and a file stands where the settings folder should be.
    const QString folder = QFileInfo(settingsFilePath()).absolutePath();
    // Any settings folder left from earlier tests is removed, then an empty file is created at its
    // path, so the settings file cannot be created.
    QDir(folder).removeRecursively();
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const QString refused = QStringLiteral("Failed to create key %1").arg(settingsFilePath());
    // Each handler gets fresh windows from start(); assigning windows_ destroys the previous set.
    for (const WritingHandler& handler : kWritingHandlers) {
        SCOPED_TRACE(handler.name);
        boxes_.shown.clear();
        T_mainForm& form = start();
        // An exception that got past the handler would end the test here.
        handler.run(form, *windows_);
        handler.run(form, *windows_);
        EXPECT_EQ(boxes_.texts(), QStringList{refused});
        EXPECT_EQ(boxes_.shown.value(0).icon, BoxIcon::Error);
        EXPECT_TRUE(QFileInfo(folder).isFile());
    }
    // Removes the blocking file so the folder can be created again.
    QFile::remove(folder);
}

TEST_F(OptionControlsTest, OnAFullDiskEachRefusedChangeIsToldAndTheFileKept)
{
    // A stored format gives the file known bytes to compare against.
    storeValues({{"format", "0"}});
    const QByteArray before = settingsBytes();
    T_mainForm& form = start();
    FullDisk full;
    const QStringList expected = {
        QStringLiteral("Failed to set data for 'auto'"), QStringLiteral("Failed to set data for 'format'"),
        QStringLiteral("Failed to set data for 'download'"), QStringLiteral("Failed to set data for 'path'"),
        QStringLiteral("Failed to set data for 'proxy'"), QStringLiteral("Failed to set data for 'connections'"),
        QStringLiteral("Failed to set data for 'maxdownloads'"), QStringLiteral("Failed to set data for 'speedlimit'")};
    // With the disk full, every handler fails with a box naming its key, and the file keeps its
    // earlier bytes.
    for (const WritingHandler& handler : kWritingHandlers)
        handler.run(form, *windows_);
    EXPECT_EQ(boxes_.texts(), expected);
    EXPECT_EQ(settingsBytes(), before);
    // The proxy switch ended at its first write: the password went nowhere.
    EXPECT_EQ(secrets_.writes, 0);
}

TEST_F(OptionControlsTest, TheQualityBoxChangesNothing)
{
    T_mainForm& form = start();
    const QByteArray before = settingsBytes();
    // Three clicks, an odd number, leave the box checked, and the settings file stays byte for
    // byte the same.
    form.HQCheckBox->click();
    form.HQCheckBox->click();
    form.HQCheckBox->click();
    EXPECT_TRUE(form.HQCheckBox->isChecked());
    EXPECT_EQ(settingsBytes(), before);
}

}  // namespace
}  // namespace lumetta::test
