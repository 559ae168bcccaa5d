#pragma once

#include "model/Note.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

// The one failure type of the note store.
class NoteStoreError final : public std::exception
{
public:
    enum class Kind {
        conflict,              // a save named an expected revision that is not the stored one
        invalidDatabase,       // every SQLite failure and every consistency failure of the store
        conflictNotFound,      // the conflict to resolve or rebind is gone
        conflictChanged,       // the stored note no longer equals the conflict's local version
        remoteVersionRequired, // keepRemote of a conflict without a server version
    };

    [[nodiscard]] static NoteStoreError conflict(Note current);
    [[nodiscard]] static NoteStoreError invalidDatabase(QString message);
    [[nodiscard]] static NoteStoreError conflictNotFound(QString identifier);
    [[nodiscard]] static NoteStoreError conflictChanged(QString noteID);
    [[nodiscard]] static NoteStoreError remoteVersionRequired();

    [[nodiscard]] Kind kind() const { return m_kind; }
    // The stored note of `conflict`; nullopt for the other cases.
    [[nodiscard]] const std::optional<Note> &current() const { return m_current; }
    // The message, identifier or note id the case carries; empty for the others.
    [[nodiscard]] const QString &text() const { return m_text; }

    // What the user sees; never empty.
    [[nodiscard]] QString errorDescription() const;

    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

    friend bool operator==(const NoteStoreError &a, const NoteStoreError &b)
    {
        return a.m_kind == b.m_kind && a.m_current == b.m_current && a.m_text == b.m_text;
    }

private:
    NoteStoreError(Kind kind, std::optional<Note> current, QString text);

    Kind m_kind;
    std::optional<Note> m_current;
    QString m_text;
    QByteArray m_what;
};
