#pragma once

#include <QByteArray>
#include <QString>

// Files that only their owner may read: folders are 0700 and files 0600 from the
// moment they exist, whatever the umask, so that no other user can open them even in
// the instant between creation and a later chmod. Failures throw std::system_error
// with the errno and a message that names the path. Safe to call from any thread.
namespace PrivateFiles {

// mkdir -p: every missing folder of `folder` is created 0700. Folders that already
// exist keep their modes; they may be the user's own.
void makeFolders(const QString &folder);

// What a link in place of a private folder means: in the user's own data folders it is the
// user's choice (the notes kept on another disk) and the folder it names is made private;
// in a folder that others may write to (the temporary or runtime folder) it may be
// anybody's, and it is refused (ELOOP) with its target left as it was.
enum class LinkInPlace {
    follow,
    refuse,
};

// makeFolders, and `folder` itself is then 0700 even when it was there before: for a
// folder that is ours alone, whose wider modes would expose what it holds.
void makePrivateFolder(const QString &folder, LinkInPlace links = LinkInPlace::follow);

// Replaces the file at `path` with `bytes` in one step: a reader, and the file left by
// a crash at any moment, see the old content or the new and never a part. The new
// file is 0600 from its creation whatever the old one's mode was. The temporary file
// is hidden beside the target (so that the replacement stays on one file system) and
// is removed again when the write fails. The folder must exist.
void writeAtomically(const QString &path, const QByteArray &bytes);

} // namespace PrivateFiles
