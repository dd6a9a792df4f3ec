/*
 * Tests for the settings store, which keeps named values as plain text in an INI file under the
 * user's config folder. Each test works on a file inside its own temporary folder. The fixture
 * builds a new SettingsStore on every call, so each check reads what is on disk rather than what
 * an earlier object held. Helpers plant raw bytes, read the file back, report permission bits and
 * the files in the settings folder, and turn a thrown SettingsError into its message. The cases
 * cover the first write, value types, deletes, atomic replacement, a disk that refuses writes, and
 * files that cannot be read or parsed.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "settings/settings_names.h"
#include "settings/settings_store.h"
#include "support/full_disk.h"
#include "support/qt_printers.h"
#include "support/temp_home.h"

namespace lumetta {
namespace {

class SettingsStoreTest : public testing::Test {
protected:
    // If the temporary folder could not be made, its path would be empty and path() would point
    // below the root folder, so the test stops here.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // The file sits one folder below the temporary one, so the store's first write must also
    // create that folder.
    QString path() const { return dir_.path() + QStringLiteral("/Corvanis/Lumetta Video Downloader.ini"); }
    // Every call gives a fresh store, so nothing held in one object can hide what the file holds.
    SettingsStore store() const { return SettingsStore(path()); }

    QByteArray contents() const
    {
        QFile file(path());
        // A missing or unopenable file gives empty bytes instead of failing the test.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeRaw(const QByteArray& bytes) const
    {
        // The folder is created here so raw bytes can be planted before any store has written.
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    static int mode(const QString& file)
    {
        struct stat st {};
        // Only the nine permission bits are kept, so the result compares directly with 0600; a
        // file that cannot be stat'ed gives -1.
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }
    int mode() const { return mode(path()); }
    QStringList filesBeside() const
    {
        // Hidden files are listed too, so a temporary file left behind by a write would show up in
        // the comparison.
        return QDir(QFileInfo(path()).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    }
    static QString failureOf(const std::function<void()>& operation)
    {
        try {
            // Any exception other than SettingsError passes through to the test.
            operation();
        } catch (const SettingsError& error) {
            return error.message();
        }
        return QStringLiteral("<no failure>");
    }

    QTemporaryDir dir_;
};

TEST_F(SettingsStoreTest, LivesInTheUsersConfigFolder)
{
    // The default path is expected at the same place inside the temporary home that
    // settingsFilePath builds.
    EXPECT_EQ(SettingsStore::defaultFilePath(), test::settingsFilePath());
}

TEST_F(SettingsStoreTest, NothingIsStoredUntilTheFirstWrite)
{
    EXPECT_EQ(store().state(), SettingsStore::FileState::Missing);
    // A delete on a file that does not exist must not create it.
    store().delete_reg(settings::kPath);
    EXPECT_FALSE(QFile::exists(path()));

    store().write_reg_integer(settings::kAuto, 1);
    EXPECT_EQ(store().state(), SettingsStore::FileState::Readable);
    // A newly created file is readable and writable by its owner alone.
    EXPECT_EQ(mode(), 0600);
}

TEST_F(SettingsStoreTest, EveryValueIsTextAndReadsBack)
{
    store().write_reg_integer(settings::kFormat, 10);
    store().write_reg_integer(settings::kLanguage, -1);
    store().write_reg_string(settings::kPath, QStringLiteral("/home/ann/My \"Videos\", old; #1 ü"));
    // An empty string reads back as empty, the same as the port, which was never written.
    store().write_reg_string(settings::kServer, QString());

    EXPECT_EQ(store().readString(settings::kFormat), QStringLiteral("10"));
    EXPECT_EQ(store().readInteger(settings::kFormat, -1), 10);
    // A stored negative number comes back as written, not replaced by the default.
    EXPECT_EQ(store().readInteger(settings::kLanguage, 10000), -1);
    EXPECT_EQ(store().readString(settings::kPath), QStringLiteral("/home/ann/My \"Videos\", old; #1 ü"));
    EXPECT_EQ(store().readString(settings::kServer), QString());
    EXPECT_EQ(store().readString(settings::kPort), QString());
    // The value names are the file's top-level keys.
    EXPECT_TRUE(contents().startsWith("[General]\n"));
    // The integer is kept as its decimal text, one key per line.
    EXPECT_TRUE(contents().contains("\nformat=10\n"));
}

TEST_F(SettingsStoreTest, DeleteRemovesOnlyTheNamedValue)
{
    store().write_reg_integer(settings::kAuto, 1);
    store().write_reg_integer(settings::kDownload, 5);
    store().delete_reg(settings::kAuto);
    // Deleting a value that is already gone is not an error.
    store().delete_reg(settings::kAuto);
    EXPECT_EQ(store().readInteger(settings::kAuto, 0), 0);
    EXPECT_EQ(store().readInteger(settings::kDownload, 0), 5);
    // The file stays when its last value goes.
    store().delete_reg(settings::kDownload);
    EXPECT_EQ(store().state(), SettingsStore::FileState::Readable);
}

TEST_F(SettingsStoreTest, IntegersReadWithTheirDefault)
{
    // Each stored text is read with a default of -1. Only an optional sign followed by decimal
    // digits that fit in 32 bits counts, so empty text, letters, fractions, leading spaces, hex
    // and 2147483648 all give the default, while -2147483648 still fits.
    const struct {
        const char* stored;
        int32_t expected;
    } cases[] = {{"7", 7},         {"-3", -3},       {"+4", 4},          {"", -1},
                 {"abc", -1},      {"1.5", -1},      {" 2", -1},         {"0x10", -1},
                 {"2147483647", 2147483647},         {"2147483648", -1}, {"-2147483648", INT32_MIN},
                 {"99999999999999999999", -1}};
    for (const auto& c : cases) {
        store().write_reg_string(settings::kFormat, QString::fromLatin1(c.stored));
        EXPECT_EQ(store().readInteger(settings::kFormat, -1), c.expected) << c.stored;
    }
    EXPECT_EQ(store().readInteger(settings::kDownload, 0), 0);
}

TEST_F(SettingsStoreTest, AValueThatIsNotPlainTextIsAnInvalidDataType)
{
    // Neither a comma-separated list nor a @ByteArray(...) value is plain text; auto, in the same
    // file, must still read.
    writeRaw("[General]\nformat=1, 2\npath=@ByteArray(abc)\nauto=1\n");
    ASSERT_EQ(store().state(), SettingsStore::FileState::Readable);
    EXPECT_EQ(store().readInteger(settings::kAuto, 0), 1);
    try {
        store().readInteger(settings::kFormat, -1);
        ADD_FAILURE() << "a list was read as text";
    } catch (const SettingsError& error) {
        // The message names the value whose type was wrong.
        EXPECT_EQ(error.message(), QStringLiteral("Invalid data type for 'format'"));
    }
    EXPECT_THROW(store().readString(settings::kPath), SettingsError);
}

TEST_F(SettingsStoreTest, WritesReplaceTheFileAtomicallyAndKeepItPrivate)
{
    store().write_reg_string(settings::kPath, QStringLiteral("/a"));
    // The permissions are widened so that the next write has to set 0600 again rather than keep
    // what the old file had.
    QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    const ino_t before = [&] {
        struct stat st {};
        ::stat(QFile::encodeName(path()).constData(), &st);
        return st.st_ino;
    }();

    store().write_reg_string(settings::kPath, QStringLiteral("/b"));

    struct stat st {};
    ::stat(QFile::encodeName(path()).constData(), &st);
    // A new file took the old one's place in one rename: a crash leaves one or the other.
    EXPECT_NE(st.st_ino, before);
    EXPECT_EQ(mode(), 0600);
    EXPECT_EQ(store().readString(settings::kPath), QStringLiteral("/b"));
    // No temporary file from the replacing write is left beside the settings file.
    EXPECT_EQ(filesBeside(), QStringList{QFileInfo(path()).fileName()});
}

TEST_F(SettingsStoreTest, AChangeTheDiskRefusesLeavesTheFileAsItWas)
{
    store().write_reg_integer(settings::kFormat, 3);
    store().write_reg_integer(settings::kDownload, 7);
    // These are known contents, so both a refused add and a refused delete can be checked against
    // them.
    const QByteArray before = contents();
    {
        // From here on, the process's file size limit is zero, so no file it writes can grow.
        test::FullDisk full;
        // Each refused change throws a message that names the value and says whether it was a set
        // or a delete.
        EXPECT_EQ(failureOf([&] { store().write_reg_integer(settings::kAuto, 1); }),
                  QStringLiteral("Failed to set data for 'auto'"));
        EXPECT_EQ(failureOf([&] { store().delete_reg(settings::kDownload); }),
                  QStringLiteral("Failed to delete data for 'download'"));
        EXPECT_EQ(contents(), before);
        // Not reported as unreadable afterwards, and the refused change is not read back.
        EXPECT_EQ(store().state(), SettingsStore::FileState::Readable);
        EXPECT_EQ(store().readInteger(settings::kAuto, 0), 0);
        EXPECT_EQ(store().readInteger(settings::kDownload, 0), 7);
        // What a value holds already needs no room to be written again.
        EXPECT_NO_THROW(store().write_reg_integer(settings::kFormat, 3));
    }
    // Nothing of the refused changes comes back with the next write.
    store().write_reg_integer(settings::kLanguage, 2);
    // Auto still reads as empty, so the refused write was not kept in memory and saved along with
    // this one.
    EXPECT_EQ(store().readString(settings::kAuto), QString());
    EXPECT_EQ(store().readInteger(settings::kDownload, 0), 7);
    EXPECT_EQ(filesBeside(), QStringList{QFileInfo(path()).fileName()});
}

TEST_F(SettingsStoreTest, AFirstWriteTheDiskRefusesMakesNoFile)
{
    {
        test::FullDisk full;
        // Even a first write, with no file there yet, is refused when the new file cannot grow.
        EXPECT_THROW(store().write_reg_integer(settings::kAuto, 1), SettingsError);
    }
    EXPECT_EQ(store().state(), SettingsStore::FileState::Missing);
    // The refused first write leaves no file, not even an empty one.
    EXPECT_EQ(filesBeside(), QStringList());
}

TEST_F(SettingsStoreTest, AFileThatCannotBeParsedIsBrokenAndKeptUntilAWrite)
{
    // Each of these must count as unparseable: non-text bytes, a section header with no closing
    // bracket, a line that is not key=value, and bytes that are not valid UTF-8.
    const QByteArray junk[] = {QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0", 10), "[General\nformat=1\n",
                               "just some words\n", QByteArray("format=1\n\xff\xfe\n")};
    for (const QByteArray& bytes : junk) {
        writeRaw(bytes);
        // On failure the bytes are printed as hex, so the failing case can be told apart.
        EXPECT_EQ(store().state(), SettingsStore::FileState::Broken) << bytes.toHex().toStdString();
        // A delete on a broken file changes nothing; its bytes stay exactly as they were.
        store().delete_reg(settings::kFormat);
        EXPECT_EQ(contents(), bytes);
    }

    // Group and others are given read access, so the test can check that the set-aside copy does
    // not keep those bits.
    QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // The first write after a breakage replaces the file with a readable one and moves the broken
    // bytes aside.
    store().write_reg_integer(settings::kAuto, 1);
    EXPECT_EQ(store().state(), SettingsStore::FileState::Readable);
    EXPECT_EQ(store().readInteger(settings::kAuto, 0), 1);
    QFile aside(path() + QStringLiteral(".broken"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    // The copy holds the last junk only, since each pass of the loop overwrote the file.
    EXPECT_EQ(aside.readAll(), junk[std::size(junk) - 1]);
    // It may hold a password in the clear: its owner's alone.
    EXPECT_EQ(mode(aside.fileName()), 0600);
}

TEST_F(SettingsStoreTest, AValueCanBeRemovedFromTheFileSetAside)
{
    // Only lines whose key is exactly password, with or without spaces around it, must go;
    // passwords is another key, and every other line stays.
    const QByteArray broken("[General\nserver=p\npassword=s3cret\n password = again\npasswords=kept\n\x01\n");
    writeRaw(broken);
    store().removeFromSetAside(settings::kPassword);  // nothing set aside yet
    // With no .broken file yet, the live file is left alone even though it holds the key.
    EXPECT_EQ(contents(), broken);

    // This write sets the broken file aside, so the second removal has something to work on.
    store().write_reg_integer(settings::kAuto, 1);
    store().removeFromSetAside(settings::kPassword);
    const QString aside = path() + QStringLiteral(".broken");
    QFile file(aside);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Both password lines are gone, and every other byte, unparsed ones included, keeps its order.
    EXPECT_EQ(file.readAll(), QByteArray("[General\nserver=p\npasswords=kept\n\x01\n"));
    EXPECT_EQ(mode(aside), 0600);
    // Removing a value from the set-aside copy leaves the live settings untouched.
    EXPECT_EQ(store().readInteger(settings::kAuto, 0), 1);
}

TEST_F(SettingsStoreTest, AnUnreadableFileIsBroken)
{
    // Something that cannot be read as a file stands where the file should be.
    ASSERT_TRUE(QDir().mkpath(path()));
    // A folder where the file should be cannot be read as settings, so it counts as broken.
    EXPECT_EQ(store().state(), SettingsStore::FileState::Broken);
    store().delete_reg(settings::kAuto);
    // The delete leaves the folder in place.
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

TEST_F(SettingsStoreTest, AWriteThatCannotBeDoneThrows)
{
    // The folder where the file should go is a file.
    QDir().mkpath(dir_.path());
    // A plain file takes the settings folder's name, so the store cannot create the folder and the
    // write must throw.
    QFile blocker(QFileInfo(path()).absolutePath());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(store().write_reg_integer(settings::kAuto, 1), SettingsError);
}

}  // namespace
}  // namespace lumetta
