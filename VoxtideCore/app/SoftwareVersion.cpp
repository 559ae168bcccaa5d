/*
 * Splits both version texts into runs of digits or letters and lets the first pair of runs that
 * differs decide the order. If the shared runs all tie, the leftover runs of the longer text
 * decide. The runs are views into the caller's texts, so nothing is copied and they are valid only
 * while those texts live.
 */
#include "app/SoftwareVersion.h"

#include <QList>

namespace {

struct VersionRun
{
    QStringView text;
    bool isNumber = false;
};

QList<VersionRun> versionRuns(QStringView version)
{
    QList<VersionRun> runs;
    qsizetype i = 0;
    while (i < version.size()) {
        const QChar c = version[i];
        if (!c.isLetterOrNumber()) {
            // A separator only ends a run, so "1.2", "1-2" and "1..2" give the same runs.
            ++i;
            continue;
        }
        const bool digits = c.isDigit();
        qsizetype end = i;
        // A change between digit and non-digit also ends a run: "2.0b3" becomes 2, 0, b, 3.
        while (end < version.size() && version[end].isLetterOrNumber() && version[end].isDigit() == digits)
            ++end;
        runs.append({version.mid(i, end - i), digits});
        i = end;
    }
    return runs;
}

// By value without converting: a build number may outgrow any integer type.
std::strong_ordering compareNumbers(QStringView left, QStringView right)
{
    // Keeps the last digit, so "000" becomes "0" rather than an empty text.
    while (left.size() > 1 && left.front() == u'0')
        left = left.mid(1);
    while (right.size() > 1 && right.front() == u'0')
        right = right.mid(1);
    // Without leading zeros the longer number is the larger: "10" beats "9", which a plain text
    // comparison would get wrong.
    if (left.size() != right.size())
        return left.size() <=> right.size();
    return left.compare(right) <=> 0;
}

bool isZero(QStringView number)
{
    for (const QChar c : number) {
        if (c != u'0')
            return false;
    }
    return true;
}

// How the rest of the longer text orders against the end of the shorter one.
std::strong_ordering compareRest(const QList<VersionRun> &runs, qsizetype from)
{
    // Zeros decide nothing and the scan goes on: for "2.0" against "2.0.0b1" it skips the 0, then
    // meets "b".
    for (qsizetype i = from; i < runs.size(); ++i) {
        if (!runs[i].isNumber)
            return std::strong_ordering::less;
        if (!isZero(runs[i].text))
            return std::strong_ordering::greater;
    }
    return std::strong_ordering::equal;
}

std::strong_ordering reversed(std::strong_ordering order)
{
    return 0 <=> order;
}

} // namespace

std::strong_ordering compareSoftwareVersions(QStringView left, QStringView right)
{
    const QList<VersionRun> a = versionRuns(left);
    const QList<VersionRun> b = versionRuns(right);
    const qsizetype shared = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < shared; ++i) {
        std::strong_ordering order = std::strong_ordering::equal;
        if (a[i].isNumber && b[i].isNumber)
            order = compareNumbers(a[i].text, b[i].text);
        else if (a[i].isNumber != b[i].isNumber)
            order = a[i].isNumber ? std::strong_ordering::greater : std::strong_ordering::less;
        else
            order = a[i].text.compare(b[i].text, Qt::CaseInsensitive) <=> 0;
        if (order != 0)
            return order;
    }
    if (a.size() > shared)
        return compareRest(a, shared);
    // compareRest speaks for the longer text, here the right one, so its answer is turned round.
    if (b.size() > shared)
        return reversed(compareRest(b, shared));
    return std::strong_ordering::equal;
}
