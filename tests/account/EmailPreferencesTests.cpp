/*
 * Checks the path of the e-mail settings from the server's JSON to the texts a user reads, and
 * back to the JSON of a change. Reading is lenient: a missing or mistyped field gets a default and
 * makes the settings unavailable, and only a root that is not an object throws. Most reading tests
 * start from completeAnswer and alter one part of it, so a wrong result points at that part. The
 * tests share no state and can run in any order.
 */
#include "account/EmailPreferencesCopy.h"
#include "foundation/JsonCoding.h"
#include "model/EmailConsent.h"
#include "model/EmailPreferences.h"
#include "model/EmailPreferencesUpdate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// An answer with nothing missing, which the reading tests copy and then damage. The two switches
// hold the opposite of their defaults, reminders false and promotions true, so a test can tell a
// value that was read from one that was filled in. The spaces and the newline around the address
// and the sender's name are there for the trimming check.
QJsonObject completeAnswer()
{
    return QJsonObject{
        {QStringLiteral("available"), true},
        {QStringLiteral("address"), QStringLiteral("  ada@example.com \n")},
        {QStringLiteral("addressStatus"), QStringLiteral("ok")},
        {QStringLiteral("balanceReminders"), false},
        {QStringLiteral("promotions"), true},
        {QStringLiteral("sender"), QJsonObject{{QStringLiteral("name"), QStringLiteral(" Voxtide ")},
                                               {QStringLiteral("address"), QStringLiteral("hello@voxtide.example")},
                                               {QStringLiteral("contact"), QStringLiteral("1 Harbour Street")}}},
    };
}

// Sends each value listed by allCases to its raw text and back. A value whose text fromRawValue
// does not know comes back as nullopt, which is unequal to the value and fails the test with that
// text in the output.
template <typename E>
void expectRoundTrips()
{
    for (const E value : allCases<E>())
        EXPECT_EQ(fromRawValue<E>(rawValue(value)), value) << rawValue(value).toStdString();
}

TEST(EmailPreferences, EnumerationsRoundTripThroughTheirRawValues)
{
    expectRoundTrips<EmailAddressStatus>();
    expectRoundTrips<EmailPreferenceSource>();
    // The raw text differs from the enumerator's name here: "none" is what is written and read,
    // while "noAddress" is not recognised. Matching is also case-sensitive, so "OK" is not ok.
    EXPECT_EQ(rawValue(EmailAddressStatus::noAddress), QStringLiteral("none"));
    EXPECT_EQ(fromRawValue<EmailAddressStatus>(u"noAddress"), std::nullopt);
    EXPECT_EQ(fromRawValue<EmailAddressStatus>(u"OK"), std::nullopt);
}

TEST(EmailPreferences, ACompleteAnswerIsAvailableAndTrimmed)
{
    const EmailPreferences preferences = EmailPreferences::fromJson(completeAnswer());
    const EmailPreferences expected{
        true,
        QStringLiteral("ada@example.com"),
        EmailAddressStatus::ok,
        false,
        true,
        EmailSender{QStringLiteral("Voxtide"), QStringLiteral("hello@voxtide.example"),
                    QStringLiteral("1 Harbour Street")},
    };
    EXPECT_EQ(preferences, expected);
}

