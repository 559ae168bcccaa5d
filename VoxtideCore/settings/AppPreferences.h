#pragma once

#include "model/AudioInputKind.h"
#include "settings/AppearanceChoice.h"
#include "settings/CaptionDisplayMode.h"
#include "settings/CaptionPanelFrames.h"
#include "settings/CaptionTextSize.h"
#include "settings/ShortcutTable.h"

#include <QLatin1StringView>
#include <QObject>
#include <QString>
#include <array>
#include <optional>

class UserDefaults;

// The user-defaults keys of the settings, exactly as other installations store them.
namespace PreferenceKey {

inline constexpr QLatin1StringView launchAtLogin{"preferences.general.launchAtLogin"};
inline constexpr QLatin1StringView showsMenuBarIcon{"preferences.general.showsMenuBarIcon"};
inline constexpr QLatin1StringView appearance{"preferences.general.appearance"};
inline constexpr QLatin1StringView confirmsBeforeStopping{"preferences.general.confirmsBeforeStopping"};
inline constexpr QLatin1StringView selectedMicrophoneID{"selectedMicrophoneID"};
inline constexpr QLatin1StringView defaultInputKind{"preferences.audio.defaultInputKind"};
inline constexpr QLatin1StringView textSize{"preferences.captions.textSize"};
inline constexpr QLatin1StringView displayMode{"preferences.captions.displayMode"};
inline constexpr QLatin1StringView showsTimestamps{"preferences.captions.showsTimestamps"};
inline constexpr QLatin1StringView enhancedTranslation{"preferences.translation.enhanced"};
inline constexpr QLatin1StringView captionsPanelOpacity{"preferences.captions.panelOpacity"};
inline constexpr QLatin1StringView captionsPanelOnAllSpaces{"preferences.captions.panelOnAllSpaces"};
inline constexpr QLatin1StringView captionsPanelRemembersPosition{"preferences.captions.panelRemembersPosition"};
inline constexpr QLatin1StringView captionsPanelFrames{"preferences.captions.frames"};
inline constexpr QLatin1StringView shortcuts{"preferences.shortcuts"};
inline constexpr QLatin1StringView sidebarCollapsed{"workbench.sidebar.collapsed"};
inline constexpr QLatin1StringView sidebarWidth{"workbench.sidebar.width"};
inline constexpr QLatin1StringView allRecordingsExpanded{"mac.sidebar.allRecordings.expanded"};
inline constexpr QLatin1StringView allNotesExpanded{"mac.sidebar.allNotes.expanded"};
inline constexpr QLatin1StringView quickNoteCollapsed{"workbench.quickNote.collapsed"};
inline constexpr QLatin1StringView quickNoteHeight{"preferences.quickNote.height"};

// Every key the store manages, in its fixed order: a reset removes and announces them
// in this order.
inline constexpr std::array managed{
    launchAtLogin,
    showsMenuBarIcon,
    appearance,
    confirmsBeforeStopping,
    selectedMicrophoneID,
    defaultInputKind,
    textSize,
    displayMode,
    showsTimestamps,
    enhancedTranslation,
    captionsPanelOpacity,
    captionsPanelOnAllSpaces,
    captionsPanelRemembersPosition,
    captionsPanelFrames,
    shortcuts,
    sidebarCollapsed,
    sidebarWidth,
    allRecordingsExpanded,
    allNotesExpanded,
    quickNoteCollapsed,
    quickNoteHeight,
};

} // namespace PreferenceKey

// The one store of user settings. Each setting is a typed property over the user
// defaults: a read goes to them every time (so every store over the same defaults
// reads the same values), a write goes straight to them. A key that is absent or
// holds a value of another kind reads as the setting's default; nothing here fails.
//
// Main thread only.
class AppPreferences final : public QObject
{
    Q_OBJECT

public:
    static constexpr bool defaultLaunchAtLogin = false;
    static constexpr bool defaultShowsMenuBarIcon = true;
    static constexpr AppearanceChoice defaultAppearance = AppearanceChoice::system;
    static constexpr bool defaultConfirmsBeforeStopping = false;
    static constexpr AudioInputKind defaultDefaultInputKind = AudioInputKind::microphone;
    static constexpr CaptionTextSize defaultTextSize = CaptionTextSize::m;
    static constexpr CaptionDisplayMode defaultDisplayMode = CaptionDisplayMode::sourceAndTranslation;
    static constexpr bool defaultShowsTimestamps = true;
    static constexpr bool defaultEnhancedTranslation = true;
    static constexpr double defaultCaptionsPanelOpacity = 0.92;
    static constexpr double minimumCaptionsPanelOpacity = 0.5;
    static constexpr double maximumCaptionsPanelOpacity = 1.0;
    static constexpr bool defaultCaptionsPanelOnAllSpaces = true;
    static constexpr bool defaultCaptionsPanelRemembersPosition = true;
    static constexpr bool defaultSidebarCollapsed = false;
    static constexpr double defaultSidebarWidth = 270;
    static constexpr bool defaultAllRecordingsExpanded = true;
    static constexpr bool defaultAllNotesExpanded = true;
    static constexpr bool defaultQuickNoteCollapsed = false;
    static constexpr double defaultQuickNoteHeight = 0; // not yet sized

