#pragma once

#include <QString>

#include <ostream>

// The tests' short spelling of a UTF-8 literal as a QString: s("Élan") reads better in an
// expectation than QString::fromUtf8("Élan"), and every test program shares this one.
[[nodiscard]] inline QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// GoogleTest prints a QString it cannot match as its text in quotes, not as bytes.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
