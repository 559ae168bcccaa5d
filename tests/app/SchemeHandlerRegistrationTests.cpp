/*
 * Checks how the desktop entry that ties the voxtide link scheme to the app is written, escaped,
 * reused and reported on. The fixture tests share one pattern: the environment is turned to a
 * scratch folder first, then a registration is built from the real template, run, and judged by
 * its outcome and by the file on disk. The environment belongs to the whole process, so the
 * fixture has to put each variable back after a test. The two plain tests call static functions
 * and need no such preparation.
 */
#include "app/SchemeHandlerRegistration.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// A file that cannot be opened reads as an empty string, so a missing entry shows up as a failed
// comparison and does not stop the test.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(SchemeHandlerRegistration, ExecArgumentsAreQuotedAndEscapedForTheEntryFile)
{
    // The right column is the text as it stands in the file: the Exec quoting first, then
    // the file format's own backslash escapes on top.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/usr/bin/voxtide"), QStringLiteral("/usr/bin/voxtide")},
        {QStringLiteral("/opt/My Apps/voxtide"), QStringLiteral(R"("/opt/My Apps/voxtide")")},
        {QStringLiteral("/opt/100%/voxtide"), QStringLiteral("/opt/100%%/voxtide")},
        {QStringLiteral("/opt/100% sure/voxtide"), QStringLiteral(R"("/opt/100%% sure/voxtide")")},
        {QStringLiteral("/opt/a$b/voxtide"), QStringLiteral(R"("/opt/a\\$b/voxtide")")},
        {QStringLiteral(R"(/opt/back\slash/voxtide)"), QStringLiteral(R"("/opt/back\\\\slash/voxtide")")},
        {QStringLiteral(R"(/opt/say "hi"/voxtide)"), QStringLiteral(R"("/opt/say \\"hi\\"/voxtide")")},
        {QStringLiteral("/opt/it's/voxtide"), QStringLiteral(R"("/opt/it's/voxtide")")},
        {QStringLiteral("/opt/`cmd`/voxtide"), QStringLiteral(R"("/opt/\\`cmd\\`/voxtide")")},
        {QStringLiteral("/opt/a\tb\nc/voxtide"), QStringLiteral(R"("/opt/a\tb\nc/voxtide")")},
        {QStringLiteral("/opt/~user;x|y&z<>*?#()/voxtide"), QStringLiteral(R"("/opt/~user;x|y&z<>*?#()/voxtide")")},
        {QStringLiteral("/opt/caf\u00e9/voxtide"), QStringLiteral("/opt/caf\u00e9/voxtide")},
        {QString(), QStringLiteral(R"("")")},
    };
    // For /opt/a$b/voxtide the Exec rule quotes the argument and writes \$, and the file format
    // then doubles that backslash to \\$. A lone backslash therefore ends up as four. A percent
    // sign is only doubled and needs no quotes by itself. In the tab and newline row the input
    // holds the real characters, while the raw string expects the letters \t and \n.
    for (const auto &[argument, inFile] : cases)
        EXPECT_EQ(SchemeHandlerRegistration::execArgument(argument), inFile) << argument.toStdString();
}

// Points the user's data and configuration folders at a scratch folder, and hides the
// desktop session so that xdg-mime works on plain files.
class SchemeHandlerRegistrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp at once and keeps the test body from running, so no
        // test goes on with the user's real folders.
        ASSERT_TRUE(home.isValid());
        set("HOME", home.path());
        set("XDG_DATA_HOME", home.filePath(QStringLiteral("data")));
        set("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")));
        for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "DISPLAY", "WAYLAND_DISPLAY"})
            set(name, std::nullopt);

        // QStringLiteral needs the macro to be a string literal: it carries the template's path,
        // set by the build.
        QFile templateFile(QStringLiteral(VOXTIDE_DESKTOP_TEMPLATE));
        ASSERT_TRUE(templateFile.open(QIODevice::ReadOnly));
        entryTemplate = QString::fromUtf8(templateFile.readAll());
    }

    void TearDown() override
    {
        // TearDown also runs when SetUp stopped half way; the map then holds just the variables
        // changed so far. An empty optional means the variable did not exist, which is different
        // from one set to an empty value.
        for (const auto &[name, value] : saved) {
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        }
    }

    void set(const char *name, std::optional<QString> value)
    {
        // Only the first change of a variable records its value. A second call for the same name
        // would otherwise save the scratch value, and TearDown would restore that.
        if (!saved.contains(name))
            saved[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
        if (value)
            qputenv(name, value->toUtf8());
        else
            qunsetenv(name);
    }

    // GoogleTest builds a new fixture object for each test, so each one starts with an empty
    // folder, which is deleted with the object.
    QTemporaryDir home;
    std::map<std::string, std::optional<QByteArray>> saved;
    QString entryTemplate;
};

