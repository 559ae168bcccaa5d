#include "foundation/PrivateFiles.h"
#include "support/FileModes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>
#include <sys/stat.h>

namespace {

// New folders are 0700 whatever the umask: 0277 would otherwise leave a folder nothing
// can be created in, 0 one that everybody can read. Folders that were there keep their
// modes, unless the caller asks for its own folder to be made private.
TEST(PrivateFolders, NewFoldersArePrivateAndOldOnesKeepTheirModesUnlessAskedOtherwise)
{
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(0277)}) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString shared = root.filePath(QStringLiteral("shared"));
        ASSERT_EQ(::mkdir(QFile::encodeName(shared).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0755), 0);
        const ScopedUmask umask(mask);

        PrivateFiles::makeFolders(shared + QStringLiteral("/a/b"));
        EXPECT_EQ(modeOf(shared), mode_t(0755));
        EXPECT_EQ(modeOf(shared + QStringLiteral("/a")), mode_t(0700));
        EXPECT_EQ(modeOf(shared + QStringLiteral("/a/b")), mode_t(0700));

        PrivateFiles::makeFolders(shared);
        EXPECT_EQ(modeOf(shared), mode_t(0755));

        ASSERT_EQ(::chmod(QFile::encodeName(shared + QStringLiteral("/a/b")).constData(), 0755), 0);
        PrivateFiles::makePrivateFolder(shared + QStringLiteral("/a/b"));
        EXPECT_EQ(modeOf(shared + QStringLiteral("/a/b")), mode_t(0700));
        EXPECT_EQ(modeOf(shared), mode_t(0755)) << "only the folder itself is narrowed";
    }
}

// A file where a folder should be is an error naming that file, never taken for a folder
// (and never given a folder's mode).
TEST(PrivateFolders, AFileInTheWayIsAnErrorThatNamesIt)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString blocker = root.filePath(QStringLiteral("blocker"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(blocker).constData(), 0644), 0);
    for (const QString &folder : {blocker, blocker + QStringLiteral("/inside")}) {
        for (const bool makePrivate : {false, true}) {
            SCOPED_TRACE(folder.toStdString() + (makePrivate ? " private" : ""));
            try {
                if (makePrivate)
                    PrivateFiles::makePrivateFolder(folder);
                else
                    PrivateFiles::makeFolders(folder);
                ADD_FAILURE() << "no error";
            } catch (const std::system_error &error) {
                EXPECT_EQ(error.code().value(), ENOTDIR);
                EXPECT_TRUE(QString::fromStdString(error.what()).contains(blocker)) << error.what();
            }
        }
    }
    EXPECT_EQ(modeOf(blocker), mode_t(0644));
}

// Where a link in place of the private folder may be anybody's (a folder under the shared
// temporary folder), it is refused and what it points at keeps its modes: narrowing through
// it would close another folder (a shared one, even) to everyone else. In the user's own
// data folders such a link is the user's choice, and the folder it names is made private.
TEST(PrivateFolders, ALinkInPlaceOfThePrivateFolderIsRefusedWhereItMayBeAnybodysAndFollowedInTheUsersOwn)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString target = root.filePath(QStringLiteral("target"));
    const QString link = root.filePath(QStringLiteral("link"));
    ASSERT_EQ(::mkdir(QFile::encodeName(target).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0755), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    try {
        PrivateFiles::makePrivateFolder(link, PrivateFiles::LinkInPlace::refuse);
        ADD_FAILURE() << "no error";
    } catch (const std::system_error &error) {
        EXPECT_EQ(error.code().value(), ELOOP);
        EXPECT_TRUE(QString::fromStdString(error.what()).contains(link)) << error.what();
    }
    EXPECT_EQ(modeOf(target), mode_t(0755));
    // A link on the way to it is the user's own business and followed.
    PrivateFiles::makePrivateFolder(link + QStringLiteral("/inner"), PrivateFiles::LinkInPlace::refuse);
    EXPECT_EQ(modeOf(target + QStringLiteral("/inner")), mode_t(0700));
    EXPECT_EQ(modeOf(target), mode_t(0755));

    PrivateFiles::makePrivateFolder(link);
    EXPECT_EQ(modeOf(target), mode_t(0700)) << "the user's own data folder, kept elsewhere";
}

} // namespace
