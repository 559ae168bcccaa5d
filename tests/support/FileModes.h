#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

// The permission bits of the path itself (a link is not followed); 0 when it cannot be
// read, which no private file or folder ever has.
[[nodiscard]] inline mode_t modeOf(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// Sets the process's umask for one scope and puts the old one back.
class ScopedUmask final
{
public:
    explicit ScopedUmask(mode_t mask)
        : m_old(::umask(mask))
    {
    }
    ~ScopedUmask() { ::umask(m_old); }
    ScopedUmask(const ScopedUmask &) = delete;
    ScopedUmask &operator=(const ScopedUmask &) = delete;

private:
    mode_t m_old;
};
