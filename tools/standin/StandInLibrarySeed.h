#pragma once

#include <QString>

struct StandInState;

// A student's year of lectures in one account, for demos and for the tests that need a
// large library: courses with their notebooks, recordings filed in them, and notes, some
// of them anchored to a recording. The same counts always give the same library. Lives on
// the server's thread, like the state it fills.
namespace StandInLibrarySeed {

struct Counts
{
    int courses = 12;
    int notebooksPerCourse = 3;
    int recordings = 1000;
    int notes = 2000;
};

// The ids the seed gives; tests use them to find what they look for.
[[nodiscard]] QString courseID(int course);
[[nodiscard]] QString notebookID(int course, int notebook);
[[nodiscard]] QString recordingID(int index);
[[nodiscard]] QString noteID(int index);
// The courses' names: the last of the twelve is written in Chinese.
[[nodiscard]] QString courseName(int course);

// Adds the library to the account `ownerId`, beside whatever it holds.
void seed(StandInState &state, const QString &ownerId, const Counts &counts = {});

} // namespace StandInLibrarySeed
