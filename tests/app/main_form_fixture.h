#pragma once

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>
#include <memory>

#include "app/windows.h"
#include "jobs/job_store.h"
#include "settings/settings_store.h"
#include "support/fake_platform.h"
#include "support/qt_printers.h"
#include "support/temp_home.h"

namespace lumetta::test {

// The program's windows over fake message boxes, shell and pauses, in a home
// folder whose settings file the test writes first.
class MainFormTest : public testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(settingsFilePath());
        QFile::remove(settingsFilePath() + QStringLiteral(".broken"));
        // Every test starts with an empty download list.
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(JobStore::defaultFilePath() + QLatin1String(suffix));
        services_.boxes = &boxes_;
        services_.shell = &shell_;
        services_.waits = &waits_;
        services_.secrets = &secrets_;
        services_.notifications = &notifications_;
        services_.endProgram = [this] { ++programEnds_; };
    }
    void TearDown() override { QFile::remove(settingsFilePath()); }

    // Writes the stored values straight into the file, as an earlier run would.
    static void storeValues(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        QDir().mkpath(QFileInfo(settingsFilePath()).absolutePath());
        QSettings ini(settingsFilePath(), QSettings::IniFormat);
        for (const auto& [name, value] : values)
            ini.setValue(QString::fromLatin1(name), QString::fromUtf8(value));
        ini.sync();
    }
    static QString stored(const char* name)
    {
        QSettings ini(settingsFilePath(), QSettings::IniFormat);
        return ini.value(QString::fromLatin1(name), QStringLiteral("<none>")).toString();
    }
    static QByteArray settingsBytes()
    {
        QFile file(settingsFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Creates the windows and shows the main one, which loads the settings.
    T_mainForm& start()
    {
        windows_ = std::make_unique<Windows>(services_);
        windows_->_mainForm->show();
        return *windows_->_mainForm;
    }

    RecordingBoxes boxes_;
    RecordingShell shell_;
    RecordingWaits waits_;
    MemorySecretStore secrets_;
    RecordingNotifications notifications_;
    MainFormServices services_;
    std::unique_ptr<Windows> windows_;
    int programEnds_ = 0;  // how often the program was told to end
};

}  // namespace lumetta::test
