#include "settings/UserDefaults.h"

#include "foundation/PrivateFiles.h"
#include "settings/JsonSettingsFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <system_error>

namespace {

constexpr QFile::Permissions privateFile = QFile::ReadOwner | QFile::WriteOwner;

// QSettings would create the folder and the file with the umask's modes; making them
// first, private, means no byte of the settings is ever readable by others. A folder
// or file already there is narrowed to the same modes.
void preparePrivateFile(const QString &filePath)
{
    try {
        PrivateFiles::makePrivateFolder(QFileInfo(filePath).absolutePath());
    } catch (const std::system_error &) {
        // Not fatal here: QSettings reports the file it cannot write through status().
    }

    QFile file(filePath);
    if (!file.exists())
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly, privateFile);
    else
        file.setPermissions(privateFile);
}

void keepUnreadableFile(const QString &filePath)
{
    // The status can be left over from another UserDefaults on the same file in this
    // process; only a file that still fails to read is kept.
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly) || JsonSettingsFormat::decode(file.readAll()))
        return;
    file.close();
    const QString copy = filePath + QStringLiteral(".unreadable");
    QFile::remove(copy);
    QFile::copy(filePath, copy);
}

} // namespace

UserDefaults::UserDefaults(const QString &filePath)
{
    preparePrivateFile(filePath);
    m_settings = std::make_unique<QSettings>(filePath, JsonSettingsFormat::format());
    if (m_settings->status() == QSettings::FormatError)
        keepUnreadableFile(filePath);
}

UserDefaults::~UserDefaults() = default;

QString UserDefaults::standardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Voxtide/Voxtide.json");
}

QString UserDefaults::filePath() const
{
    return m_settings->fileName();
}

QVariant UserDefaults::object(QAnyStringView key) const
{
    return m_settings->value(key);
}

bool UserDefaults::contains(QAnyStringView key) const
{
    return m_settings->contains(key);
}

void UserDefaults::set(QAnyStringView key, const QVariant &value)
{
    m_settings->setValue(key, value);
}

void UserDefaults::remove(QAnyStringView key)
{
    m_settings->remove(key);
}

void UserDefaults::sync()
{
    m_settings->sync();
}

QSettings &UserDefaults::settings()
{
    return *m_settings;
}
