/*
 * Tests the pure text rules behind sign-in: password rules and the message about them, e-mail
 * addresses, the six-digit code and the display name. Each test runs a table of inputs against one
 * or two functions and shares no state with the others. Many rows use combining marks, full-width
 * digits or unusual blanks, because the rules work on whole characters and not on code units.
 */
#include "auth/EmailSignInFieldRules.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using namespace EmailSignInFieldRules;

// Which rules a password fails, as a string of the failing rule names, for readable tables.
QString failing(const QString &password)
{
    QStringList names;
    const PasswordRuleResults met = results(password);
    // The order of allCases fixes the order of the names, so a table row must list several
    // failures in the same order.
    for (const PasswordRule rule : allCases<PasswordRule>()) {
        if (!met[rule])
            names << rawValue(rule);
    }
    // A password that passes everything leaves the list empty and gives an empty string.
    return names.join(u',');
}

TEST(PasswordRules, EachRuleFailsAlone)
{
    struct Case
    {
        QString password;
        const char *failing;
    };
    // Most rows change one thing in "Abcdefghij1!", which has exactly twelve characters, and keep
    // the length, so a single rule can fail. Dropping the "j" leaves eleven and fails the length
    // alone. The combining-accent row has twelve code units but eleven characters, so counting
    // units would wrongly let it pass.
    const Case cases[] = {
        {QStringLiteral("Abcdefghij1!"), ""},
        {QStringLiteral("Abcdefghi1!"), "length"},
        {QStringLiteral("abcdefghij1!"), "upper"},
        {QStringLiteral("ABCDEFGHIJ1!"), "lower"},
        {QStringLiteral("Abcdefghijk!"), "number"},
        {QStringLiteral("Abcdefghij1k"), "symbol"},
        {QString(), "length,upper,lower,number,symbol"},
        // Only the unaccented Latin letters and the ASCII digits count.
        {QStringLiteral("\u00C9bcdefghij1!"), "upper"},
        {QStringLiteral("E\u0301bcdefghij1!"), "upper"}, // É written with a combining accent
        {QStringLiteral("Abcdefghij\uFF11!"), "number"}, // full-width one
        {QStringLiteral("A\u03B1\u03B2\u03B3\u03B4\u03B5\u03B6\u03B7\u03B8\u03B91!"), "lower"}, // Greek
        // The Kelvin sign is canonically a plain K.
        {QStringLiteral("\u212Abcdefghij1!"), ""},
        // A letter and its combining mark are one character: eleven characters here.
        {QStringLiteral("Abcde\u0301fghi1!"), "length"},
        // Every symbol of the set counts, the space among them; a no-break space does not.
        {QStringLiteral("Abcdefghij1 "), ""},
        {QStringLiteral("Abcdefghij1\u00A0"), "symbol"},
        {QStringLiteral("Abcdefghij1`"), ""},
        {QStringLiteral("Abcdefghij1\\"), ""},
        {QStringLiteral("<\u0338Abcdefghij1"), "symbol"}, // composes to "≮", not a symbol
        {QStringLiteral("Abcdefghij1\u00A7"), "symbol"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(failing(c.password), QString::fromLatin1(c.failing)) << c.password.toStdString();
}

TEST(PasswordRules, SymbolSetHoldsExactlyTheThirtyThreeCharacters)
{
    const QString &set = symbolSet();
    // Together with the loop this proves the set exact: printable ASCII has 95 characters, 62 of
    // them letters or digits. The other 33 must all be present, so a size of 33 leaves no room for
    // a duplicate or an outsider.
    EXPECT_EQ(set.size(), 33);
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        const bool alphanumeric = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        EXPECT_EQ(set.contains(QChar(c)), !alphanumeric) << int(c);
    }
    // The order counts as well as the members, since failing() lists names in it.
    EXPECT_EQ(allCases<PasswordRule>(), (std::array{PasswordRule::length, PasswordRule::upper, PasswordRule::lower,
                                                    PasswordRule::number, PasswordRule::symbol}));
}

TEST(PasswordRules, AcceptabilityAndItsMessage)
{
    const QString everyRule = QStringLiteral("Choose a password that meets every rule.");
    const QString blankEnd = QStringLiteral("Remove the space at the start or end of the password.");
    struct Case
    {
        QString password;
        bool acceptable;
        QString problem;
    };
    // The first row shows that passwordProblem() returns a text even for an acceptable password,
    // so its answer means something only after isAcceptablePassword() has said no. Blanks at the
    // ends are named only once every rule is met: " Abcdefghij1" has twelve characters with the
    // blank as its symbol, so only its position is wrong.
    const Case cases[] = {
        {QStringLiteral("Abcde fghij1"), true, everyRule}, // the inner blank is its symbol
        {QStringLiteral(" Abcdefghij1"), false, blankEnd},
        {QStringLiteral("Abcdefghij1 "), false, blankEnd},
        {QStringLiteral("Abcdefghij1!\n"), false, blankEnd},
        {QStringLiteral("\u3000Abcdefghij1!"), false, blankEnd}, // ideographic space
        {QStringLiteral(" abcdefghij1"), false, everyRule},    // no capital: the rules come first
        {QStringLiteral("Abcdefghij1"), false, everyRule},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isAcceptablePassword(c.password), c.acceptable) << c.password.toStdString();
        EXPECT_EQ(passwordProblem(c.password), c.problem) << c.password.toStdString();
    }
}

