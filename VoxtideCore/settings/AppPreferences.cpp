/*
 * Reads and writes the application's settings as typed values in a UserDefaults store. Getters go
 * through a few typed readers that check the type of what is stored and give a default, an empty
 * table or no value when it does not fit. Stored settings are written by store(), which announces
 * the key once the write is done; resetAll() instead clears everything first and announces
 * afterwards. Whether the menu-bar icon shows is computed from its own stored value, launch at
 * login and a flag held only in memory, so a change of either of the others announces the icon's
 * key too.
 */
#include "settings/AppPreferences.h"

#include "foundation/JsonCoding.h"
#include "settings/UserDefaults.h"

#include <algorithm>
#include <cmath>

namespace {

// max(value, 0.5), then min(that, 1.0). NaN fails every comparison and would come
// out of both (and out of std::clamp) unchanged, so it is given the lower bound first.
double clampedOpacity(double value)
{
    if (std::isnan(value))
        return AppPreferences::minimumCaptionsPanelOpacity;
    return std::min(std::max(value, AppPreferences::minimumCaptionsPanelOpacity),
                    AppPreferences::maximumCaptionsPanelOpacity);
}

// Booleans and numeric text are left out on purpose: QVariant would convert both, and a stored
// true would then read as 1.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

AppPreferences::AppPreferences(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
}

// --- reading --------------------------------------------------------------

bool AppPreferences::boolean(QLatin1StringView key, bool fallback) const
{
    // Only a stored Boolean counts: the text "true" or the number 1 is not one.
    const QVariant value = m_defaults.object(key);
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

// Checks the type but not the range; a caller that needs limits, as the panel opacity does,
// applies them itself.
double AppPreferences::number(QLatin1StringView key, double fallback) const
{
    const QVariant value = m_defaults.object(key);
    return isNumber(value) ? value.toDouble() : fallback;
}

std::optional<QString> AppPreferences::text(QLatin1StringView key) const
{
    // A stored number reads as its decimal text.
    const QVariant value = m_defaults.object(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    // Taken before the isNumber() branch, which accepts these types too. The shortest form that
    // reads back as the same double is used, so 2.5 gives "2.5" and 3.0 gives "3".
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (isNumber(value))
        return value.toString();
    // A missing key, a Boolean or a byte array has no text, which sends enumeration() to its
    // fallback.
    return std::nullopt;
}

// Goes through the stored raw text. Text that matches no enumerator gives the fallback, and the
// stored value is left as it is.
template <typename E>
E AppPreferences::enumeration(QLatin1StringView key, E fallback) const
{
    if (const auto raw = text(key)) {
        if (const auto e = fromRawValue<E>(*raw))
            return *e;
    }
    return fallback;
}

std::optional<QByteArray> AppPreferences::data(QLatin1StringView key) const
{
    const QVariant value = m_defaults.object(key);
    // Stored text is refused as well, although toByteArray() would convert it.
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

// Keeps the last bytes seen together with their decoded table in `last`, so that repeated reads of
// an unchanged setting skip the decoding. Comparing bytes is what keeps the copy current: setters
// need not touch it. A missing key gives an empty table and leaves `last` alone.
template <typename Table>
Table AppPreferences::table(QLatin1StringView key, DecodedTable<Table> &last,
                            Table (*decode)(const QByteArray &)) const
{
    const auto json = data(key);
    if (!json)
        return {};
    if (*json != last.json) {
        try {
            last.table = decode(*json);
        } catch (const DecodingError &) {
            last.table = {};
        }
        // Set after a DecodingError too, so bytes that cannot be decoded give an empty table on
        // later reads without another attempt. Any other exception leaves before this line, and
        // the old bytes stay paired with their own table.
        last.json = *json;
    }
    return last.table;
}

// --- writing --------------------------------------------------------------

void AppPreferences::store(QLatin1StringView key, const std::optional<QVariant> &value)
{
    // No value removes the key, so the next read finds it missing and gives the getter's fallback.
    if (value)
        m_defaults.set(key, *value);
    else
        m_defaults.remove(key);
    // Comes after the write, so a listener that reads the setting back gets the new value. It is
    // emitted even when the value is the same as before.
    emit changed(key);
}

// --- settings -------------------------------------------------------------

bool AppPreferences::launchAtLogin() const
{
    return boolean(PreferenceKey::launchAtLogin, defaultLaunchAtLogin);
}

void AppPreferences::setLaunchAtLogin(bool value)
{
    store(PreferenceKey::launchAtLogin, value);
    // showsMenuBarIcon() depends on this setting, so its answer may change although nothing was
    // stored under its key.
    emit changed(PreferenceKey::showsMenuBarIcon);
}

bool AppPreferences::showsMenuBarIcon() const
{
    // Overrides the stored choice without changing it: with false stored, the icon shows while
    // launch at login is on and hides again once that is off, unless the flag forces it.
    if (launchAtLogin() || forcesMenuBarIconForThisLaunch())
        return true;
    return boolean(PreferenceKey::showsMenuBarIcon, defaultShowsMenuBarIcon);
}

void AppPreferences::setShowsMenuBarIcon(bool value)
{
    // Compares with the computed answer, not the stored one: while the icon is required, passing
    // true stores nothing, even if false is stored.
    if (value == showsMenuBarIcon())
        return;
    // Hiding is refused while something requires the icon; no signal is sent.
    if (!value && isMenuBarIconRequired())
        return;
    store(PreferenceKey::showsMenuBarIcon, value);
}

AppearanceChoice AppPreferences::appearance() const
{
    return enumeration(PreferenceKey::appearance, defaultAppearance);
}

void AppPreferences::setAppearance(AppearanceChoice value)
{
    store(PreferenceKey::appearance, rawValue(value));
}

bool AppPreferences::confirmsBeforeStopping() const
{
    return boolean(PreferenceKey::confirmsBeforeStopping, defaultConfirmsBeforeStopping);
}

void AppPreferences::setConfirmsBeforeStopping(bool value)
{
    store(PreferenceKey::confirmsBeforeStopping, value);
}

std::optional<QString> AppPreferences::selectedMicrophoneID() const
{
    return text(PreferenceKey::selectedMicrophoneID);
}

void AppPreferences::setSelectedMicrophoneID(const std::optional<QString> &value)
{
    // No selection becomes a missing key, which the getter reads as no selection again.
    store(PreferenceKey::selectedMicrophoneID, value ? std::optional<QVariant>(*value) : std::nullopt);
}

AudioInputKind AppPreferences::defaultInputKind() const
{
    return enumeration(PreferenceKey::defaultInputKind, defaultDefaultInputKind);
}

void AppPreferences::setDefaultInputKind(AudioInputKind value)
{
    store(PreferenceKey::defaultInputKind, rawValue(value));
}

void AppPreferences::seedDefaultInputKindIfUnset(AudioInputKind kind)
{
    // Goes by the presence of the key, not by whether its value can be read as an input kind.
    if (!m_defaults.contains(PreferenceKey::defaultInputKind))
        setDefaultInputKind(kind);
}

CaptionTextSize AppPreferences::textSize() const
{
    return enumeration(PreferenceKey::textSize, defaultTextSize);
}

void AppPreferences::setTextSize(CaptionTextSize value)
{
    store(PreferenceKey::textSize, rawValue(value));
}

CaptionDisplayMode AppPreferences::displayMode() const
{
    return enumeration(PreferenceKey::displayMode, defaultDisplayMode);
}

void AppPreferences::setDisplayMode(CaptionDisplayMode value)
{
    store(PreferenceKey::displayMode, rawValue(value));
}

bool AppPreferences::showsTimestamps() const
{
    return boolean(PreferenceKey::showsTimestamps, defaultShowsTimestamps);
}

void AppPreferences::setShowsTimestamps(bool value)
{
    store(PreferenceKey::showsTimestamps, value);
}

bool AppPreferences::enhancedTranslation() const
{
    return boolean(PreferenceKey::enhancedTranslation, defaultEnhancedTranslation);
}

void AppPreferences::setEnhancedTranslation(bool value)
{
    store(PreferenceKey::enhancedTranslation, value);
}

double AppPreferences::captionsPanelOpacity() const
{
    // Clamped here as well as in the setter, since the store may hold a number that did not pass
    // through it.
    return clampedOpacity(number(PreferenceKey::captionsPanelOpacity, defaultCaptionsPanelOpacity));
}

void AppPreferences::setCaptionsPanelOpacity(double value)
{
    store(PreferenceKey::captionsPanelOpacity, clampedOpacity(value));
}

bool AppPreferences::captionsPanelOnAllSpaces() const
{
    return boolean(PreferenceKey::captionsPanelOnAllSpaces, defaultCaptionsPanelOnAllSpaces);
}

void AppPreferences::setCaptionsPanelOnAllSpaces(bool value)
{
    store(PreferenceKey::captionsPanelOnAllSpaces, value);
}

bool AppPreferences::captionsPanelRemembersPosition() const
{
    return boolean(PreferenceKey::captionsPanelRemembersPosition, defaultCaptionsPanelRemembersPosition);
}

void AppPreferences::setCaptionsPanelRemembersPosition(bool value)
{
    store(PreferenceKey::captionsPanelRemembersPosition, value);
}

CaptionPanelFrames AppPreferences::captionsPanelFrames() const
{
    return table(PreferenceKey::captionsPanelFrames, m_lastFrames, &CaptionPanelFramesCoding::decode);
}

void AppPreferences::setCaptionsPanelFrames(const CaptionPanelFrames &value)
{
    const auto json = CaptionPanelFramesCoding::encode(value);
    // When the encoder gives no bytes the key is removed, and the getter then returns an empty
    // table.
    store(PreferenceKey::captionsPanelFrames, json ? std::optional<QVariant>(*json) : std::nullopt);
}

ShortcutTable AppPreferences::shortcuts() const
{
    return table(PreferenceKey::shortcuts, m_lastShortcuts, &ShortcutTableCoding::decode);
}

void AppPreferences::setShortcuts(const ShortcutTable &value)
{
    store(PreferenceKey::shortcuts, ShortcutTableCoding::encode(value));
}

bool AppPreferences::sidebarCollapsed() const
{
    return boolean(PreferenceKey::sidebarCollapsed, defaultSidebarCollapsed);
}

void AppPreferences::setSidebarCollapsed(bool value)
{
    store(PreferenceKey::sidebarCollapsed, value);
}

double AppPreferences::sidebarWidth() const
{
    // Stored text or a Boolean gives the default width; a number is returned as stored.
    return number(PreferenceKey::sidebarWidth, defaultSidebarWidth);
}

void AppPreferences::setSidebarWidth(double value)
{
    store(PreferenceKey::sidebarWidth, value);
}

bool AppPreferences::allRecordingsExpanded() const
{
    return boolean(PreferenceKey::allRecordingsExpanded, defaultAllRecordingsExpanded);
}

void AppPreferences::setAllRecordingsExpanded(bool value)
{
    store(PreferenceKey::allRecordingsExpanded, value);
}

bool AppPreferences::allNotesExpanded() const
{
    return boolean(PreferenceKey::allNotesExpanded, defaultAllNotesExpanded);
}

void AppPreferences::setAllNotesExpanded(bool value)
{
    store(PreferenceKey::allNotesExpanded, value);
}

bool AppPreferences::quickNoteCollapsed() const
{
    return boolean(PreferenceKey::quickNoteCollapsed, defaultQuickNoteCollapsed);
}

void AppPreferences::setQuickNoteCollapsed(bool value)
{
    store(PreferenceKey::quickNoteCollapsed, value);
}

double AppPreferences::quickNoteHeight() const
{
    return number(PreferenceKey::quickNoteHeight, defaultQuickNoteHeight);
}

void AppPreferences::setQuickNoteHeight(double value)
{
    store(PreferenceKey::quickNoteHeight, value);
}

// --- menu-bar icon --------------------------------------------------------

bool AppPreferences::forcesMenuBarIconForThisLaunch() const
{
    return m_forcesMenuBarIconForThisLaunch;
}

void AppPreferences::setForcesMenuBarIconForThisLaunch(bool value)
{
    // Unlike store(), stays silent when nothing changes.
    if (value == m_forcesMenuBarIconForThisLaunch)
        return;
    // Held in this object only and never written to the store. It is set before the signals, so
    // listeners that ask for the icon see the new answer.
    m_forcesMenuBarIconForThisLaunch = value;
    emit forcesMenuBarIconForThisLaunchChanged();
    emit changed(PreferenceKey::showsMenuBarIcon);
}

bool AppPreferences::isMenuBarIconRequired() const
{
    // The same condition that makes showsMenuBarIcon() answer true. Keep the two in step, or the
    // setter could store a hidden icon that still shows.
    return launchAtLogin() || forcesMenuBarIconForThisLaunch();
}

// --- reset ----------------------------------------------------------------

void AppPreferences::resetAll()
{
    // The in-memory flag that forces the icon is not touched, so a forced icon still shows after a
    // reset.
    for (const QLatin1StringView key : PreferenceKey::managed)
        m_defaults.remove(key);
    // Present after a reset, so a later seed of the input kind has no effect.
    m_defaults.set(PreferenceKey::defaultInputKind, rawValue(AudioInputKind::microphone));
    // A second pass, so that a listener reading several settings at the first signal already finds
    // all of them reset.
    for (const QLatin1StringView key : PreferenceKey::managed)
        emit changed(key);
}
