#pragma once

#include <QString>

// A course space and notebook found or created by name for a note, with the names
// as the server spells them.
struct ResolvedNoteContext
{
    QString courseSpaceID;
    QString courseSpaceName;
    QString notebookID;
    QString notebookName;

    friend bool operator==(const ResolvedNoteContext &, const ResolvedNoteContext &) = default;
};
