/*
 * Reads the accessibility tree that Qt publishes over AT-SPI from outside the program, using
 * blocking D-Bus calls. The session bus is first asked for the accessibility bus's address, and
 * all later calls go to a connection on that address. windows() walks the registry root's
 * children, keeps the applications whose Name matches, and reads each of their windows with
 * read(), which recurses into children. Every call waits at most five seconds, and a failed or
 * empty reply becomes an empty value rather than an error, so a vanished object shows up as blank
 * fields. AccessibleNode's searches then run over the finished tree in memory.
 */
#include "blackbox/accessibility.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QThread>
#include <QUuid>

namespace lumetta::blackbox {

namespace {

// The registry on the accessibility bus; the children of its root object are the registered
// applications, as windows() reads them.
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kText = QStringLiteral("org.a11y.atspi.Text");
const QString kComponent = QStringLiteral("org.a11y.atspi.Component");
// AT-SPI's coordinate type for places on the screen (Qt answers those for
// "relative to the window" as well).
constexpr uint kScreenCoordinates = 0;
constexpr int kCallTimeoutMs = 5000;
// A tree deeper than this is taken as broken rather than followed.
constexpr int kMaxDepth = 40;

// AT-SPI's state bits, as far as tests read them.
struct StateName {
    // Position in AT-SPI's state set, which arrives as a list of 32-bit words.
    int bit;
    const char* name;
};
// Only these bits become names; states() ignores any other bit that is set.
constexpr StateName kStates[] = {
    {1, "active"}, {4, "checked"}, {7, "editable"}, {8, "enabled"}, {12, "focused"}, {16, "modal"},
    {23, "selected"}, {25, "showing"}, {30, "visible"},
};

// Addresses an object on the bus by the owning connection's name and its object path.
struct ObjectRef {
    QString service;
    QString path;
};

// QDBus::Block waits for the reply without running an event loop; a timeout or failure comes back
// as an error message, which every caller detects by the reply's type.
QDBusMessage call(const QDBusConnection& bus, const ObjectRef& object, const QString& interface, const QString& method,
                  const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(object.service, object.path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, kCallTimeoutMs);
}

// Reads through the standard Properties interface, always on the Accessible interface; the value
// arrives wrapped in a D-Bus variant that is unwrapped on return.
QVariant property(const QDBusConnection& bus, const ObjectRef& object, const QString& name)
{
    const QDBusMessage reply = call(bus, object, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {kAccessible, name});
    // An error or empty reply gives an invalid QVariant, which the callers' toString() turns into
    // an empty string.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// GetChildren answers an array of (bus name, object path) structures, turned one by one into
// ObjectRefs; an error gives an empty list, so the walk stops there.
QList<ObjectRef> children(const QDBusConnection& bus, const ObjectRef& object)
{
    QList<ObjectRef> found;
    const QDBusMessage reply = call(bus, object, kAccessible, QStringLiteral("GetChildren"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return found;
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        ObjectRef child;
        QDBusObjectPath path;
        list.beginStructure();
        list >> child.service >> path;
        list.endStructure();
        child.path = path.path();
        found.append(child);
    }
    list.endArray();
    return found;
}

// Bit n is read from word n/32 at position n%32. Example: "visible", bit 30, is word 0 with mask
// 1<<30; a bit 35 would be word 1 with mask 1<<3. bits.value() gives 0 for a word the reply lacks,
// so a short array reads as those states unset.
QStringList states(const QDBusConnection& bus, const ObjectRef& object)
{
    QStringList names;
    const QDBusMessage reply = call(bus, object, kAccessible, QStringLiteral("GetState"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return names;
    const QDBusArgument words = reply.arguments().first().value<QDBusArgument>();
    QList<uint> bits;
    words.beginArray();
    while (!words.atEnd()) {
        uint word = 0;
        words >> word;
        bits.append(word);
    }
    words.endArray();
    for (const StateName& state : kStates) {
        const uint word = bits.value(state.bit / 32);
        if (word & (1u << (state.bit % 32)))
            names.append(QString::fromLatin1(state.name));
    }
    return names;
}

QString text(const QDBusConnection& bus, const ObjectRef& object)
{
    // Offsets 0 and -1 ask for the whole text.
    const QDBusMessage reply = call(bus, object, kText, QStringLiteral("GetText"), {0, -1});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().toString();
}

// The reply is a structure of four ints in the order x, y, width, height; an error gives an empty
// QRect.
QRect extents(const QDBusConnection& bus, const ObjectRef& object)
{
    const QDBusMessage reply = call(bus, object, kComponent, QStringLiteral("GetExtents"), {kScreenCoordinates});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const QDBusArgument box = reply.arguments().first().value<QDBusArgument>();
    int x = 0, y = 0, width = 0, height = 0;
    box.beginStructure();
    box >> x >> y >> width >> height;
    box.endStructure();
    return QRect(x, y, width, height);
}

// depth counts levels below the window, which is read at 0; at kMaxDepth no children are read, so
// a looping tree still ends. The role has no reply check: on failure value(0) gives an empty role.
AccessibleNode read(const QDBusConnection& bus, const ObjectRef& object, int depth)
{
    AccessibleNode node;
    node.name = property(bus, object, QStringLiteral("Name")).toString();
    node.description = property(bus, object, QStringLiteral("Description")).toString();
    node.role = call(bus, object, kAccessible, QStringLiteral("GetRoleName")).arguments().value(0).toString();
    node.states = states(bus, object);
    node.extents = extents(bus, object);
    // A spin box is read as its text too: the number with its unit, or the
    // word shown for none.
    if (node.role == QLatin1String("text") || node.role == QLatin1String("entry")
        || node.role == QLatin1String("password text") || node.role == QLatin1String("spin box")
        || node.role == QLatin1String("spin button"))
        node.text = text(bus, object);
    // A drop-down list's items are many and never what a test reads.
    if (depth < kMaxDepth && node.role != QLatin1String("combo box")) {
        for (const ObjectRef& child : children(bus, object))
            node.children.append(read(bus, child, depth + 1));
    }
    return node;
}

}  // namespace

// Pre-order: a node before its descendants, and all of one child's matches before the next
// child's. The pointers point into this tree and are only good while it is neither changed nor
// destroyed.
QList<const AccessibleNode*> AccessibleNode::findAll(const std::function<bool(const AccessibleNode&)>& match) const
{
    QList<const AccessibleNode*> found;
    if (match(*this))
        found.append(this);
    for (const AccessibleNode& child : children)
        found += child.findAll(match);
    return found;
}

// Two spaces per level, with text and description only when non-empty. Example: an enabled label
// "OK" one level down becomes the line `  label "OK" [enabled]`.
QString AccessibleNode::dump(int depth) const
{
    QString line = QString(depth * 2, QLatin1Char(' ')) + role + QStringLiteral(" \"") + name + QLatin1Char('"');
    if (!text.isEmpty())
        line += QStringLiteral(" text \"") + text + QLatin1Char('"');
    if (!description.isEmpty())
        line += QStringLiteral(" (") + description + QLatin1Char(')');
    line += QStringLiteral(" [") + states.join(QLatin1Char(' ')) + QStringLiteral("]\n");
    for (const AccessibleNode& child : children)
        line += child.dump(depth + 1);
    return line;
}

// Builds the whole match list and returns its first entry, or nullptr when nothing matches.
const AccessibleNode* AccessibleNode::find(const std::function<bool(const AccessibleNode&)>& match) const
{
    const QList<const AccessibleNode*> found = findAll(match);
    return found.isEmpty() ? nullptr : found.first();
}

// Qt keeps named connections for the whole process and connectToBus reuses a name already in use,
// so a fresh name per object keeps several AccessibilityBus objects apart.
AccessibilityBus::AccessibilityBus(const QString& sessionBus)
    : sessionBus_(sessionBus), connectionName_(QUuid::createUuid().toString())
{
}

AccessibilityBus::~AccessibilityBus()
{
    // The held connection is dropped before both named connections are closed; with bus_ never set
    // nothing is closed here.
    if (bus_) {
        bus_.reset();
        QDBusConnection::disconnectFromBus(connectionName_);
        QDBusConnection::disconnectFromBus(connectionName_ + QStringLiteral("-session"));
    }
}

bool AccessibilityBus::connectToAccessibilityBus()
{
    if (bus_ && bus_->isConnected())
        return true;
    const QDBusConnection session = QDBusConnection::connectToBus(sessionBus_, connectionName_ + QStringLiteral("-session"));
    const QDBusMessage reply = session.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
        QStringLiteral("GetAddress")), QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // A failed connect still leaves bus_ set but disconnected, so the next call repeats both steps
    // under the same name.
    bus_ = QDBusConnection::connectToBus(reply.arguments().first().toString(), connectionName_);
    return bus_->isConnected();
}

// Up to 400 tries 50 ms apart, about 20 seconds. Ready means the registry root answers
// GetChildren, not merely that the bus connects.
bool AccessibilityBus::waitUntilReady()
{
    for (int tries = 0; tries < 400; ++tries) {
        if (connectToAccessibilityBus()) {
            const QDBusMessage reply = call(*bus_, {kRegistry, kRootPath}, kAccessible, QStringLiteral("GetChildren"));
            if (reply.type() == QDBusMessage::ReplyMessage)
                return true;
        }
        QThread::msleep(50);
    }
    return false;
}

// Empty when the bus cannot be reached or no application matches. If several registered
// applications share the name, the windows of all of them are returned.
QList<AccessibleNode> AccessibilityBus::windows(const QString& application)
{
    QList<AccessibleNode> found;
    if (!connectToAccessibilityBus())
        return found;
    for (const ObjectRef& app : children(*bus_, {kRegistry, kRootPath})) {
        if (property(*bus_, app, QStringLiteral("Name")).toString() != application)
            continue;
        for (const ObjectRef& window : children(*bus_, app))
            found.append(read(*bus_, window, 0));
    }
    return found;
}

}  // namespace lumetta::blackbox
