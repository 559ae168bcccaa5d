#pragma once

#include "style/AnimationClock.h"

#include <QtGlobal>

// A step of a test's manual time that always reaches the frame schedule's next tick. The
// ticks lie on a grid of 1/15 s (66.67 ms), and a test's time starts anywhere on it: a step
// of the interval cut to whole milliseconds (66) falls short of the next tick once in a
// hundred starts, and the frame a test waits for never comes.
inline constexpr qint64 oneFrameMs = qint64(AnimationClock::frameInterval * 1000) + 1;
