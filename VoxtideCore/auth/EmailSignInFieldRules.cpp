#include "auth/EmailSignInFieldRules.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <bitset>

namespace {

// Calls `visit` with each user-perceived character of `text` until it returns false.
template <typename Visit>
void forEachCharacter(QStringView text, Visit visit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > start; end = finder.toNextBoundary()) {
        if (!visit(text.sliced(start, end - start)))
            return;
        start = end;
    }
}

// No white space lies outside the Basic Multilingual Plane, so the first code unit decides.
bool isWhiteSpace(QStringView character)
{
    return !character.isEmpty() && character.front().isSpace();
}

// A character compares with another as its canonical composition, code point by code
// point: a capital with a combining accent composes to an accented capital beyond "Z",
// while a compatibility twin such as the Kelvin sign composes to a plain "K".
QString composed(QStringView character)
{
    if (character.size() == 1 && character.front().unicode() < 0x80)
        return character.toString();
    return character.toString().normalized(QString::NormalizationForm_C);
}

// Whether `character` lies in the inclusive range of the two ASCII characters.
bool isBetween(QStringView character, char16_t low, char16_t high)
{
    const QString c = composed(character);
    if (c.isEmpty())
        return false;
    // A surrogate first unit is beyond every ASCII bound, as its code point would be.
    const char16_t first = c.front().unicode();
    const bool fromLow = first >= low;
    const bool toHigh = first < high || (first == high && c.size() == 1);
    return fromLow && toHigh;
}

// A code digit is one code unit "0"–"9" standing alone: comparing as text would let a
// digit with a combining mark through, which no server accepts as part of a code.
bool isCodeDigit(QStringView character)
{
    return character.size() == 1 && character.front() >= u'0' && character.front() <= u'9';
}

const std::bitset<128> &symbolBits()
{
    static const std::bitset<128> bits = [] {
        std::bitset<128> set;
        for (const QChar c : EmailSignInFieldRules::symbolSet())
            set.set(c.unicode());
        return set;
    }();
    return bits;
}

bool isSymbol(QStringView character)
{
    const QString c = composed(character);
    return c.size() == 1 && c.front().unicode() < 0x80 && symbolBits().test(c.front().unicode());
}

// The first and the last character, for the white-space rule of passwords.
std::pair<QStringView, QStringView> ends(QStringView text)
{
    QStringView first;
    QStringView last;
    forEachCharacter(text, [&](QStringView character) {
        if (first.isNull())
            first = character;
        last = character;
        return true;
    });
    return {first, last};
}

} // namespace

bool PasswordRuleResults::allMet() const
{
    return std::all_of(m_met.begin(), m_met.end(), [](bool met) { return met; });
}

namespace EmailSignInFieldRules {

qsizetype characterCount(QStringView text)
{
    qsizetype count = 0;
    forEachCharacter(text, [&count](QStringView) {
        ++count;
        return true;
    });
    return count;
}

const QString &symbolSet()
{
    static const QString symbols = QStringLiteral("^$*.[]{}()?\"!@#%&/\\,><':;|_~`=+- ");
    return symbols;
}

PasswordRuleResults results(QStringView password)
{
    qsizetype length = 0;
    bool upper = false;
    bool lower = false;
    bool number = false;
    bool symbol = false;
    forEachCharacter(password, [&](QStringView character) {
        ++length;
        upper = upper || isBetween(character, u'A', u'Z');
        lower = lower || isBetween(character, u'a', u'z');
        number = number || isBetween(character, u'0', u'9');
        symbol = symbol || isSymbol(character);
        return true;
    });
    PasswordRuleResults out;
    out.set(PasswordRule::length, length >= 12);
    out.set(PasswordRule::upper, upper);
    out.set(PasswordRule::lower, lower);
    out.set(PasswordRule::number, number);
    out.set(PasswordRule::symbol, symbol);
    return out;
}

bool isAcceptablePassword(QStringView password)
{
    if (!results(password).allMet())
        return false;
    const auto [first, last] = ends(password);
    return !isWhiteSpace(first) && !isWhiteSpace(last);
}

QString passwordProblem(QStringView password)
{
    if (results(password).allMet()) {
        const auto [first, last] = ends(password);
        if (isWhiteSpace(first) || isWhiteSpace(last))
            return QStringLiteral("Remove the space at the start or end of the password.");
    }
    return QStringLiteral("Choose a password that meets every rule.");
}

bool isValidEmail(QStringView email)
{
    const QStringView address = email.trimmed();
    if (address.isEmpty() || std::any_of(address.begin(), address.end(), [](QChar c) { return c.isSpace(); }))
        return false;

    // "@" and "." count only as characters of their own, not as the base of a combined one.
    qsizetype ats = 0;
    bool localPartEmpty = true;
    qsizetype domainLength = 0;
    bool domainHasDot = false;
    bool domainStartsWithDot = false;
    bool previousWasDot = false;
    bool doubleDot = false;
    forEachCharacter(address, [&](QStringView character) {
        const bool isAt = character == u"@";
        const bool isDot = character == u".";
        if (isAt) {
            ++ats;
            return ats < 2;
        }
        if (ats == 0) {
            localPartEmpty = false;
            return true;
        }
        if (isDot) {
            domainHasDot = true;
            domainStartsWithDot = domainStartsWithDot || domainLength == 0;
            doubleDot = doubleDot || previousWasDot;
        }
        previousWasDot = isDot;
        ++domainLength;
        return true;
    });
    return ats == 1 && !localPartEmpty && domainHasDot && !domainStartsWithDot && !previousWasDot && !doubleDot;
}

QString sanitizedCode(QStringView typed)
{
    QString code;
    forEachCharacter(typed, [&code](QStringView character) {
        if (isCodeDigit(character))
            code += character;
        return code.size() < 6;
    });
    return code;
}

std::optional<QString> normalizedCode(QStringView code)
{
    QString cleaned;
    qsizetype digits = 0;
    bool allDigits = true;
    forEachCharacter(code, [&](QStringView character) {
        if (isWhiteSpace(character))
            return true;
        ++digits;
        allDigits = allDigits && isCodeDigit(character);
        cleaned += character;
        return allDigits && digits <= 6;
    });
    if (!allDigits || digits != 6)
        return std::nullopt;
    return cleaned;
}

std::optional<QString> normalizedName(QStringView name)
{
    const QStringView trimmed = name.trimmed();
    const qsizetype length = characterCount(trimmed);
    if (length < 1 || length > 50)
        return std::nullopt;
    return trimmed.toString();
}

} // namespace EmailSignInFieldRules
