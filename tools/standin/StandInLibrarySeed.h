#pragma once

#include "model/RemoteRecording.h"

#include <QDateTime>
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

// A plainer library for the benchmarks that time a listing: lectures one an hour from
// 1 September 2024, 08:00 UTC, an hour and a half each, ended, with their audio and title,
// filed in no course. The same index always gives the same lecture, so that a process of
// its own and the one listing it agree on each.
[[nodiscard]] QString hourlyLectureID(int index);
[[nodiscard]] QDateTime hourlyLectureStart(int index);
[[nodiscard]] RemoteRecording hourlyLecture(int index);
// Adds the first `count` of them to the account `ownerId`.
void seedHourlyLectures(StandInState &state, const QString &ownerId, int count);

} // namespace StandInLibrarySeed
