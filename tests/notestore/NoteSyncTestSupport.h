/*
 * Sets up devices for sync tests, each with its own note store in a temporary folder, against a
 * backend that records the requests it gets. Edits made through a device go into its local store
 * and leave rows in its queue, which its coordinator reads from that same store. Store calls are
 * coroutines, and the helpers run them to completion so that tests read as plain sequential code.
 * Other helpers pick recorded requests by path and turn a failed run into an error value to
 * compare.
 */
#pragma once

#include "NoteStoreTestSupport.h"

#include "api/SessionAPIClient.h"
#include "notestore/LocalNoteStore.h"
#include "notestore/NoteStoreError.h"
#include "notestore/NoteSyncCoordinator.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace NoteStoreTest {

// An unsigned token whose "sub" names the account, as the client reads it.
inline QString accessToken(const QString &subject, const QString &salt = QString())
{
    const auto encode = [](const QByteArray &bytes) {
        return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    // A different salt gives the same account a different token string, so a test can tell a
    // renewed token from the old one.
    const QByteArray claims = QJsonDocument(QJsonObject{{QStringLiteral("sub"), subject},
                                                        {QStringLiteral("jti"), salt}})
                                  .toJson(QJsonDocument::Compact);
    return encode(R"({"alg":"none"})") + u'.' + encode(claims) + QStringLiteral(".sig");
}

// One device: its own note store and sync coordinator, talking to the stand-in.
struct Device
{
    // Declared first, so it is destroyed last: the directory outlives the store opened in it.
    QTemporaryDir folder;
    std::unique_ptr<LocalNoteStore> store;
    std::unique_ptr<NoteSyncCoordinator> sync;

    Device(const StandInBackend &backend, std::optional<QString> token, std::optional<QString> userID)
        : store(std::make_unique<LocalNoteStore>(folder.path()))
        , sync(std::make_unique<NoteSyncCoordinator>(
              *store, SessionAPIClient{backend.apiBaseURL(), std::move(userID), std::move(token), HTTPSession()}))
    {
    }

    ~Device()
    {
        sync.reset(); // before the store it uses
        store.reset();
    }

    Note create(const QString &text, const QString &owner = QStringLiteral("user-1"))
    {
        const Note note = runCoro(store->createNote(owner, QStringLiteral("cs"), QStringLiteral("nb"), std::nullopt,
                                                    std::nullopt));
        // With no expected revision this save folds into the row the creation queued, so a new
        // note leaves one row with base 0.
        return runCoro(store->saveInTransaction(withText(note, text), std::nullopt, false));
    }

    Note edit(const QString &id, const QString &text)
    {
        const std::optional<Note> note = runCoro(store->note(id));
        EXPECT_TRUE(note) << id.toStdString();
        return runCoro(store->saveInTransaction(withText(*note, text), std::nullopt, false));
    }

    std::vector<PendingNoteMutation> queued(const QString &noteID)
    {
        return runCoro(store->pendingMutations(noteID));
    }

    bool inFlight(const QString &operationID)
    {
        return runCoro(store->perform([operationID](NoteStoreEngine &e) { return e.isInFlight(operationID); }));
    }
};

inline QList<RecordedRequest> requestsTo(const StandInBackend &backend, QByteArrayView path)
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : backend.requests()) {
        if (request.path() == path)
            matching.append(request);
    }
    return matching;
}

// Any outcome other than a SyncError is recorded as a test failure; the value returned then merely
// lets the caller's comparison go on.
template <typename T>
SyncError syncFailure(QCoro::Task<T> task)
{
    try {
        runCoro(std::move(task));
    } catch (const SyncError &error) {
        return error;
    } catch (const std::exception &other) {
        ADD_FAILURE() << "failed otherwise: " << other.what();
        return SyncError::alreadyRunning();
    }
    ADD_FAILURE() << "the run succeeded";
    return SyncError::alreadyRunning();
}

} // namespace NoteStoreTest
