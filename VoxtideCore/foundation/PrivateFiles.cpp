#include "foundation/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

[[noreturn]] void fail(int error, const char *action, const QString &path)
{
    throw std::system_error(error, std::generic_category(),
                            QStringLiteral("%1 %2").arg(QLatin1StringView(action), path).toStdString());
}

// Closes the temporary file and removes it unless the write got as far as the rename.
class TemporaryFile final
{
public:
    explicit TemporaryFile(QByteArray pathTemplate)
        : m_path(std::move(pathTemplate))
        , m_fd(::mkostemp(m_path.data(), O_CLOEXEC)) // created 0600 at most
        , m_created(m_fd >= 0)
    {
    }
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_created && !m_renamed)
            ::unlink(m_path.constData());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    [[nodiscard]] bool isOpen() const { return m_fd >= 0; }
    [[nodiscard]] int fd() const { return m_fd; }
    [[nodiscard]] const QByteArray &path() const { return m_path; }

    [[nodiscard]] bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }
    void markRenamed() { m_renamed = true; }

private:
    QByteArray m_path;
    int m_fd;
    bool m_created;
    bool m_renamed = false;
};

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(fd, bytes.constData() + written, std::size_t(bytes.size() - written));
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return false;
        written += result;
    }
    return true;
}

} // namespace

namespace PrivateFiles {

void makeFolders(const QString &folder)
{
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QByteArray encoded = QFile::encodeName(absolute);
    for (qsizetype end = 1; end <= encoded.size(); ++end) {
        if (end != encoded.size() && encoded[end] != '/')
            continue;
        const QByteArray prefix = encoded.left(end);
        if (::mkdir(prefix.constData(), kFolderMode) == 0) {
            // A umask such as 0277 would leave a folder nothing can be created in.
            if (::chmod(prefix.constData(), kFolderMode) != 0)
                fail(errno, "Cannot set the permissions of", QFile::decodeName(prefix));
            continue;
        }
        const int error = errno;
        struct stat info {};
        if (error == EEXIST && ::stat(prefix.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        fail(error == EEXIST ? ENOTDIR : error, "Cannot create the folder", QFile::decodeName(prefix));
    }
}

void makePrivateFolder(const QString &folder, LinkInPlace links)
{
    makeFolders(folder);
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // Narrowed through a descriptor of the folder itself; where a link in its place may be
    // anybody's, never through such a link. The links on the way to it are the user's own.
    // (O_DIRECTORY would say ENOTDIR of a link; without it a link is ELOOP.)
    const int noFollow = links == LinkInPlace::refuse ? O_NOFOLLOW : 0;
    const int descriptor =
        ::open(QFile::encodeName(absolute).constData(), O_RDONLY | noFollow | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        fail(errno, "Cannot open the folder", absolute);
    struct stat status{};
    int error = 0;
    if (::fstat(descriptor, &status) != 0)
        error = errno;
    else if (!S_ISDIR(status.st_mode))
        error = ENOTDIR;
    else if (::fchmod(descriptor, kFolderMode) != 0)
        error = errno;
    ::close(descriptor);
    if (error != 0)
        fail(error, "Cannot set the permissions of", absolute);
}

void writeAtomically(const QString &path, const QByteArray &bytes)
{
    const QFileInfo target(path);
    TemporaryFile temporary(QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                                              + QStringLiteral(".XXXXXX")));
    if (!temporary.isOpen())
        fail(errno, "Cannot create a temporary file for", path);
    // mkostemp's 0600 is narrowed by the umask; the owner must still be able to write.
    if (::fchmod(temporary.fd(), kFileMode) != 0)
        fail(errno, "Cannot set the permissions of", QFile::decodeName(temporary.path()));
    if (!writeAll(temporary.fd(), bytes))
        fail(errno, "Cannot write", path);
    // Flushed before the rename: after a power cut the old file is better than an
    // empty new one.
    if (::fsync(temporary.fd()) != 0)
        fail(errno, "Cannot write", path);
    if (!temporary.close())
        fail(errno, "Cannot write", path);
    if (::rename(temporary.path().constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        fail(errno, "Cannot replace", path);
    temporary.markRenamed();
}

} // namespace PrivateFiles