// Each case spoils one field of the complete answer. The whole answer then stops being available,
// but the fields that could be read keep their values. A switch that is missing or has the wrong
// type falls back to its default, reminders on and promotions off: reminders sent as the text
// "false" are read as true, because text is not converted to a boolean.
TEST(EmailPreferences, AnIncompleteOrMistypedAnswerReadsButIsNotAvailable)
{
    const struct
    {
        const char *name;
        const char *key;
        QJsonValue value; // Undefined removes the key
        // What must be read after the damage. When another field is spoiled, these stay at the
        // fixture's false and true.
        bool balanceReminders;
        bool promotions;
    } cases[] = {
        {"promotions missing", "promotions", QJsonValue(QJsonValue::Undefined), false, false},
        {"reminders missing", "balanceReminders", QJsonValue(QJsonValue::Undefined), true, true},
        {"reminders as text", "balanceReminders", QStringLiteral("false"), true, true},
        {"promotions null", "promotions", QJsonValue(QJsonValue::Null), false, false},
        {"available as text", "available", QStringLiteral("true"), false, true},
        {"available false", "available", false, false, true},
        {"contact only spaces", "sender",
         QJsonObject{{QStringLiteral("name"), QStringLiteral("V")}, {QStringLiteral("address"), QStringLiteral("a@b")},
                     {QStringLiteral("contact"), QStringLiteral("   ")}},
         false, true},
        {"sender name a number", "sender",
         QJsonObject{{QStringLiteral("name"), 5}, {QStringLiteral("address"), QStringLiteral("a@b")},
                     {QStringLiteral("contact"), QStringLiteral("c")}},
         false, true},
        {"sender an array", "sender", QJsonArray{QStringLiteral("V")}, false, true},
    };
    for (const auto &c : cases) {
        QJsonObject answer = completeAnswer();
        if (c.value.isUndefined())
            answer.remove(QString::fromLatin1(c.key));
        else
            answer.insert(QString::fromLatin1(c.key), c.value);
        const EmailPreferences preferences = EmailPreferences::fromJson(answer);
        EXPECT_FALSE(preferences.available) << c.name;
        EXPECT_EQ(preferences.balanceReminders, c.balanceReminders) << c.name;
        EXPECT_EQ(preferences.promotions, c.promotions) << c.name;
        // The address survives in all the cases, so an unavailable answer can still say where
        // e-mails would go.
        EXPECT_EQ(preferences.address, QStringLiteral("ada@example.com")) << c.name;
    }

    // With no fields at all the result is made of defaults: no address, reminders on, promotions
    // off and an empty sender.
    const EmailPreferences empty = EmailPreferences::fromJson(QJsonObject{});
    EXPECT_EQ(empty, (EmailPreferences{false, std::nullopt, EmailAddressStatus::noAddress, true, false, EmailSender{}}));
    // A wrong root type is an error rather than a set of defaults, even when the array holds a
    // complete answer inside it.
    EXPECT_THROW((void)EmailPreferences::fromJson(QJsonArray{completeAnswer()}), DecodingError);
    EXPECT_THROW((void)EmailPreferences::fromJson(QJsonValue(QJsonValue::Null)), DecodingError);
}

// The status is believed only as far as the address supports it. An "ok" with a blank or numeric
// address becomes noAddress, and the address becomes nullopt. In the other direction, an unknown
// status such as "bounced" becomes noAddress but the address is kept. The status apple_relay
// stands without an address.
TEST(EmailPreferences, AddressStatusFallsBackToNoAddress)
{
    const struct
    {
        QJsonValue status;
        QJsonValue address;
        EmailAddressStatus expected;
        std::optional<QString> expectedAddress;
    } cases[] = {
        {QStringLiteral("ok"), QStringLiteral("a@b"), EmailAddressStatus::ok, QStringLiteral("a@b")},
        {QStringLiteral("bounced"), QStringLiteral("a@b"), EmailAddressStatus::noAddress, QStringLiteral("a@b")},
        {3, QStringLiteral("a@b"), EmailAddressStatus::noAddress, QStringLiteral("a@b")},
        {QJsonValue(QJsonValue::Undefined), QStringLiteral("a@b"), EmailAddressStatus::noAddress, QStringLiteral("a@b")},
        {QStringLiteral("ok"), QStringLiteral("   "), EmailAddressStatus::noAddress, std::nullopt},
        {QStringLiteral("ok"), 42, EmailAddressStatus::noAddress, std::nullopt},
        {QStringLiteral("apple_relay"), QJsonValue(QJsonValue::Undefined), EmailAddressStatus::appleRelay, std::nullopt},
        {QStringLiteral("unverified"), QStringLiteral("a@b"), EmailAddressStatus::unverified, QStringLiteral("a@b")},
    };
    for (const auto &c : cases) {
        QJsonObject answer = completeAnswer();
        // Both keys are removed first, so an Undefined entry in the table means the key is absent
        // and not that the fixture's value is still there.
        answer.remove(QStringLiteral("addressStatus"));
        answer.remove(QStringLiteral("address"));
        if (!c.status.isUndefined())
            answer.insert(QStringLiteral("addressStatus"), c.status);
        if (!c.address.isUndefined())
            answer.insert(QStringLiteral("address"), c.address);
        const EmailPreferences preferences = EmailPreferences::fromJson(answer);
        EXPECT_EQ(preferences.addressStatus, c.expected) << Json::serialize(answer).constData();
        EXPECT_EQ(preferences.address, c.expectedAddress) << Json::serialize(answer).constData();
    }
}

