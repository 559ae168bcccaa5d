/*
 * Finds an exported function by name, first in the running process and then in module files from a
 * list of folders, and keeps either its address or the reasons for failing. entry() runs open()
 * under a once flag, so the result is written once and only read afterwards. The folder list is
 * shared by the modules, and a mutex guards its override.
 */
#include "foundation/LazyModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <optional>
#include <utility>

namespace {

std::mutex &lazyModuleFoldersMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::optional<QStringList> &lazyModuleFolderOverride()
{
    static std::optional<QStringList> folders;
    return folders;
}

// Returns a copy, so the lock is not held while modules are being opened. An override that is an
// empty list still replaces the defaults.
QStringList lazyModuleFolders()
{
    const std::lock_guard lock(lazyModuleFoldersMutex());
    return lazyModuleFolderOverride().value_or(LazyModule::defaultFolders());
}

} // namespace

LazyModule::LazyModule(QString fileName, QByteArray entryName)
    : m_fileName(std::move(fileName))
    , m_entryName(std::move(entryName))
{
}

QStringList LazyModule::defaultFolders()
{
    QStringList folders;
    // Not QCoreApplication::applicationDirPath(): the first caller may be a capture
    // thread, or a program without an application object.
    if (const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(); !executable.isEmpty())
        folders << foldersBeside(executable);
#ifdef VOXTIDE_MODULE_BUILD_DIR
    if (!folders.contains(QStringLiteral(VOXTIDE_MODULE_BUILD_DIR)))
        folders << QStringLiteral(VOXTIDE_MODULE_BUILD_DIR);
#endif
    return folders;
}

QStringList LazyModule::foldersBeside(const QString &executablePath)
{
    const QDir bin = QFileInfo(executablePath).dir();
    // For /opt/bin/app and a relative folder ../lib/x this gives /opt/bin and /opt/lib/x.
    return {bin.path(), QDir::cleanPath(bin.filePath(QStringLiteral(VOXTIDE_MODULE_DIR_FROM_EXECUTABLE)))};
}

void LazyModule::setFoldersForTesting(QStringList folders)
{
    const std::lock_guard lock(lazyModuleFoldersMutex());
    lazyModuleFolderOverride() = std::move(folders);
}

void *LazyModule::entry(QString *reason)
{
    std::call_once(m_opened, [this] {
        open();
        // Set after open(), on failure too. The release pairs with the acquire in isSettled().
        m_settled.store(true, std::memory_order_release);
    });
    // Reading the result needs no lock: call_once makes the opening thread's writes visible to
    // each caller that returns from it.
    if (!m_entry && reason)
        *reason = m_failure;
    return m_entry;
}

void LazyModule::reportUnavailable(const QLoggingCategory &(*log)(), const char *what, const QString &failure)
{
    // One flag for the whole module, so only the first caller's category and text are logged.
    std::call_once(m_reported, [&] { qCCritical(log, "%s unavailable: %s", what, qUtf8Printable(failure)); });
}

void LazyModule::open()
{
    // Linked into the program already: nothing to open.
    if (void *linked = ::dlsym(RTLD_DEFAULT, m_entryName.constData())) {
        m_entry = linked;
        return;
    }
    QStringList failures;
    for (const QString &folder : lazyModuleFolders()) {
        const QString path = QDir(folder).filePath(m_fileName);
        if (!QFileInfo::exists(path)) {
            failures << QStringLiteral("%1: no such file").arg(path);
            continue;
        }
        // RTLD_LOCAL: the module's own symbols stay out of the way of everything loaded
        // after it. Never closed: objects it made may live until the process ends.
        void *handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        // RTLD_NOW makes a module with unresolved symbols fail here instead of at a later call.
        // dlerror() must be read before another dl call replaces its message.
        if (!handle) {
            failures << QString::fromLocal8Bit(::dlerror());
            continue;
        }
        if (void *found = ::dlsym(handle, m_entryName.constData())) {
            m_entry = found;
            return;
        }
        // Nothing from this module has been handed out, so it can be closed before the next folder
        // is tried.
        failures << QStringLiteral("%1: no entry %2").arg(path, QString::fromLatin1(m_entryName));
        ::dlclose(handle);
    }
    if (failures.isEmpty())
        failures << QStringLiteral("no folder to look in");
    // Two misses read: Cannot load m.so (/a/m.so: no such file; /b/m.so: no such file).
    m_failure = QStringLiteral("Cannot load %1 (%2)").arg(m_fileName, failures.join(QStringLiteral("; ")));
}
