/*
 * Checks what survives the defaults file by writing in the test process and reading in another, so
 * a value held only in memory cannot pass for a stored one. Each test writes inside a block, syncs
 * and lets the store go, then starts the reader on the same path. The reader prints the settings
 * dump and then a type line per managed key, and the tests search that text. The first test writes
 * through the typed setters, the second puts raw values under the keys.
 */
#include "PreferencesDump.h"
#include "SettingsTestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <csignal>
#include <limits>
#include <sys/prctl.h>

namespace {

class PreferencesRestartTest : public SettingsTest
{
protected:
    // What a new process reads from the file: the settings, then each stored type.
    QString readInNewProcess() const
    {
        QProcess child;
        // This runs in the child between fork and exec, and the setting lasts through exec: the
        // kernel kills the reader if the thread that started it dies, so a crashed test leaves no
        // process behind.
        child.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(VOXTIDE_PREFERENCES_READER_CHILD), {defaultsPath()});
        // The wait comes first because exit status and code only mean something once the process
        // has ended; a reader still running after 60 seconds counts as failed.
        if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            ADD_FAILURE() << "reader process failed";
            // ADD_FAILURE does not end the test, so the caller goes on with an empty text.
            return {};
        }
        return QString::fromUtf8(child.readAllStandardOutput());
    }

    static QString typeLine(QLatin1StringView key, const char *type)
    {
        return QStringLiteral("type %1=%2\n").arg(key, QString::fromLatin1(type));
    }
};

// Every setting written through the store reads the same after a restart, and each is
// stored with its own type.
TEST_F(PreferencesRestartTest, EverySettingSurvivesARestart)
{
    QString written;
    {
        const auto defaults = openDefaults();
        AppPreferences preferences(*defaults);
        setEverySetting(preferences);
        preferences.setShowsMenuBarIcon(false); // required by launchAtLogin: stays unstored
        written = preferencesDump(preferences);
        defaults->sync();
    }

    const QString read = readInNewProcess();
    // The reader adds its type lines after the dump, so the written text is only the start of what
    // it prints.
    EXPECT_TRUE(read.startsWith(written)) << read.toStdString() << "\nexpected:\n" << written.toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("captionsPanelOpacity=0.5\n")));
    for (const QLatin1StringView key : {PreferenceKey::launchAtLogin, PreferenceKey::confirmsBeforeStopping,
                                        PreferenceKey::sidebarCollapsed})
        EXPECT_TRUE(read.contains(typeLine(key, "bool"))) << key.data();
    for (const QLatin1StringView key : {PreferenceKey::captionsPanelOpacity, PreferenceKey::sidebarWidth,
                                        PreferenceKey::quickNoteHeight})
        EXPECT_TRUE(read.contains(typeLine(key, "double"))) << key.data();
    for (const QLatin1StringView key : {PreferenceKey::appearance, PreferenceKey::selectedMicrophoneID,
                                        PreferenceKey::defaultInputKind})
        EXPECT_TRUE(read.contains(typeLine(key, "QString"))) << key.data();
    for (const QLatin1StringView key : {PreferenceKey::captionsPanelFrames, PreferenceKey::shortcuts})
        EXPECT_TRUE(read.contains(typeLine(key, "QByteArray"))) << key.data();
    // A key without a stored value gives an invalid QVariant, whose type name is empty, so the
    // line ends right after the equals sign.
    EXPECT_TRUE(read.contains(typeLine(PreferenceKey::showsMenuBarIcon, "")));
}

// Values of the wrong kind stay of that kind in the file, so after a restart they still
// read as defaults: the text "true" is not a Boolean, text JSON is not data; out-of-range
// and NaN opacities clamp.
TEST_F(PreferencesRestartTest, WrongKindsAndOutOfRangeValuesReadAsWrittenAfterARestart)
{
    // A wrong kind gives the setting's default, as the text "300" for the width reads 270, while
    // the int 3 counts as a number for the height and reads 3.
    const struct
    {
        QLatin1StringView key;
        QVariant stored;
        const char *type;
        const char *reads;
    } cases[] = {
        {PreferenceKey::confirmsBeforeStopping, QStringLiteral("true"), "QString", "confirmsBeforeStopping=false"},
        {PreferenceKey::launchAtLogin, 1, "int", "launchAtLogin=false"},
        {PreferenceKey::showsTimestamps, QStringLiteral("false"), "QString", "showsTimestamps=true"},
        {PreferenceKey::captionsPanelOpacity, std::numeric_limits<double>::quiet_NaN(), "double",
         "captionsPanelOpacity=0.5"},
        {PreferenceKey::sidebarWidth, QStringLiteral("300"), "QString", "sidebarWidth=270"},
        {PreferenceKey::quickNoteHeight, 3, "int", "quickNoteHeight=3"},
        {PreferenceKey::textSize, QStringLiteral("XL"), "QString", "textSize=m"},
        {PreferenceKey::shortcuts, QStringLiteral(R"({"togglePause":{"keyCode":96,"modifiers":0}})"), "QString",
         "shortcuts={}"},
        {PreferenceKey::captionsPanelFrames, QByteArray("{not json"), "QByteArray", "captionsPanelFrames={}"},
    };
    {
        const auto defaults = openDefaults();
        // Writing to the defaults directly goes round the typed setters, which could not store a
        // value of the wrong kind.
        for (const auto &c : cases)
            defaults->set(c.key, c.stored);
        defaults->sync();
    }
    const QString read = readInNewProcess();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key.data());
        EXPECT_TRUE(read.contains(typeLine(c.key, c.type))) << read.toStdString();
        // The newline closes the value; without it "quickNoteHeight=3" would also match a height
        // of 30.
        EXPECT_TRUE(read.contains(QString::fromUtf8(c.reads) + QLatin1Char('\n'))) << read.toStdString();
    }

    // A large opacity clamps too.
    {
        const auto defaults = openDefaults();
        defaults->set(PreferenceKey::captionsPanelOpacity, 3);
        defaults->sync();
    }
    EXPECT_TRUE(readInNewProcess().contains(QStringLiteral("captionsPanelOpacity=1\n")));
}

} // namespace
