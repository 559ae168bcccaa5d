/*
 * Hashes a sidebar group by its kind, adding the id only for courses.
 */
#include "workbench/SidebarGroup.h"

#include <QHashFunctions>

size_t qHash(const SidebarGroup &group, size_t seed)
{
    QtPrivate::QHashCombine hash;
    seed = hash(seed, int(group.kind));
    return group.kind == SidebarGroup::Kind::course ? hash(seed, group.courseSpaceID) : seed;
}
