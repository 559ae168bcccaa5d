/*
 * Looks up a snapshot's sources and sinks by index or by name, all through one linear search.
 */
#include "audio/AudioDeviceSnapshot.h"

#include <algorithm>

namespace {

// Gives the first match, or null when there is none. The pointer leads into the snapshot's own
// list, so it holds only while that snapshot lives and the list is unchanged.
template <typename List, typename Predicate>
auto findIn(const List &list, Predicate predicate) -> decltype(&*list.cbegin())
{
    const auto it = std::find_if(list.cbegin(), list.cend(), predicate);
    return it == list.cend() ? nullptr : &*it;
}

} // namespace

const AudioSourceInfo *AudioDeviceSnapshot::source(AudioObjectID index) const
{
    return findIn(sources, [index](const AudioSourceInfo &s) { return s.index == index; });
}

const AudioSourceInfo *AudioDeviceSnapshot::sourceNamed(const QString &name) const
{
    return findIn(sources, [&name](const AudioSourceInfo &s) { return s.name == name; });
}

const AudioSinkInfo *AudioDeviceSnapshot::sinkNamed(const QString &name) const
{
    return findIn(sinks, [&name](const AudioSinkInfo &s) { return s.name == name; });
}

const AudioSinkInfo *AudioDeviceSnapshot::sink(AudioObjectID index) const
{
    return findIn(sinks, [index](const AudioSinkInfo &s) { return s.index == index; });
}
