#pragma once

#include "model/LibraryContainerKind.h"

#include <QString>

// One course space or notebook, named by its kind and server id: what a rename or a move
// to Recently Deleted acts on.
struct LibraryContainerReference
{
    LibraryContainerKind kind = LibraryContainerKind::courseSpace;
    QString id;

    friend bool operator==(const LibraryContainerReference &, const LibraryContainerReference &) = default;
};
