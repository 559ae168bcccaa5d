#include "settings/UserDefaults.h"

#include "foundation/AfterFirstPaint.h"
#include "foundation/PrivateFiles.h"
#include "settings/JsonSettingsFormat.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <optional>
#include <system_error>

Q_LOGGING_CATEGORY(userDefaultsLog, "com.voxtide.settings")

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

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "<name>.unreadable", then "<name>.unreadable.2", ".3" and on: an earlier copy is never
// written over. The same bytes already kept are not kept twice. None when no copy could
// be made.
std::optional<QString> keepCopy(const QString &filePath, const QByteArray &bytes)
{
    const QString first = filePath + QStringLiteral(".unreadable");
    for (int number = 1;; ++number) {
        const QString copy = number == 1 ? first : first + u'.' + QString::number(number);
        if (QFileInfo::exists(copy)) {
            if (contentsOf(copy) == bytes)
                return copy;
            continue;
        }
        // QFile::copy keeps the original's private modes and never replaces a file.
        if (QFile::copy(filePath, copy))
            return copy;
        return std::nullopt;
    }
}

// A file that is not JSON is kept beside itself and replaced by what still reads of it,
// so that the loss happens, and is told, once. True when it was damaged.
bool recoverDamagedFile(const QString &filePath)
{
    const QByteArray bytes = contentsOf(filePath);
    const JsonSettingsFormat::FileContents contents = JsonSettingsFormat::read(bytes);
    if (!contents.damaged)
        return false;
    const std::optional<QString> copy = keepCopy(filePath, bytes);
    if (!copy) {
        // Without a copy the damaged file stays as it is: what reads of it is used, and
        // the next save (which would replace it) may find a place for the copy.
        qCWarning(userDefaultsLog) << "The settings file" << filePath
                                   << "could not be read, and no copy of it could be kept";
        return true;
    }
    QSaveFile file(filePath);
    const QByteArray salvaged = JsonSettingsFormat::encode(contents.map);
    const bool rewritten = file.open(QIODevice::WriteOnly) && file.write(salvaged) == salvaged.size()
                           && file.commit();
    qCWarning(userDefaultsLog).nospace()
        << "The settings file " << filePath << " could not be read; it was kept as " << *copy << ". "
        << contents.map.size() << " settings were recovered, the others are back to their defaults"
        << (rewritten ? "." : " (the recovered file could not be written yet).");
    return true;
}

} // namespace

// QSettings writes its changes on the next turn of the event loop: the whole file rewritten
// and synced to disk, some 4 ms that a very first launch (which stores its anonymous owner)
// would spend before its window's first paint. While the start holds that paint's gate the
// write waits for it; the values are in memory at once, for every reader in the process, and
// a QSettings that goes away first writes what it holds.
class UserDefaults::WriteAfterFirstPaint final : public QObject
{
public:
    explicit WriteAfterFirstPaint(QSettings &settings)
        : m_settings(settings)
    {
        settings.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::UpdateRequest || !AfterFirstPaint::isHeld())
            return QObject::eventFilter(watched, event);
        // QSettings asks for no other turn while a change waits, so this one must write.
        if (!m_waiting) {
            m_waiting = true;
            AfterFirstPaint::run(this, [this] {
                m_waiting = false;
                m_settings.sync();
            });
        }
        return true;
    }

private:
    QSettings &m_settings;
    bool m_waiting = false;
};

UserDefaults::UserDefaults(const QString &filePath)
{
    preparePrivateFile(filePath);
    m_wasReset = recoverDamagedFile(filePath);
    m_settings = std::make_unique<QSettings>(filePath, JsonSettingsFormat::format());
    m_writeAfterFirstPaint = std::make_unique<WriteAfterFirstPaint>(*m_settings);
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
    QVariant value = m_settings->value(key);
    if (JsonSettingsFormat::isUnreadableEntry(value))
        return {};
    return value;
}

bool UserDefaults::contains(QAnyStringView key) const
{
    return m_settings->contains(key) && !JsonSettingsFormat::isUnreadableEntry(m_settings->value(key));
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
