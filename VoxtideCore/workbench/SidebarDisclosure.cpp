/*
 * Turns library rows into a sidebar group's entries, passing the total count through unchanged.
 */
#include "workbench/SidebarDisclosure.h"

SidebarDisclosure SidebarDisclosure::fromRows(WorkbenchRoute category, const std::vector<LibraryRow> &rows,
                                              qsizetype totalCount)
{
    SidebarDisclosure disclosure{std::move(category), {}, totalCount};
    for (const LibraryRow &row : rows) {
        // The kind is tested before the matching payload is dereferenced; a row of another kind
        // adds nothing.
        if (row.kind() == LibraryRow::Kind::recording)
            disclosure.items.push_back(SidebarItem::recording(*row.recordingPayload()));
        else if (row.kind() == LibraryRow::Kind::note)
            disclosure.items.push_back(SidebarItem::note(*row.notePayload()));
    }
    return disclosure;
}
