#pragma once

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

namespace vt {

class Workspace;

// A music service's icon on the integration cards, 36 x 36 points: a store
// icon shipped with the program for services without a desktop application,
// else the installed application's own icon (from its desktop entry), each
// trimmed of its transparent margin, else a symbol. Hidden from assistive
// technology: the card's text names the service.
class SettingsInstalledAppIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 36;
    static constexpr double storeIconCornerRadius = 7;
    static constexpr double symbolSize = 22;

    enum class Picture { storeIcon, applicationIcon, symbol };

    SettingsInstalledAppIcon(const QString& name, const QString& fallback, const Workspace* workspace = nullptr,
                             QWidget* parent = nullptr);

    // The identifier the service's application is installed under, by the
    // service's display name; nothing for services without one.
    static std::optional<QString> bundleIdentifier(const QString& name);
    // The store icon shipped for the service, from storeIconFolder().
    static std::optional<QImage> suppliedAppStoreIcon(const QString& name);
    // The installed application's desktop entry: by its identifier, else an
    // entry named after the service; never for "macOS Now Playing".
    static std::optional<QUrl> applicationURL(const QString& name, const Workspace& workspace);
    // Where the store icons live: the program's resources, unless a test
    // points elsewhere.
    static QString storeIconFolder();
    static void setStoreIconFolder(const QString& folder);

    // Looks everything up again, as a new evaluation of the card does. An
    // application's icon is read off the main thread and shown when ready.
    void refresh();
    Picture picture() const { return m_picture; }
    const QImage& image() const { return m_image; }
    QString symbol() const;

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    static QCoro::Task<void> showApplicationIcon(QPointer<SettingsInstalledAppIcon> icon, QUrl entry, quint64 lookup);

    QString m_name;
    QString m_fallback;
    const Workspace* m_workspace;
    Picture m_picture = Picture::symbol;
    QImage m_image;
    // Only the newest lookup shows its icon.
    quint64 m_lookup = 0;
};

} // namespace vt
