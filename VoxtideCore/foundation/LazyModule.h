#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

// One of the app's own shared modules, opened the first time something asks for its
// entry and kept open for the life of the process. The heavy libraries behind a module
// (FFmpeg, Qt Multimedia) are mapped only once some feature needs them, so the first
// window does not wait for them.
//
// The entry is looked up first among what the process already holds (a program that
// links the module directly), then in the module file beside the executable (the build),
// then where the install puts modules relative to its executable (lib/…/voxtide beside
// bin/), then in the build's module folder (test and benchmark programs live in other
// folders).
//
// Any thread; the first caller opens the module and the others wait for it. A module that
// cannot be opened is not tried again.
class LazyModule final
{
public:
    // `fileName` is the module's file name ("libvoxtide_x.so"); `entryName` the extern "C"
    // function it exports.
    LazyModule(QString fileName, QByteArray entryName);
    Q_DISABLE_COPY_MOVE(LazyModule)

    // The entry's address, or null when the module cannot be opened; `reason` then says why.
    [[nodiscard]] void *entry(QString *reason = nullptr);
    // The one object the module's entry returns (an `Interface *(*)()`), or null when the
    // module cannot be opened: then "<what> unavailable: <reason>" goes to `log` once, and
    // the reason to `reason`.
    template <class Interface>
    [[nodiscard]] Interface *object(const QLoggingCategory &(*log)(), const char *what, QString *reason = nullptr)
    {
        QString failure;
        if (void *address = entry(&failure))
            return reinterpret_cast<Interface *(*)()>(address)();
        reportUnavailable(log, what, failure);
        if (reason)
            *reason = failure;
        return nullptr;
    }
    // Whether entry() has opened the module (or found it missing) and returns without waiting.
    [[nodiscard]] bool isSettled() const { return m_settled.load(std::memory_order_acquire); }

    // The folders tried after the process itself, in order.
    [[nodiscard]] static QStringList defaultFolders();
    // The folders of an executable at `executablePath`: its own, and the installed layout's
    // module folder relative to it.
    [[nodiscard]] static QStringList foldersBeside(const QString &executablePath);
    // Replaces the folders of every module not yet opened. For tests that need a module
    // to be missing.
    static void setFoldersForTesting(QStringList folders);

private:
    void open();
    void reportUnavailable(const QLoggingCategory &(*log)(), const char *what, const QString &failure);

    const QString m_fileName;
    const QByteArray m_entryName;
    std::once_flag m_opened;
    std::once_flag m_reported;
    std::atomic<bool> m_settled = false;
    void *m_entry = nullptr;
    QString m_failure;
};
