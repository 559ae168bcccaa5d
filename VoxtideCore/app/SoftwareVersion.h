#pragma once

#include <QStringView>

#include <compare>

// Orders two version texts as a release feed and the running build write them ("1.2",
// "1.10.0", "2.0b3", "2.0-rc1"). Each text reads as runs of digits and runs of letters,
// whatever separates them ('.', '-', '+', '_', spaces); runs are compared in order:
// - two numbers by their value (so 1.10 is after 1.9), however many digits they have;
// - two words case-insensitively ("alpha" < "beta" < "rc");
// - a word before a number: a pre-release ("2.0b1") comes before the release it leads to
//   and before any later number ("2.0.1").
// When one text runs out, missing numbers count as zero ("1.0" equals "1.0.0"), and a word
// that follows in the longer text makes it the earlier one ("2.0" is after "2.0 beta").
// Pure; no failure: a text with nothing readable orders as "0".
[[nodiscard]] std::strong_ordering compareSoftwareVersions(QStringView left, QStringView right);
