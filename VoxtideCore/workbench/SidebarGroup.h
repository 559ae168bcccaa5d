#pragma once

#include <QString>

// A group of the sidebar that can be expanded: one of the two library groups, or a course
// space with its notebooks.
struct SidebarGroup final
{
    // In declaration order; the order feeds the hash.
    enum class Kind {
        recordings,
        notes,
        course,
    };

    Kind kind = Kind::recordings;
    QString courseSpaceID; // empty except for a course

    [[nodiscard]] static SidebarGroup recordings() { return {Kind::recordings, {}}; }
    [[nodiscard]] static SidebarGroup notes() { return {Kind::notes, {}}; }
    [[nodiscard]] static SidebarGroup course(QString courseSpaceID) { return {Kind::course, std::move(courseSpaceID)}; }

    friend bool operator==(const SidebarGroup &, const SidebarGroup &) = default;
};

[[nodiscard]] size_t qHash(const SidebarGroup &group, size_t seed = 0);
