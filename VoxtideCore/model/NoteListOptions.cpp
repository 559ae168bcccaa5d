/*
 * Turns a chosen filter, sort order or scope into the fixed English words its control shows. The
 * argument's enum type picks the overload, so the shared enumerator `all` reads "All notes" as a
 * filter but "All courses" as a scope.
 */
#include "model/NoteListOptions.h"

QString title(NoteListFilter filter)
{
    switch (filter) {
    case NoteListFilter::all:
        return QStringLiteral("All notes");
    case NoteListFilter::linked:
        return QStringLiteral("Linked to recording");
    case NoteListFilter::independent:
        return QStringLiteral("Independent");
    case NoteListFilter::detached:
        return QStringLiteral("Recording unavailable");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer; the title
    // is then empty.
    return {};
}

QString title(NoteListSort sort)
{
    switch (sort) {
    case NoteListSort::updated:
        return QStringLiteral("Recently updated");
    case NoteListSort::created:
        return QStringLiteral("Recently created");
    case NoteListSort::title:
        return QStringLiteral("Title");
    }
    return {};
}

QString title(NoteListScope scope)
{
    switch (scope) {
    case NoteListScope::all:
        return QStringLiteral("All courses");
    case NoteListScope::courseSpace:
        return QStringLiteral("This course");
    case NoteListScope::notebook:
        return QStringLiteral("This notebook");
    }
    return {};
}
