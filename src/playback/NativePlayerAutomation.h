#pragma once

#include "AppleEventConnection.h"
#include "SystemMediaTransport.h"
#include "core/CancelToken.h"
#include "core/Clock.h"
#include "core/MusicSnapshot.h"
#include "core/SerialExecutor.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace vt {

// Reads and drives Music and the Spotify desktop player with raw Apple
// Events, one property at a time, under tight time limits. Every operation
// runs on the instance's own executor, one at a time; callers co_await it.
// Failures are AutomationError (ready sentences), AppleEventError (the event
// system's own) or vt::Cancelled.
class NativePlayerAutomation {
public:
    enum class Player { spotify, music };

    using Value = AppleEventValue;
    // (bundle identifier, property code, container property code, timeout seconds)
    using ReadValue = std::function<Value(const QString&, const QString&, const std::optional<QString>&, double)>;
    // (bundle identifier, ask) -> status
    using Permission = std::function<std::int32_t(const QString&, bool)>;
    using ReadArtwork = std::function<std::optional<QByteArray>(const QString&)>;

    static constexpr double snapshotBudget = 2.0;
    static constexpr qsizetype artworkByteLimit = 20 * 1024 * 1024;

    // Empty closures stand for the real Apple Event operations over
    // `transport`. The closures are called on the executor's thread.
    NativePlayerAutomation(AppleEventTransport& transport, Clock& clock, ReadValue readValue = {},
                           Permission permission = {}, ReadArtwork readArtwork = {});

    NativePlayerAutomation(const NativePlayerAutomation&) = delete;
    NativePlayerAutomation& operator=(const NativePlayerAutomation&) = delete;

    // The platform transport and the system clock; lives as long as the application.
    static NativePlayerAutomation& shared();

    // Fails with the permission message unless the status is 0.
    QCoro::Task<void> requirePermission(Player player, bool ask, CancelToken token = {});
    // The current track and play state, within a 2-second budget.
    QCoro::Task<MusicSnapshot> snapshot(Player player, CancelToken token = {});
    QCoro::Task<void> command(SystemMediaTransport::Command command, Player player, std::optional<double> position,
                              CancelToken token = {});
    // Raw artwork of Music's current track while it is still `trackID`.
    QCoro::Task<std::optional<QByteArray>> musicArtwork(QString trackID, CancelToken token = {});

    static QString bundleIdentifier(Player player);
    static QString displayName(Player player);
    static PlaybackSource source(Player player);
    static QString permissionMessage(Player player, std::int32_t status);

private:
    void requirePermissionNow(Player player, bool ask);
    MusicSnapshot snapshotNow(Player player, const CancelToken& token);
    void commandNow(SystemMediaTransport::Command command, Player player, std::optional<double> position);
    std::optional<QByteArray> musicArtworkNow(const QString& trackID, const CancelToken& token);

    AppleEventTransport& m_transport;
    Clock& m_clock;
    ReadValue m_readValue;
    Permission m_permission;
    ReadArtwork m_readArtwork;
    SerialExecutor m_executor;
};

} // namespace vt
