#pragma once

// What a screen reader reads of the program: the accessibility tree that Qt
// publishes over AT-SPI, read from the test's own session bus. Black-box
// tests read texts through it (message boxes, list cells, the link box)
// without any hook in the program.

#include <QDBusConnection>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace lumetta::blackbox {

struct AccessibleNode {
    QString name;
    QString description;
    QString role;        // AT-SPI's role name: "frame", "dialog", "label", "table cell", ...
    QString text;        // what a text control (or a spin box) holds
    QStringList states;  // "enabled", "focused", "checked", ...
    QRect extents;       // where it is on the screen
    QList<AccessibleNode> children;

    // Every node below this one (itself included) for which `match` holds, in tree order.
    QList<const AccessibleNode*> findAll(const std::function<bool(const AccessibleNode&)>& match) const;
    const AccessibleNode* find(const std::function<bool(const AccessibleNode&)>& match) const;
    bool has(const QString& state) const { return states.contains(state); }
    // The tree as indented lines, for a failure's report.
    QString dump(int depth = 0) const;
};

class AccessibilityBus {
public:
    // `sessionBus`: the address of the session bus where the accessibility
    // bus is announced.
    explicit AccessibilityBus(const QString& sessionBus);
    ~AccessibilityBus();

    // The top-level windows of the application named `application`, each
    // with its whole tree; empty while it has not registered yet.
    QList<AccessibleNode> windows(const QString& application);
    // The accessibility bus and its registry answer; false if they did not
    // within 20 seconds. A program started before that publishes nothing.
    bool waitUntilReady();

private:
    bool connectToAccessibilityBus();

    QString sessionBus_;
    QString connectionName_;
    std::optional<QDBusConnection> bus_;
};

}  // namespace lumetta::blackbox
