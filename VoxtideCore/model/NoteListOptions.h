#pragma once

#include "foundation/RawEnum.h"

#include <QString>

// The three choices of the notes list: which notes by their recording link, in
// which order, and from which part of the library. Each one's identity is its
// raw value.

enum class NoteListFilter {
    all,
    linked,      // linked to a recording that can still be opened
    independent, // no recording link at all
    detached,    // linked to a recording that is no longer available
};

template <>
struct RawValues<NoteListFilter>
{
    static constexpr std::array values{
        std::pair{NoteListFilter::all, std::string_view{"all"}},
        std::pair{NoteListFilter::linked, std::string_view{"linked"}},
        std::pair{NoteListFilter::independent, std::string_view{"independent"}},
        std::pair{NoteListFilter::detached, std::string_view{"detached"}},
    };
};

enum class NoteListSort {
    updated,
    created,
    title,
};

template <>
struct RawValues<NoteListSort>
{
    static constexpr std::array values{
        std::pair{NoteListSort::updated, std::string_view{"updated"}},
        std::pair{NoteListSort::created, std::string_view{"created"}},
        std::pair{NoteListSort::title, std::string_view{"title"}},
    };
};

enum class NoteListScope {
    all,
    courseSpace,
    notebook,
};

template <>
struct RawValues<NoteListScope>
{
    static constexpr std::array values{
        std::pair{NoteListScope::all, std::string_view{"all"}},
        std::pair{NoteListScope::courseSpace, std::string_view{"courseSpace"}},
        std::pair{NoteListScope::notebook, std::string_view{"notebook"}},
    };
};

// The titles the notes list controls show.
[[nodiscard]] QString title(NoteListFilter filter);
[[nodiscard]] QString title(NoteListSort sort);
[[nodiscard]] QString title(NoteListScope scope);
