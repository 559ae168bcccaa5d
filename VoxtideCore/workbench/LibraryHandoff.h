#pragma once

#include "model/SignInReason.h"
#include "notestore/NoteConflictSnapshot.h"

#include <QString>
#include <QUrl>

#include <variant>

// A request that a place outside the main window's own content (the sidebar's account menu,
// the application session's queued presentations, the sidebar footer) hands to the window:
// show a sheet or page, open a web page or a window, or start a task. The window performs
// it with WorkbenchView::routeLibraryHandoff().
//
// Plain value. Two requests are equal when they are of the same kind and carry equal
// payloads (the same reason, equal conflict snapshots in every field, the same note id, the
// same page address).
class LibraryHandoff final
{
public:
    enum class Kind {
        signIn,
        reviewConflict,
        openNote,
        legal,
        deleteAccount,
        emailPreferences,
        newNote,
        recentlyDeleted,
        supportChat,
    };

    // Show the sign-in screen for `reason`.
    [[nodiscard]] static LibraryHandoff signIn(SignInReason reason) { return {Kind::signIn, reason}; }
    // Review this note conflict.
    [[nodiscard]] static LibraryHandoff reviewConflict(NoteConflictSnapshot snapshot)
    {
        return {Kind::reviewConflict, std::move(snapshot)};
    }
    // Show the notes inspector (for the note with `id`).
    [[nodiscard]] static LibraryHandoff openNote(QString id) { return {Kind::openNote, std::move(id)}; }
    // Open a legal or support page, given by its web address.
    [[nodiscard]] static LibraryHandoff legal(QUrl address) { return {Kind::legal, std::move(address)}; }
    [[nodiscard]] static LibraryHandoff deleteAccount() { return {Kind::deleteAccount, {}}; }
    [[nodiscard]] static LibraryHandoff emailPreferences() { return {Kind::emailPreferences, {}}; }
    [[nodiscard]] static LibraryHandoff newNote() { return {Kind::newNote, {}}; }
    [[nodiscard]] static LibraryHandoff recentlyDeleted() { return {Kind::recentlyDeleted, {}}; }
    [[nodiscard]] static LibraryHandoff supportChat() { return {Kind::supportChat, {}}; }

    [[nodiscard]] Kind kind() const { return m_kind; }

    // The payloads; each is read only from a request of its kind (anything else throws
    // std::bad_variant_access).
    [[nodiscard]] SignInReason signInReason() const { return std::get<SignInReason>(m_payload); }
    [[nodiscard]] const NoteConflictSnapshot &conflict() const { return std::get<NoteConflictSnapshot>(m_payload); }
    [[nodiscard]] const QString &noteID() const { return std::get<QString>(m_payload); }
    [[nodiscard]] const QUrl &legalAddress() const { return std::get<QUrl>(m_payload); }

    friend bool operator==(const LibraryHandoff &, const LibraryHandoff &) = default;

private:
    using Payload = std::variant<std::monostate, SignInReason, NoteConflictSnapshot, QString, QUrl>;

    LibraryHandoff(Kind kind, Payload payload)
        : m_kind(kind)
        , m_payload(std::move(payload))
    {
    }

    Kind m_kind;
    Payload m_payload;
};
