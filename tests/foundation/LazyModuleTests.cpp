/*
 * Checks how a loader finds a module in a list of folders and hands out its entry, or a reason
 * when it can't. The folder list is set by a static call, apart from any one loader, so a test
 * that asks for an entry first sets the list it needs instead of relying on what an earlier test
 * left. The last test works on a path alone and opens nothing.
 */
#include "foundation/LazyModule.h"

#include "audio/CaptureCodecs.h"
#include "support/TestStrings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace {

TEST(LazyModule, AModuleThatCannotBeOpenedGivesNoEntryAndSaysWhy)
{
    QTemporaryDir empty;
    QTemporaryDir garbage;
    ASSERT_TRUE(empty.isValid() && garbage.isValid());
    // Has the module's own file name but only filler inside, so the search finds it and the
    // failure comes from opening it.
    QFile notALibrary(QDir(garbage.path()).filePath(QString::fromLatin1(captureCodecsModuleFile)));
    ASSERT_TRUE(notALibrary.open(QIODevice::WriteOnly));
    notALibrary.write(QByteArray(4096, 'x'));
    notALibrary.close();

    struct Case
    {
        const char *name;
        QStringList folders;
        QByteArray entryName;
        QString reasonHas;
    };
    // The temporary paths differ from run to run, so a reason that holds one must name the folder
    // that was really searched.
    const Case cases[] = {
        {"no such file", {empty.path()}, captureCodecsEntryName, empty.path()},
        {"no folder at all", {}, captureCodecsEntryName, s("no folder")},
        {"not a shared object", {garbage.path()}, captureCodecsEntryName, garbage.path()},
        // The real module, asked for an entry it does not have.
        {"no such entry", LazyModule::defaultFolders(), "voxtide_no_such_entry", s("no entry voxtide_no_such_entry")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LazyModule::setFoldersForTesting(c.folders);
        LazyModule module(QString::fromLatin1(captureCodecsModuleFile), c.entryName);
        QString reason;
        EXPECT_EQ(module.entry(&reason), nullptr);
        EXPECT_TRUE(reason.contains(c.reasonHas)) << reason.toStdString();
        // Asked again: the same answer, without another attempt that could turn out otherwise.
        QString again;
        EXPECT_EQ(module.entry(&again), nullptr);
        EXPECT_EQ(again, reason);
    }
}

TEST(LazyModule, AnEntryTheProgramAlreadyHoldsIsTakenWithoutOpeningAFile)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    LazyModule::setFoldersForTesting({empty.path()});
    // The folder is empty, so the entry can only come from the process itself, which already has
    // qsort through the C library.
    LazyModule module(s("libvoxtide_not_built.so"), "qsort");
    EXPECT_EQ(module.entry(), reinterpret_cast<void *>(&::qsort));
}

TEST(LazyModule, ThreadsAskingAtOnceAllGetTheOneEntry)
{
    LazyModule::setFoldersForTesting(LazyModule::defaultFolders());
    LazyModule module(QString::fromLatin1(captureCodecsModuleFile), captureCodecsEntryName);
    // Sized before the threads start and never grown, so each thread writes its own slot without a
    // lock; the joins come before the first read.
    std::vector<void *> entries(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < entries.size(); ++i)
        threads.emplace_back([&module, &entries, i] { entries[i] = module.entry(); });
    for (std::thread &thread : threads)
        thread.join();
    // Eight nulls would also agree with each other, and the entry is called further down, so null
    // has to stop the test here.
    ASSERT_NE(entries.front(), nullptr);
    for (void *entry : entries)
        EXPECT_EQ(entry, entries.front());
    // The module's one object, whichever loader asks.
    EXPECT_EQ(CaptureCodecs::load(), reinterpret_cast<CaptureCodecsEntry>(entries.front())());
}

} // namespace

TEST(LazyModule, AnInstalledAppLooksBesideItselfAndInTheInstallsModuleFolder)
{
    const QStringList folders = LazyModule::foldersBeside(s("/opt/voxtide/bin/voxtide"));
    // Stops here on a wrong count, as the lines below index both folders.
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[0], s("/opt/voxtide/bin"));
    // Only the two ends are fixed: /opt/voxtide/lib/voxtide and /opt/voxtide/lib64/voxtide would
    // both pass.
    EXPECT_TRUE(folders[1].startsWith(s("/opt/voxtide/lib"))) << folders[1].toStdString();
    EXPECT_TRUE(folders[1].endsWith(s("/voxtide"))) << folders[1].toStdString();
}