TEST_F(SchemeHandlerRegistrationTest, WritesTheEntryOnceAndAssociatesTheScheme)
{
    // The space in the folder name forces the quoted form of the Exec argument.
    const QString executable = home.filePath(QStringLiteral("My Apps/voxtide"));
    const SchemeHandlerRegistration registration(entryTemplate, executable);
    const QString entryPath = home.filePath(QStringLiteral("data/applications/voxtide.desktop"));
    ASSERT_EQ(registration.entryPath(), entryPath);

    // This outcome is checked at the end of the test, because it depends on xdg-mime being
    // installed.
    const SchemeHandlerRegistration::Result first = registration.ensureRegistered();
    const QStringList lines = readText(entryPath).split(u'\n', Qt::SkipEmptyParts);
    // The whole list is compared, so an extra, missing or reordered line fails too; blank lines
    // were dropped by the split. QString::arg fills in %1 and leaves %u alone, which must reach
    // the file as it is.
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("[Desktop Entry]"),
                         QStringLiteral("Type=Application"),
                         QStringLiteral("Name=Voxtide"),
                         QStringLiteral("Exec=\"%1\" %u").arg(executable),
                         QStringLiteral("MimeType=x-scheme-handler/voxtide;"),
                         QStringLiteral("NoDisplay=false"),
                         QStringLiteral("Terminal=false"),
                         QStringLiteral("Categories=Education;AudioVideo;"),
                     }));

    // Unchanged: nothing is rewritten and xdg-mime is not run again.
    const QDateTime written = QFileInfo(entryPath).lastModified();
    const SchemeHandlerRegistration::Result again = registration.ensureRegistered();
    EXPECT_EQ(again.outcome, SchemeHandlerRegistration::Outcome::alreadyCurrent);
    EXPECT_EQ(QFileInfo(entryPath).lastModified(), written);

    // The executable moved: the entry follows it.
    const SchemeHandlerRegistration moved(entryTemplate, QStringLiteral("/opt/voxtide/voxtide"));
    // Only a difference is asked for here: whether the association succeeds as well depends on the
    // machine.
    EXPECT_NE(moved.ensureRegistered().outcome, SchemeHandlerRegistration::Outcome::alreadyCurrent);
    // The newlines on both sides make this match a complete line. The path has no character that
    // needs quoting, so it stands bare.
    EXPECT_TRUE(readText(entryPath).contains(QStringLiteral("\nExec=/opt/voxtide/voxtide %u\n")));

    // The skip comes after the file checks, so those still count on a machine without xdg-mime.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        GTEST_SKIP() << "xdg-mime is not installed (package xdg-utils), so the association cannot be checked";
    EXPECT_EQ(first.outcome, SchemeHandlerRegistration::Outcome::registered) << first.problem.toStdString();
    QProcess query;
    // The child process inherits the changed environment, so the query looks in the scratch
    // folders.
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/voxtide")});
    ASSERT_TRUE(query.waitForFinished(30000));
    EXPECT_EQ(query.readAllStandardOutput().trimmed(), "voxtide.desktop");
}

TEST_F(SchemeHandlerRegistrationTest, ReportsWhatCouldNotBeDone)
{
    SchemeHandlerRegistration noAssociation(entryTemplate, QStringLiteral("/usr/bin/voxtide"));
    // A path inside the scratch folder that nothing creates makes the association step fail on
    // each machine, whether or not xdg-mime is installed.
    noAssociation.setXdgMimeProgram(home.filePath(QStringLiteral("no-such-xdg-mime")));
    const SchemeHandlerRegistration::Result result = noAssociation.ensureRegistered();
    EXPECT_EQ(result.outcome, SchemeHandlerRegistration::Outcome::entryWrittenOnly);
    EXPECT_FALSE(result.problem.isEmpty());
    EXPECT_TRUE(QFile::exists(noAssociation.entryPath()));

    // The Exec line names a program outright and has nothing to replace. The separate folder
    // matters: the entry written above still exists, and the check for a missing file would find
    // it if both used the same path.
    const SchemeHandlerRegistration noPlaceholder(QStringLiteral("[Desktop Entry]\nExec=voxtide %u\n"),
                                                  QStringLiteral("/usr/bin/voxtide"),
                                                  home.filePath(QStringLiteral("elsewhere")));
    EXPECT_EQ(noPlaceholder.ensureRegistered().outcome, SchemeHandlerRegistration::Outcome::failed);
    EXPECT_FALSE(QFile::exists(noPlaceholder.entryPath()));
}

} // namespace

TEST(SchemeHandlerRegistration, AnInstalledEntryThatHandlesTheLinksMakesTheUsersOwnNeedless)
{
    const struct
    {
        const char *name;
        const char *fileName;
        QByteArray text;
        bool handles;
    } cases[] = {
        {"the installed entry", SchemeHandlerRegistration::installedEntryFileName,
         "[Desktop Entry]\nName=Voxtide\nExec=voxtide %u\nMimeType=text/plain;x-scheme-handler/voxtide;\n", true},
        {"without the scheme", SchemeHandlerRegistration::installedEntryFileName,
         "[Desktop Entry]\nName=Voxtide\nMimeType=x-scheme-handler/voxtide-old;\n", false},
        {"another app's entry", "other.desktop", "[Desktop Entry]\nMimeType=x-scheme-handler/voxtide;\n", false},
        {"the user's own written entry", SchemeHandlerRegistration::entryFileName,
         "[Desktop Entry]\nMimeType=x-scheme-handler/voxtide;\n", false},
    };
    // The second row's voxtide-old begins with the wanted scheme, so a plain substring search
    // would wrongly accept it. The last two rows name the right scheme in files with other names.
    for (const auto &c : cases) {
        QTemporaryDir empty;
        QTemporaryDir folder;
        QFile file(QDir(folder.path()).filePath(QString::fromLatin1(c.fileName)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.text);
        file.close();
        // The empty folder stands first in the list, so the search has to go on past a folder
        // without the entry. The file was closed before this, which flushes its text to disk.
        EXPECT_EQ(SchemeHandlerRegistration::installedEntryHandlesScheme({empty.path(), folder.path()}), c.handles)
            << c.name;
    }
}
