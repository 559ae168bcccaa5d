// What each entry of the e-mail sign-in does with what the user types: the code entry's
// filter, the code and name a step submits, and the password checklist, in one table so
// that the rules can be read side by side.

#include "auth/EmailSignInFieldRules.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace EmailSignInFieldRules;

// Renders each rule's answer as text so one table holds them all: the stored or
// submitted text, "none" for a refusal, or the list of met password rules.
QString codeEntry(const QString &typed)
{
    return sanitizedCode(typed);
}

QString submittedCode(const QString &typed)
{
    return normalizedCode(typed).value_or(QStringLiteral("none"));
}

QString submittedName(const QString &typed)
{
    return normalizedName(typed).value_or(QStringLiteral("none"));
}

QString checklist(const QString &password)
{
    QStringList met;
    const PasswordRuleResults results = EmailSignInFieldRules::results(password);
    for (const PasswordRule rule : allCases<PasswordRule>()) {
        if (results[rule])
            met << rawValue(rule);
    }
    return met.join(u',');
}

TEST(EmailSignInInputRules, WhatEachEntryKeepsOrAccepts)
{
    using Rule = std::function<QString(const QString &)>;
    struct Case
    {
        const char *what;
        Rule rule;
        QString typed;
        QString expected;
    };
    const Case cases[] = {
        // The code entry keeps the first six digits of whatever arrives.
        {"pasted with separators", codeEntry, QStringLiteral("123-45 6"), QStringLiteral("123456")},
        {"seven digits", codeEntry, QStringLiteral("1234567"), QStringLiteral("123456")},
        {"a letter alone", codeEntry, QStringLiteral("x"), QString()},
        {"a letter after digits", codeEntry, QStringLiteral("12a"), QStringLiteral("12")},
        {"mail text around a code", codeEntry, QStringLiteral("Your code is 246 810."), QStringLiteral("246810")},
        {"non-ASCII digits", codeEntry, QStringLiteral("\uFF11\u0662\u09673"), QStringLiteral("3")},
        // A digit with a combining mark is one character that is not a digit: dropped
        // whole, not kept with its mark nor stripped to its digit.
        {"digit with a combining mark", codeEntry, QStringLiteral("1\u03012345678"), QStringLiteral("234567")},
        {"keycap sequence", codeEntry, QStringLiteral("1\uFE0F\u20E3234567"), QStringLiteral("234567")},
        {"empty", codeEntry, QString(), QString()},

        // Submitting a code wants exactly six single digits once white space is gone.
        {"spaced code", submittedCode, QStringLiteral(" 123 456 "), QStringLiteral("123456")},
        {"marked digit in a code", submittedCode, QStringLiteral("12345\u03016"), QStringLiteral("none")},
        {"five digits", submittedCode, QStringLiteral("12345"), QStringLiteral("none")},

        // Names are trimmed and one to fifty characters long.
        {"name with blanks", submittedName, QStringLiteral("  Ada Lovelace\n"), QStringLiteral("Ada Lovelace")},
        {"blank name", submittedName, QStringLiteral(" \u3000 "), QStringLiteral("none")},
        {"fifty-one characters", submittedName, QString(51, u'n'), QStringLiteral("none")},

        // The checklist, rule by rule.
        {"short lower-case", checklist, QStringLiteral("abc"), QStringLiteral("lower")},
        {"twelve letters and a digit", checklist, QStringLiteral("Abcdefghijk1"),
         QStringLiteral("length,upper,lower,number")},
        {"every rule", checklist, QStringLiteral("Abcdefghij1!"), QStringLiteral("length,upper,lower,number,symbol")},
        {"no symbol", checklist, QStringLiteral("ABCDEFGHIJK1"), QStringLiteral("length,upper,number")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.rule(c.typed), c.expected) << c.what;
}

} // namespace
