#pragma once

#include <QStringView>

#include <algorithm>

// The order the back end and other clients agree on for identifiers: Unicode scalar values,
// not UTF-16 units. The two differ only where a surrogate meets a unit from U+E000 up, so
// only the first differing unit needs the fix-up that moves surrogates above the rest of
// the BMP. Callers compose both sides canonically first where the order asks for it.
[[nodiscard]] inline int compareByScalarValues(QStringView a, QStringView b)
{
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (ia == a.end() || ib == b.end())
        return int(ia != a.end()) - int(ib != b.end());
    const auto rank = [](char16_t unit) -> char16_t {
        if (unit >= 0xE000)
            return char16_t(unit - 0x800);
        if (unit >= 0xD800)
            return char16_t(unit + 0x2000);
        return unit;
    };
    return rank(ia->unicode()) < rank(ib->unicode()) ? -1 : 1;
}
