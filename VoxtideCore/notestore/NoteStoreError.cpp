/*
 * Builds the note store's errors and their user-facing messages. The constructor is private, so
 * each error starts in a factory that fills only what its kind carries: the stored note, a text,
 * or neither.
 */
#include "notestore/NoteStoreError.h"

NoteStoreError::NoteStoreError(Kind kind, std::optional<Note> current, QString text)
    : m_kind(kind)
    , m_current(std::move(current))
    , m_text(std::move(text))
{
    // Rendered last because errorDescription reads m_kind and m_text. Keeping the bytes in a
    // member lets the noexcept what() return a pointer that stays valid as long as the error is
    // unchanged.
    m_what = errorDescription().toUtf8();
}

NoteStoreError NoteStoreError::conflict(Note current)
{
    return NoteStoreError(Kind::conflict, std::move(current), QString());
}

NoteStoreError NoteStoreError::invalidDatabase(QString message)
{
    return NoteStoreError(Kind::invalidDatabase, std::nullopt, std::move(message));
}

NoteStoreError NoteStoreError::conflictNotFound(QString identifier)
{
    return NoteStoreError(Kind::conflictNotFound, std::nullopt, std::move(identifier));
}

NoteStoreError NoteStoreError::conflictChanged(QString noteID)
{
    return NoteStoreError(Kind::conflictChanged, std::nullopt, std::move(noteID));
}

NoteStoreError NoteStoreError::remoteVersionRequired()
{
    return NoteStoreError(Kind::remoteVersionRequired, std::nullopt, QString());
}

QString NoteStoreError::errorDescription() const
{
    // What m_text means depends on the kind: a message, a conflict identifier or a note id.
    // conflictNotFound("c1") reads "The note conflict c1 no longer exists."
    switch (m_kind) {
    case Kind::conflict:
        return QStringLiteral("The note changed before this edit could be saved.");
    case Kind::invalidDatabase:
        return QStringLiteral("The local note database failed: ") + m_text;
    case Kind::conflictNotFound:
        return QStringLiteral("The note conflict ") + m_text + QStringLiteral(" no longer exists.");
    case Kind::conflictChanged:
        return QStringLiteral("The note ") + m_text
            + QStringLiteral(" changed after this conflict was created. Review the latest draft before resolving it.");
    case Kind::remoteVersionRequired:
        return QStringLiteral("This conflict does not include a server version.");
    }
    return {};
}
