/*
 * Builds the download settings window from two number lists and a speed spin box, and writes each
 * change to the settings store as it happens. Every handler runs inside the SettingsGuard, so a
 * store write that fails ends only that handler and is reported. After a store, settingsChanged
 * carries current(), which reads the controls back. loadStored fills the controls with their
 * signals blocked, so loading stores nothing. Zero is the "none" everywhere: combo index 0 and
 * spin value 0.
 */
#include "settings/ui/download_settings_form.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QSpinBox>

#include "settings/settings_names.h"
#include "settings/settings_store.h"
#include "settings/ui/settings_guard.h"
#include "ui/window_look.h"

namespace lumetta {

namespace {

using look::place;

// Shared by the downloads-at-once list and the spin box's special-value text, so both show the
// same words for 0.
const QString kNoLimitText = QStringLiteral("No limit");

// A choice of "none" (item 0) or the numbers 1 to `most` (item n is n).
QComboBox* numberList(QWidget* parent, const char* name, int top, const QString& none, int most)
{
    // Each item's index equals its value, so currentIndex() is the setting itself. With most = 10,
    // the list runs from index 0 (none) to index 10.
    auto* list = place<QComboBox>(parent, name, 170, top, 90, 21);
    list->addItem(none);
    for (int n = 1; n <= most; ++n)
        list->addItem(QString::number(n));
    return list;
}

QLabel* caption(QWidget* parent, const char* name, int top, const QString& text, QWidget* buddy)
{
    auto* label = place<QLabel>(parent, name, 11, top + 4, 150, 13);
    label->setText(text);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

T_downloadSettingsForm::T_downloadSettingsForm(const SettingsStore& store, SettingsGuard& guard)
    : QWidget(nullptr, Qt::Dialog), store_(store), guard_(guard)
{
    buildComposition();
    // activated is emitted only on a user's choice, not on setCurrentIndex, so changing the index
    // from code stores nothing.
    connect(ConnectionsComboBox, &QComboBox::activated, this,
            [this] { guard_.run([this] { ConnectionsComboBoxClick(); }); });
    connect(DownloadsAtOnceComboBox, &QComboBox::activated, this,
            [this] { guard_.run([this] { DownloadsAtOnceComboBoxClick(); }); });
    // valueChanged is also emitted by setValue, which is why every setValue in this class runs
    // under a QSignalBlocker.
    connect(SpeedLimitSpinBox, &QSpinBox::valueChanged, this,
            [this] { guard_.run([this] { SpeedLimitSpinBoxChange(); }); });
}

void T_downloadSettingsForm::buildComposition()
{
    setObjectName(QStringLiteral("_downloadSettingsForm"));
    setWindowTitle(QStringLiteral("Download Settings"));
    setFixedSize(272, 106);
    setFont(look::windowFont());

    Panel1 = place<QFrame>(this, "Panel1", 0, 0, 272, 106);
    look::setBackground(Panel1, QColor(0xA6, 0xCA, 0xF0));

    ConnectionsComboBox = numberList(Panel1, "ConnectionsComboBox", 10, QStringLiteral("Auto"),
                                     TransferSettings::kMaxConnections);
    Connections = caption(Panel1, "Connections", 10, QStringLiteral("Connections per download"), ConnectionsComboBox);
    DownloadsAtOnceComboBox = numberList(Panel1, "DownloadsAtOnceComboBox", 42, kNoLimitText,
                                         TransferSettings::kMaxDownloadsAtOnce);
    DownloadsAtOnce = caption(Panel1, "DownloadsAtOnce", 42, QStringLiteral("Downloads at once"), DownloadsAtOnceComboBox);

    SpeedLimitSpinBox = place<QSpinBox>(Panel1, "SpeedLimitSpinBox", 170, 74, 90, 21);
    // The range starts at 0, the value the special-value text shows as "No limit". Values 1 to 15
    // can still be typed; the handler corrects them.
    SpeedLimitSpinBox->setRange(TransferSettings::kNoLimit, TransferSettings::kMostSpeedLimit);
    SpeedLimitSpinBox->setSpecialValueText(kNoLimitText);
    SpeedLimitSpinBox->setSuffix(QStringLiteral(" KiB/s"));
    SpeedLimitSpinBox->setSingleStep(64);
    // Stored once the number is typed (Enter, or leaving the box), not at
    // every digit on the way to it.
    SpeedLimitSpinBox->setKeyboardTracking(false);
    SpeedLimit = caption(Panel1, "SpeedLimit", 74, QStringLiteral("Total speed limit"), SpeedLimitSpinBox);

    look::describe(ConnectionsComboBox, Connections->text(),
                   QStringLiteral("How many connections each download uses; Auto adds them while they pay"));
    look::describe(DownloadsAtOnceComboBox, DownloadsAtOnce->text(),
                   QStringLiteral("How many downloads run together; the others wait as \"Queued\""));
    look::describe(SpeedLimitSpinBox, SpeedLimit->text(), QStringLiteral("The speed all downloads together keep under"));
}

void T_downloadSettingsForm::storeInteger(const QString& name, int value)
{
    // 0 is each value's default, "Auto" or "No limit": it is not stored.
    if (value == 0)
        store_.delete_reg(name);
    else
        store_.write_reg_integer(name, value);
}

void T_downloadSettingsForm::ConnectionsComboBoxClick()
{
    // The index is the stored number: index 3 stores 3, and index 0 removes the key.
    storeInteger(settings::kConnections, ConnectionsComboBox->currentIndex());
    // This is not reached when the write throws. The guard catches the error there, so listeners
    // never hear of a value that was not stored.
    emit settingsChanged(current());
}

void T_downloadSettingsForm::DownloadsAtOnceComboBoxClick()
{
    storeInteger(settings::kDownloadsAtOnce, DownloadsAtOnceComboBox->currentIndex());
    emit settingsChanged(current());
}

void T_downloadSettingsForm::SpeedLimitSpinBoxChange()
{
    // Typing 10 gives 16. The box is then set to 16 with its signals blocked, so this handler does
    // not run again for its own correction.
    const int usable = usableSpeedLimit(SpeedLimitSpinBox->value());
    if (usable != SpeedLimitSpinBox->value()) {
        const QSignalBlocker quiet(SpeedLimitSpinBox);
        SpeedLimitSpinBox->setValue(usable);
    }
    // The corrected value is stored, never the typed one, so the box and the store agree.
    storeInteger(settings::kSpeedLimit, usable);
    emit settingsChanged(current());
}

void T_downloadSettingsForm::loadStored(const TransferSettings& stored)
{
    // Only the spin box would emit a signal that stores; blocking the lists as well keeps any
    // other listeners quiet during a load.
    const QSignalBlocker quietConnections(ConnectionsComboBox);
    const QSignalBlocker quietDownloads(DownloadsAtOnceComboBox);
    const QSignalBlocker quietSpeed(SpeedLimitSpinBox);
    // Item n is n, so an in-range stored count is its own index.
    ConnectionsComboBox->setCurrentIndex(stored.connections);
    DownloadsAtOnceComboBox->setCurrentIndex(stored.downloadsAtOnce);
    SpeedLimitSpinBox->setValue(stored.speedLimit);
}

TransferSettings T_downloadSettingsForm::current() const
{
    TransferSettings settings;
    settings.connections = ConnectionsComboBox->currentIndex();
    settings.downloadsAtOnce = DownloadsAtOnceComboBox->currentIndex();
    // The values come from the controls, not the store, so this is what the window shows.
    settings.speedLimit = SpeedLimitSpinBox->value();
    return settings;
}

}  // namespace lumetta