TEST(EmailAddressTest, OneAtAndADottedDomain)
{
    struct Case
    {
        QString address;
        bool valid;
    };
    // White space around the address is ignored, inside it is refused. There must be one "@" with
    // something before it, and the domain needs a dot with no empty part on either side, which
    // rules out "example..com" and "example.com.". Dots before the "@" are not judged.
    const Case cases[] = {
        {QStringLiteral("ada@example.com"), true},
        {QStringLiteral(" \tada@example.com\n"), true},
        {QStringLiteral("ada.@example.com"), true},
        {QStringLiteral("\u00A0ada@example.com\u2028"), true}, // no-break space, line separator
        {QStringLiteral("a+b%c@x.y.z"), true},
        {QStringLiteral("ada@examplecom"), false},
        {QStringLiteral("ada@.example.com"), false},
        {QStringLiteral("ada@example.com."), false},
        {QStringLiteral("ada@example..com"), false},
        {QStringLiteral("@example.com"), false},
        {QStringLiteral("ada@@example.com"), false},
        {QStringLiteral("a@da@example.com"), false},
        {QStringLiteral("ada lovelace@example.com"), false},
        {QStringLiteral("ada@exam\u00A0ple.com"), false},
        {QStringLiteral("ada@"), false},
        {QStringLiteral("ada"), false},
        {QString(), false},
        {QStringLiteral("ada@example\u0301.com"), true}, // the accent sits on the "e"
        {QStringLiteral("ada@example.\u0301com"), false}, // a dot with a mark is not a dot
    };
    for (const Case &c : cases)
        EXPECT_EQ(isValidEmail(c.address), c.valid) << c.address.toStdString();
}

TEST(CodeCleanUp, SixDigitsWithoutWhiteSpace)
{
    struct Case
    {
        QString typed;
        std::optional<QString> code;
    };
    // White space is removed anywhere, then exactly six ASCII digits must remain. Other characters
    // are not filtered out but make the input invalid, unlike in the code boxes, which drop them:
    // "12-456" gives nullopt.
    const Case cases[] = {
        {QStringLiteral("123456"), QStringLiteral("123456")},
        {QStringLiteral(" 123 456\n"), QStringLiteral("123456")},
        {QStringLiteral("1\t2\u00A03 4 5 6"), QStringLiteral("123456")},
        {QStringLiteral("12345"), std::nullopt},
        {QStringLiteral("1234567"), std::nullopt},
        {QStringLiteral("12345a"), std::nullopt},
        {QStringLiteral("12-456"), std::nullopt},
        {QStringLiteral("\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16"), std::nullopt}, // full-width digits
        {QString(), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(normalizedCode(c.typed), c.code) << c.typed.toStdString();
}

TEST(NameRule, TrimmedOneToFiftyCharacters)
{
    const QString fifty(50, u'x');
    QString fiftyAccented;
    // Makes 100 code units but 50 characters.
    for (int i = 0; i < 50; ++i)
        fiftyAccented += QStringLiteral("e\u0301");
    struct Case
    {
        QString typed;
        std::optional<QString> name;
    };
    // Trimming comes before counting: fifty letters with a blank on each side are 52 characters as
    // typed and still pass. Blanks inside the name stay, and a name of blanks alone counts as
    // empty.
    const Case cases[] = {
        {QStringLiteral("  Ada Lovelace \n"), QStringLiteral("Ada Lovelace")},
        {QStringLiteral("A"), QStringLiteral("A")},
        {fifty, fifty},
        {QStringLiteral(" ") + fifty + QStringLiteral(" "), fifty},
        {fifty + u'x', std::nullopt},
        // Fifty characters of two code units each still make fifty characters.
        {fiftyAccented, fiftyAccented},
        {QStringLiteral(" \t\u3000 "), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(normalizedName(c.typed), c.name) << c.typed.toStdString();
}

} // namespace
