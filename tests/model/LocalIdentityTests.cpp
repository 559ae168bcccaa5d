/*
 * Checks how the identifier of an anonymous owner is made, recognised and kept in settings. The
 * fixture gives each test a temporary directory with one ini file, which can be opened more than
 * once to see what was stored. The main rule is that a stored text with the guest: prefix is
 * returned as it is, and other stored values are replaced by a new identifier.
 */
#include "model/LocalIdentity.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Anchored at both ends and limited to lower-case hex digits, so upper-case or braced UUID text
// does not match.
const QRegularExpression kGuestPattern(
    QStringLiteral("^guest:[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));

class LocalIdentityTest : public ::testing::Test
{
protected:
    // Each call opens the same path, so a second object reads what an earlier one stored.
    std::unique_ptr<QSettings> openSettings()
    {
        return std::make_unique<QSettings>(dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    }

    QTemporaryDir dir;
};

TEST_F(LocalIdentityTest, NewIdentifiersAreLowerCaseGuestUUIDs)
{
    const QString identifier = LocalIdentity::makeAnonymousOwnerID();
    // The prefix guest: has 6 characters and a hyphenated UUID has 36, which makes 42.
    EXPECT_EQ(identifier.size(), 42);
    EXPECT_TRUE(kGuestPattern.match(identifier).hasMatch()) << identifier.toStdString();
    EXPECT_NE(LocalIdentity::makeAnonymousOwnerID(), identifier);
    EXPECT_TRUE(LocalIdentity::isAnonymousOwnerID(identifier));
    EXPECT_FALSE(LocalIdentity::isAnonymousOwnerID(u"Guest:1"));
    EXPECT_FALSE(LocalIdentity::isAnonymousOwnerID(u"user-1"));
}

TEST_F(LocalIdentityTest, MadeOnceThenReturnedOnEveryLaterCall)
{
    const auto settings = openSettings();
    const QString first = LocalIdentity::anonymousOwnerID(*settings);
    EXPECT_TRUE(kGuestPattern.match(first).hasMatch()) << first.toStdString();
    EXPECT_EQ(settings->value(LocalIdentity::anonymousOwnerIDKey).toString(), first);
    EXPECT_EQ(LocalIdentity::anonymousOwnerID(*settings), first);

    // Pushes the value out to the file before the same path is opened again.
    settings->sync();
    const auto reopened = openSettings();
    EXPECT_EQ(LocalIdentity::anonymousOwnerID(*reopened), first);
}

TEST_F(LocalIdentityTest, StoredGuestValueIsKeptUnchanged)
{
    const auto settings = openSettings();
    // Whatever follows the prefix is somebody's existing workspace owner; keep it.
    settings->setValue(LocalIdentity::anonymousOwnerIDKey, QStringLiteral("guest:Legacy-Owner"));
    EXPECT_EQ(LocalIdentity::anonymousOwnerID(*settings), QStringLiteral("guest:Legacy-Owner"));
}

TEST_F(LocalIdentityTest, MalformedStoredValuesAreReplaced)
{
    // The list matters because QVariant turns a one-element QStringList into its single text, here
    // guest:abc, so testing the converted text alone would accept it.
    const QVariant bad[] = {
        QStringLiteral("user-42"),
        QStringLiteral("Guest:abc"),
        QString(),
        42,
        QStringList{QStringLiteral("guest:abc")},
    };
    for (const QVariant &value : bad) {
        SCOPED_TRACE(value.toString().toStdString());
        const auto settings = openSettings();
        // The file still holds the identifier from the previous round, so the bad value must
        // overwrite it before the call under test.
        settings->setValue(LocalIdentity::anonymousOwnerIDKey, value);
        const QString identifier = LocalIdentity::anonymousOwnerID(*settings);
        EXPECT_TRUE(kGuestPattern.match(identifier).hasMatch()) << identifier.toStdString();
        EXPECT_EQ(settings->value(LocalIdentity::anonymousOwnerIDKey), QVariant(identifier));
        EXPECT_EQ(LocalIdentity::anonymousOwnerID(*settings), identifier);
    }
}

} // namespace
