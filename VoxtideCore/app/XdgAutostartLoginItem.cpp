/*
 * Switches starting at login on and off through desktop entry files. Reading looks at the user's
 * entry first and then at the system folders in order, and the first file found decides alone.
 * Registering writes the user's entry; unregistering removes it and, if a system entry would then
 * start the app, writes a hidden one in its place. No state is cached, so changes made by the
 * desktop's settings are seen at the next call.
 */
#include "app/XdgAutostartLoginItem.h"

#include "app/LoginLaunch.h"
#include "app/SchemeHandlerRegistration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>

namespace {

QString userConfigFolder()
{
    // The XDG base directory rules ignore a relative value.
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.config");
}

QStringList systemConfigFolders()
{
    // The order is kept, because the first folder with an entry decides. "/a:b:/c" gives /a and
    // /c; a value with no absolute folder at all falls back to the default just as an unset one
    // does.
    QStringList folders;
    for (const QString &folder : qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder))
            folders.append(folder);
    }
    if (folders.isEmpty())
        folders.append(QStringLiteral("/etc/xdg"));
    return folders;
}

// The value of `key` in the entry's [Desktop Entry] group; none when absent. Only the
// keys read here are plain booleans, so no escapes need undoing.
std::optional<QString> entryValue(const QString &text, QLatin1StringView key)
{
    // Keys in other groups, such as desktop actions, must not count, so each group header switches
    // this on or off.
    bool inMainGroup = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            inMainGroup = line == u"[Desktop Entry]";
            continue;
        }
        if (!inMainGroup || line.startsWith(u'#'))
            continue;
        // Split at the first equals sign, with spaces around it allowed: "Hidden = true" gives
        // "true". A line with nothing before the sign is passed over, and the first match wins.
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0 && line.first(equals).trimmed() == key)
            return line.sliced(equals + 1).trimmed().toString();
    }
    return std::nullopt;
}

// Whether a desktop that reads the entry starts the program at login.
bool entryStarts(const QString &text)
{
    if (!text.contains(QLatin1StringView("[Desktop Entry]")))
        return false;
    // An absent key compares unequal to any text, so an entry with neither key starts the app: it
    // is not hidden and not switched off.
    if (entryValue(text, QLatin1StringView("Hidden")) == u"true")
        return false;
    return entryValue(text, QLatin1StringView("X-GNOME-Autostart-enabled")) != u"false";
}

std::optional<QString> readEntry(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(QString executablePath, QString userFolder, QStringList systemFolders)
    : m_executable(std::move(executablePath))
    , m_userFolder(userFolder.isEmpty() ? userConfigFolder() + QStringLiteral("/autostart") : std::move(userFolder))
{
    // Folders passed in are used as they stand; only those from the environment get "/autostart"
    // added.
    if (systemFolders.isEmpty()) {
        for (const QString &folder : systemConfigFolders())
            m_systemFolders.append(folder + QStringLiteral("/autostart"));
    } else {
        m_systemFolders = std::move(systemFolders);
    }
}

QString XdgAutostartLoginItem::entryPath() const
{
    return m_userFolder + u'/' + QLatin1StringView(entryFileName);
}

QString XdgAutostartLoginItem::entryText() const
{
    // Both place markers are filled in one arg() call, so a "%2" in the executable's path is not
    // replaced by the login argument.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Voxtide\n"
                          "Comment=Opens Voxtide in the tray, with no window, when you log in\n"
                          "Exec=%1 %2\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(SchemeHandlerRegistration::execArgument(m_executable), LoginLaunch::argument);
}

std::optional<QString> XdgAutostartLoginItem::effectiveEntry() const
{
    // A user entry that exists but cannot be read gives empty text, which entryStarts() takes as
    // not starting. It still masks the system entries, as none of them is looked at.
    if (QFileInfo::exists(entryPath()))
        return readEntry(entryPath()).value_or(QString());
    for (const QString &folder : m_systemFolders) {
        const QString path = folder + u'/' + QLatin1StringView(entryFileName);
        if (QFileInfo::exists(path))
            return readEntry(path).value_or(QString());
    }
    return std::nullopt;
}

bool XdgAutostartLoginItem::systemEntryStarts() const
{
    // The same search without the user's entry. The first file found settles it, even if an entry
    // in a later folder would start the app.
    for (const QString &folder : m_systemFolders) {
        const QString path = folder + u'/' + QLatin1StringView(entryFileName);
        if (QFileInfo::exists(path))
            return entryStarts(readEntry(path).value_or(QString()));
    }
    return false;
}

bool XdgAutostartLoginItem::isEnabled() const
{
    const std::optional<QString> entry = effectiveEntry();
    return entry && entryStarts(*entry);
}

void XdgAutostartLoginItem::writeEntry(const QString &text) const
{
    if (!QDir().mkpath(m_userFolder))
        throw LoginItemError(QStringLiteral("The folder %1 could not be made.").arg(m_userFolder));
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
    // leaves the earlier entry whole and no half-written one is seen.
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw LoginItemError(QStringLiteral("%1 could not be written: %2").arg(entryPath(), file.errorString()));
}

void XdgAutostartLoginItem::registerItem()
{
    // Replaces whatever entry the user has, including a hidden one left by unregisterItem(), and
    // so turns the login item on again.
    writeEntry(entryText());
}

void XdgAutostartLoginItem::unregisterItem()
{
    const bool userEntry = QFileInfo::exists(entryPath());
    // With no user entry, there is work only if a system entry starts the app. An existing user
    // entry is removed even when it is switched off.
    if (!userEntry && !isEnabled())
        return;
    if (userEntry) {
        QFile file(entryPath());
        if (!file.remove())
            throw LoginItemError(QStringLiteral("%1 could not be removed: %2").arg(entryPath(), file.errorString()));
    }
    // An entry the system installed would start the app again: the user's hidden entry of
    // the same name is how XDG autostart turns it off for this user.
    if (systemEntryStarts())
        writeEntry(QStringLiteral("[Desktop Entry]\nType=Application\nName=Voxtide\nHidden=true\n"));
}

QUrl XdgAutostartLoginItem::settingsURL() const
{
    // The folder is not made here but in writeEntry(), so it may not exist before the first entry
    // is written.
    return QUrl::fromLocalFile(m_userFolder);
}