    // Reads and writes nothing; `defaults` must outlive the store.
    explicit AppPreferences(UserDefaults &defaults, QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(AppPreferences)

    [[nodiscard]] bool launchAtLogin() const;
    void setLaunchAtLogin(bool value);

    // Shown whatever the stored choice says while the icon is required (see
    // isMenuBarIconRequired()); while required, the stored choice cannot be turned off.
    // A write of the value it already reads stores and announces nothing.
    [[nodiscard]] bool showsMenuBarIcon() const;
    void setShowsMenuBarIcon(bool value);

    [[nodiscard]] AppearanceChoice appearance() const;
    void setAppearance(AppearanceChoice value);

    [[nodiscard]] bool confirmsBeforeStopping() const;
    void setConfirmsBeforeStopping(bool value);

    // None removes the key.
    [[nodiscard]] std::optional<QString> selectedMicrophoneID() const;
    void setSelectedMicrophoneID(const std::optional<QString> &value);

    [[nodiscard]] AudioInputKind defaultInputKind() const;
    void setDefaultInputKind(AudioInputKind value);
    // Sets the kind only while nothing at all is stored under its key, not even an
    // unreadable value.
    void seedDefaultInputKindIfUnset(AudioInputKind kind);

    [[nodiscard]] CaptionTextSize textSize() const;
    void setTextSize(CaptionTextSize value);

    [[nodiscard]] CaptionDisplayMode displayMode() const;
    void setDisplayMode(CaptionDisplayMode value);

    [[nodiscard]] bool showsTimestamps() const;
    void setShowsTimestamps(bool value);

    [[nodiscard]] bool enhancedTranslation() const;
    void setEnhancedTranslation(bool value);

    // Clamped to 0.5 ... 1.0 on read and on write; NaN counts as 0.5.
    [[nodiscard]] double captionsPanelOpacity() const;
    void setCaptionsPanelOpacity(double value);

    [[nodiscard]] bool captionsPanelOnAllSpaces() const;
    void setCaptionsPanelOnAllSpaces(bool value);

    [[nodiscard]] bool captionsPanelRemembersPosition() const;
    void setCaptionsPanelRemembersPosition(bool value);

    // Stored as JSON byte data; data that do not decode read as an empty table and stay
    // stored until the next write. A table that cannot be encoded removes the key.
    [[nodiscard]] CaptionPanelFrames captionsPanelFrames() const;
    void setCaptionsPanelFrames(const CaptionPanelFrames &value);

    // Stored as JSON byte data, with the same rules as the frames.
    [[nodiscard]] ShortcutTable shortcuts() const;
    void setShortcuts(const ShortcutTable &value);

    [[nodiscard]] bool sidebarCollapsed() const;
    void setSidebarCollapsed(bool value);

    [[nodiscard]] double sidebarWidth() const;
    void setSidebarWidth(double value);

    [[nodiscard]] bool allRecordingsExpanded() const;
    void setAllRecordingsExpanded(bool value);

    [[nodiscard]] bool allNotesExpanded() const;
    void setAllNotesExpanded(bool value);

    [[nodiscard]] bool quickNoteCollapsed() const;
    void setQuickNoteCollapsed(bool value);

    [[nodiscard]] double quickNoteHeight() const;
    void setQuickNoteHeight(double value);

    // In memory only, false when the store is made: set when the application was
    // started as a login item, so the menu-bar icon stays reachable for this run.
    [[nodiscard]] bool forcesMenuBarIconForThisLaunch() const;
    void setForcesMenuBarIconForThisLaunch(bool value);

    // True while launchAtLogin or the force flag is on.
    [[nodiscard]] bool isMenuBarIconRequired() const;

    // Removes every managed key, stores "microphone" as the default input kind, then
    // announces every managed key in order. The force flag and keys kept by other
    // parts of the application are left alone.
    void resetAll();

signals:
    // The setting under `key` may read differently now. Sent after every write of it
    // (even of an equal value, except for the menu-bar icon), after a reset, and for
    // the menu-bar icon also after a write of launchAtLogin or a change of the force
    // flag, which its read consults. Each store announces only its own writes.
    void changed(const QString &key);
    // Sent only when the flag's value changes.
    void forcesMenuBarIconForThisLaunchChanged();

private:
    [[nodiscard]] bool boolean(QLatin1StringView key, bool fallback) const;
    [[nodiscard]] double number(QLatin1StringView key, double fallback) const;
    [[nodiscard]] std::optional<QString> text(QLatin1StringView key) const;
    template <typename E>
    [[nodiscard]] E enumeration(QLatin1StringView key, E fallback) const;
    [[nodiscard]] std::optional<QByteArray> data(QLatin1StringView key) const;

    // The last JSON data a table was decoded from, with the result, so reading data
    // that have not changed costs a comparison instead of a parse (the shortcut table
    // is read on key events). The data themselves are still read every time.
    template <typename Table>
    struct DecodedTable
    {
        QByteArray json;
        Table table;
    };
    template <typename Table>
    [[nodiscard]] Table table(QLatin1StringView key, DecodedTable<Table> &last,
                              Table (*decode)(const QByteArray &)) const;

    // The one writer: stores the value, or removes the key when there is none, and
    // announces the key.
    void store(QLatin1StringView key, const std::optional<QVariant> &value);

    UserDefaults &m_defaults;
    bool m_forcesMenuBarIconForThisLaunch = false;
    mutable DecodedTable<CaptionPanelFrames> m_lastFrames;
    mutable DecodedTable<ShortcutTable> m_lastShortcuts;
};
