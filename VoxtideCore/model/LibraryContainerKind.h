#pragma once

#include "foundation/RawEnum.h"

// Which kind of library container a record describes. Strict: any other text
// fails the record that holds it.
enum class LibraryContainerKind {
    courseSpace,
    notebook,
};

template <>
struct RawValues<LibraryContainerKind>
{
    using E = LibraryContainerKind;
    static constexpr std::array values{
        std::pair{E::courseSpace, std::string_view{"course_space"}},
        std::pair{E::notebook, std::string_view{"notebook"}},
    };
};
