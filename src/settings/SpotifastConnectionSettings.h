#pragma once

#include "SettingsPopover.h"
#include "SettingsServices.h"

#include "core/MusicSnapshot.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;

namespace vt {

class SettingsActionButton;
class SettingsDisclosure;

// The setup popover's content.
class SpotifastSetupHelp : public QWidget {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 360;
    explicit SpotifastSetupHelp(QWidget* parent = nullptr);
};

// The Spotifast card: whether the local connection delivers playback now,
// opening the application, and its setup, briefly in a note and in full in
// a popover behind the information button.
class SpotifastConnectionSettings : public QWidget {
    Q_OBJECT
public:
    explicit SpotifastConnectionSettings(const SettingsServices& services, QWidget* parent = nullptr);
    ~SpotifastConnectionSettings() override;

    static QString statusText(const std::optional<MusicSnapshot>& snapshot);

    QLabel* statusLabel() const { return m_status; }
    QAbstractButton* informationButton() const { return m_information; }
    SettingsActionButton* openButton() const { return m_open; }
    SettingsDisclosure* setup() const { return m_setup; }
    SettingsPopover* setupPopover() const { return m_popover; }
    bool showingSetup() const { return m_popover != nullptr; }

    void sync();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::optional<QUrl> installedApplication() const;
    void showSetup();
    void open();

    SettingsServices m_services;
    QLabel* m_status;
    QAbstractButton* m_information;
    SettingsActionButton* m_open;
    SettingsDisclosure* m_setup;
    QPointer<SettingsPopover> m_popover;
};

// Starts a desktop entry's application with `gio launch` and an argument
// vector, never through a shell; false when it could not start.
bool launchDesktopEntry(const QString& path, const QString& program = QStringLiteral("gio"));

} // namespace vt