// The update names just the setting that changed, so the other one is not overwritten. The wording
// is added only when promotions are switched on; switching reminders on needs none.
TEST(EmailPreferencesUpdate, SendsOnlyTheChangedSettingAndConsentWhenSwitchingOn)
{
    const struct
    {
        EmailPreferencesChange change;
        const char *json;
    } cases[] = {
        {EmailPreferencesChange::promotions(true), R"({"promotions":true,"source":"macos","wording":"v1"})"},
        {EmailPreferencesChange::promotions(false), R"({"promotions":false,"source":"macos"})"},
        {EmailPreferencesChange::balanceReminders(false), R"({"balanceReminders":false,"source":"macos"})"},
        {EmailPreferencesChange::balanceReminders(true), R"({"balanceReminders":true,"source":"macos"})"},
    };
    for (const auto &c : cases) {
        const EmailPreferencesUpdate update = EmailPreferencesUpdate::forChange(c.change, EmailPreferenceSource::macos);
        // The comparison is byte for byte. It works because QJsonObject keeps its keys sorted, so
        // promotions, source and wording come out in that order however they were inserted.
        EXPECT_EQ(Json::serialize(update.toJson()), QByteArray(c.json));
    }
    // The nullopt in the first place is the reminders switch, left out because it did not change.
    // The wording does not depend on the source: ios gets "v1" as macos does.
    EXPECT_EQ(EmailPreferencesUpdate::forChange(EmailPreferencesChange::promotions(true), EmailPreferenceSource::ios),
              (EmailPreferencesUpdate{std::nullopt, true, EmailPreferenceSource::ios, QStringLiteral("v1")}));
}

// The first line is the consent sentence with the sender's name and the address filled in; the
// second joins the sender's name, address and contact with commas.
TEST(EmailConsent, LinesFillInTheAddressAndNameTheSender)
{
    const EmailSender sender{QStringLiteral("Voxtide"), QStringLiteral("hello@voxtide.example"),
                             QStringLiteral("1 Harbour Street")};
    EXPECT_EQ(EmailConsent::lines(QStringLiteral("ada@example.com"), sender),
              (QStringList{QStringLiteral("Send me news and offers from Voxtide at ada@example.com. You can "
                                          "unsubscribe at any time."),
                           QStringLiteral("Voxtide, hello@voxtide.example, 1 Harbour Street")}));
    // The address is inserted literally, even when it looks like the placeholder or a pattern.
    EXPECT_EQ(EmailConsent::lines(QStringLiteral("{address}$1\\1"), sender).first(),
              QStringLiteral("Send me news and offers from Voxtide at {address}$1\\1. You can unsubscribe at any time."));
    // Empty parts are not dropped: three empty strings still give both separators.
    EXPECT_EQ(EmailConsent::lines(QString(), EmailSender{}).last(), QStringLiteral(", , "));
}

// The notes explain why reminders cannot be sent, so they belong to the statuses that prevent it.
TEST(EmailPreferencesCopy, AddressTextsFollowTheStatus)
{
    EXPECT_EQ(EmailPreferencesCopy::addressLine(QStringLiteral("ada@example.com")),
              QStringLiteral("Emails are sent to ada@example.com"));
    const QString noAddress =
        QStringLiteral("This account has no email address we can write to, so email reminders are unavailable.");
    // The status ok has no note of its own and gets the same text as noAddress.
    EXPECT_EQ(EmailPreferencesCopy::addressNote(EmailAddressStatus::ok), noAddress);
    EXPECT_EQ(EmailPreferencesCopy::addressNote(EmailAddressStatus::noAddress), noAddress);
    EXPECT_EQ(EmailPreferencesCopy::addressNote(EmailAddressStatus::unverified),
              QStringLiteral("This account's email address is not verified, so email reminders are unavailable."));
    // For the two Apple statuses only a fragment is compared, so the rest of their wording can
    // change without breaking this test.
    EXPECT_TRUE(EmailPreferencesCopy::addressNote(EmailAddressStatus::appleRelay).contains(u"private relay"));
    EXPECT_TRUE(EmailPreferencesCopy::addressNote(EmailAddressStatus::applePlaceholder).startsWith(
        u"This account signs in with Apple"));
}

} // namespace
