/*
 * Splits logind's single PrepareForSleep signal into willSleep and didWake. The subscription is
 * made once, in the constructor, and after that Qt's event loop delivers each change to the
 * private slot.
 */
#include "PowerEvents.h"

#include <QDBusConnection>

namespace vt {

namespace {

class LogindPowerEvents final : public PowerEvents {
    Q_OBJECT
public:
    explicit LogindPowerEvents(QObject* parent) : PowerEvents(parent)
    {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (bus.isConnected()) {
            // QtDBus finds the slot by its text signature at run time, so its name and bool
            // parameter must stay in step with this string.
            bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                        SLOT(prepareForSleep(bool)));
        }
    }

private slots:
    void prepareForSleep(bool starting)
    {
        if (starting) {
            emit willSleep();
        } else {
            emit didWake();
        }
    }
};

} // namespace

std::unique_ptr<PowerEvents> PowerEvents::system(QObject* parent)
{
    return std::make_unique<LogindPowerEvents>(parent);
}

} // namespace vt

#include "PowerEvents.moc"
