/*
 * Checks where the reduce-motion, reduce-transparency and dark-appearance settings come from:
 * environment variables first, then the desktop's settings portal, then defaults. A fake portal is
 * served from a second D-Bus connection, so the object under test reaches it over the bus as it
 * would a real one. Its answers and change signals arrive asynchronously, so the portal tests pump
 * the event loop until a setting flips. The last test covers the application-wide instance and how
 * a replacement is installed and removed.
 */
#include "platform/Accessibility.h"
#include "platform/DesktopAccessibility.h"

#include "support/EventLoop.h"
#include "support/FixedAccessibility.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <map>

using namespace vt;

namespace {

// The desktop settings portal, on its own connection to the test's bus.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Keyed by settings group, then key. Writing here directly tells nobody, which suits values
    // set before the reader exists; later changes go through PortalBus::change().
    std::map<std::pair<QString, QString>, QVariant> values;

public slots:
    // D-Bus callers find this slot by its name and argument types, so renaming it would break the
    // lookup.
    QDBusVariant Read(const QString& group, const QString& key)
    {
        const auto found = values.find({group, key});
        // Read answers the value wrapped in a second variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(found == values.end() ? QVariant() : found->second)));
    }
};

// Puts the fake portal on the session bus for one test. The connection name "portal" is shared by
// all instances, so only one may live at a time.
struct PortalBus {
    QDBusConnection connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
    FakePortal portal;

    // The object is registered before the service name, so a client that sees the name already
    // finds something to call. A failure of either step gives false.
    bool start()
    {
        return connection.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                         QDBusConnection::ExportAllSlots)
            && connection.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }

    // The value is stored before the signal goes out, so a listener that answers the signal with a
    // new Read gets the same value.
    void change(const QString& group, const QString& key, const QVariant& value)
    {
        portal.values[{group, key}] = value;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        // The signal carries the value in a single variant, unlike the reply of Read, which wraps
        // it twice.
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        connection.send(signal);
    }

    // The name and object are withdrawn while portal still exists. Dropping the connection name
    // lets the next PortalBus open a connection of its own.
    ~PortalBus()
    {
        connection.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        connection.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    }
};

// Sets variables for the length of a scope and unsets them at its end, so an override cannot leak
// into the next test.
struct Environment {
    explicit Environment(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const auto& [name, value] : values) {
            names.push_back(name);
            qputenv(name, value);
        }
    }
    ~Environment()
    {
        for (const char* name : names) {
            qunsetenv(name);
        }
    }
    // Only the pointers are kept, so the names must outlive this object; the tests pass string
    // literals.
    std::vector<const char*> names;
};

} // namespace

TEST(DesktopAccessibility, TheEnvironmentOverridesEachSetting)
{
    {
        Environment environment{
            {"VT_REDUCE_MOTION", "1"}, {"VT_REDUCE_TRANSPARENCY", "1"}, {"VT_COLOR_SCHEME", "dark"}};
        DesktopAccessibility accessibility;
        EXPECT_TRUE(accessibility.reduceMotion());
        EXPECT_TRUE(accessibility.reduceTransparency());
        EXPECT_TRUE(accessibility.darkAppearance());
    }
    {
        // The opposite values show that "0" is an override too and not the same as unset: without
        // it, reduceTransparency would be true on the test platform.
        Environment environment{
            {"VT_REDUCE_MOTION", "0"}, {"VT_REDUCE_TRANSPARENCY", "0"}, {"VT_COLOR_SCHEME", "light"}};
        DesktopAccessibility accessibility;
        EXPECT_FALSE(accessibility.reduceMotion());
        EXPECT_FALSE(accessibility.reduceTransparency());
        EXPECT_FALSE(accessibility.darkAppearance());
    }
}

TEST(DesktopAccessibility, WithoutACompositingManagerTransparencyIsReduced)
{
    // The offscreen platform has no X server, so nothing composites.
    DesktopAccessibility accessibility;
    EXPECT_TRUE(accessibility.reduceTransparency());
    EXPECT_FALSE(accessibility.blursBehind());
    EXPECT_FALSE(accessibility.reduceMotion()) << "animations are on when no desktop says otherwise";
}

TEST(DesktopAccessibility, ReadsAndFollowsTheSettingsPortal)
{
    PortalBus bus;
    ASSERT_TRUE(bus.start());
    // The portal's setting has the opposite sense: animations disabled means motion is reduced.
    // For color-scheme, 1 stands for dark and 2 for light, sent as unsigned integers.
    bus.portal.values[{QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations")}] = false;
    bus.portal.values[{QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme")}] = 2u;

    DesktopAccessibility accessibility;
    int changed = 0;
    QObject::connect(&accessibility, &Accessibility::changed, [&] { ++changed; });
    ASSERT_TRUE(vt::test::pumpUntil([&] { return accessibility.reduceMotion(); }));
    EXPECT_FALSE(accessibility.darkAppearance());

    bus.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1u);
    ASSERT_TRUE(vt::test::pumpUntil([&] { return accessibility.darkAppearance(); }));
    bus.change(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), true);
    ASSERT_TRUE(vt::test::pumpUntil([&] { return !accessibility.reduceMotion(); }));
    // A lower bound, since the values read at the start may announce changes of their own besides
    // the two made here.
    EXPECT_GE(changed, 2);
}

TEST(DesktopAccessibility, AnOverrideHoldsAgainstThePortal)
{
    PortalBus bus;
    ASSERT_TRUE(bus.start());
    bus.portal.values[{QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations")}] = false;
    auto environment = std::make_unique<Environment>(
        std::initializer_list<std::pair<const char*, const char*>>{{"VT_REDUCE_MOTION", "0"}});
    DesktopAccessibility overridden;
    // The variable is removed once overridden exists, so plain follows the portal while overridden
    // must keep the value it was built with.
    environment.reset();
    // Replies come in order: once the second has its answer, so has the first.
    DesktopAccessibility plain;
    ASSERT_TRUE(vt::test::pumpUntil([&] { return plain.reduceMotion(); }));
    EXPECT_FALSE(overridden.reduceMotion());
}

TEST(Accessibility, TheApplicationSettingsAreTheInstalledOnesOrTheDesktops)
{
    Accessibility& desktop = Accessibility::application();
    EXPECT_NE(dynamic_cast<DesktopAccessibility*>(&desktop), nullptr);
    vt::test::FixedAccessibility fixed;
    Accessibility::setApplication(&fixed);
    EXPECT_EQ(&Accessibility::application(), &fixed);
    int changed = 0;
    QObject::connect(&fixed, &Accessibility::changed, [&] { ++changed; });
    fixed.setReduceMotion(true);
    EXPECT_TRUE(Accessibility::application().reduceMotion());
    EXPECT_EQ(changed, 1);
    // Passing null brings the desktop's instance back. It has to happen before the test ends,
    // because fixed is a local and the application would otherwise keep pointing at it.
    Accessibility::setApplication(nullptr);
    EXPECT_EQ(&Accessibility::application(), &desktop);
}

#include "AccessibilityTest.moc"
