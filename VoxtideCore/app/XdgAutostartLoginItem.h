#pragma once

#include "app/LoginItemService.h"

#include <QString>
#include <QStringList>

#include <optional>

// The login item as the desktops that follow XDG autostart keep it: a
// desktop entry "voxtide.desktop" in the user's autostart folder
// ($XDG_CONFIG_HOME/autostart) whose Exec line starts this executable with the login-item
// argument. An entry of the same name in a system folder ($XDG_CONFIG_DIRS) counts as
// well unless the user's entry hides it; an entry marked Hidden, or switched off by the
// desktop's own startup settings (X-GNOME-Autostart-enabled=false), does not start the app.
//
// Main thread only; it keeps nothing but the folders and reads the files every time.
class XdgAutostartLoginItem final : public LoginItemService
{
public:
    static constexpr char entryFileName[] = "voxtide.desktop";

    // Empty folders mean the environment's: $XDG_CONFIG_HOME (else ~/.config) and
    // $XDG_CONFIG_DIRS (else /etc/xdg), each with "autostart" below it.
    explicit XdgAutostartLoginItem(QString executablePath, QString userFolder = {}, QStringList systemFolders = {});

    [[nodiscard]] QString entryPath() const;
    // The entry registerItem() writes.
    [[nodiscard]] QString entryText() const;

    [[nodiscard]] bool isEnabled() const override;
    void registerItem() override;
    void unregisterItem() override;
    // The user's autostart folder, which the desktop's file manager opens.
    [[nodiscard]] QUrl settingsURL() const override;

private:
    // The entry that decides: the user's, else the first system folder's.
    [[nodiscard]] std::optional<QString> effectiveEntry() const;
    [[nodiscard]] bool systemEntryStarts() const;
    void writeEntry(const QString &text) const;

    QString m_executable;
    QString m_userFolder;
    QStringList m_systemFolders;
};
