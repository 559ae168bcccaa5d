#pragma once

#include "foundation/WireDate.h"
#include "model/AcademicSubject.h"
#include "model/AudioInputKind.h"
#include "model/LanguageCode.h"
#include "model/LiveOutline.h"
#include "model/RecordingTitleFields.h"
#include "model/TranscriptSegment.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The application's own record of one recorded session, as its metadata file keeps it.
struct Recording
{
    QString id;
    std::optional<QString> ownerId; // an account's user id, the anonymous owner id or "local-user"
    QDateTime createdAt;
    qint64 durationMs = 0;
    std::optional<QString> localFileName;
    LanguageCode sourceLanguage = LanguageCode::english;
    std::vector<LanguageCode> targetLanguages;
    AudioInputKind inputKind = AudioInputKind::microphone;
    AcademicSubject subject = AcademicSubject::general;
    std::optional<QString> glossarySnapshotVersion;
    std::optional<qint64> glossarySelectedTermCount;
    // Shared between copies: listings of a large library pass through the store's
    // cache, the workbench and the views, and each copy of a recording would
    // otherwise duplicate thousands of segments (and free them again on the main
    // thread). Read it through const access so that reading never detaches.
    QList<TranscriptSegment> transcriptSegments;
    std::optional<QDateTime> transcriptSyncedAt;
    std::optional<QDateTime> endedAt;
    std::optional<QString> courseSpaceId;
    std::optional<QString> notebookId;
    std::optional<QDateTime> trashedAt;
    std::optional<QString> trashGroupId;
    std::optional<QDateTime> purgeAfter;
    std::optional<QString> trashGroupState; // as the server spells it
    std::optional<bool> purgeInProgress;
    std::optional<LiveOutline> liveOutline;
    std::optional<QString> title;
    std::optional<RecordingTitleSource> titleSource;
    std::optional<QString> category;
    QStringList keywords;
    std::optional<RecordingTitleStatus> titleStatus;

    // The full record rules: "id" and "createdAt" are required; a mistyped member,
    // an unknown language, input kind or subject, or one bad transcript segment or
    // target language fails the whole recording. The saved outline, the title
    // source and status and the keywords are read leniently and never fail it.
    // Throws DecodingError.
    [[nodiscard]] static Recording fromJson(const QJsonValue &value, DateCoding coding = DateCoding::iso8601);

    // Reading a metadata file on disk (ISO 8601 dates). The same rules, except that
    // a transcript segment that does not decode is left out instead of failing the
    // recording: one damaged caption must not hide the recording and its audio.
    // `skippedSegments`, when given, receives how many were left out, so that the
    // store can avoid writing the file back over them unnoticed.
    [[nodiscard]] static Recording fromMetadataJson(const QJsonValue &value, qsizetype *skippedSegments = nullptr);
    [[nodiscard]] static Recording fromMetadata(const QByteArray &bytes, qsizetype *skippedSegments = nullptr);

    [[nodiscard]] QJsonObject toJson(DateCoding coding = DateCoding::iso8601) const;
    // The metadata file's bytes: compact JSON with ISO 8601 dates.
    [[nodiscard]] QByteArray toMetadata() const;

    // Whether the recording belongs to the current workspace: the signed-in
    // account's, or without one the local and anonymous recordings.
    [[nodiscard]] bool isOwned(const std::optional<QString> &userID,
                               const std::optional<QString> &anonymousOwnerID) const;

    // A permanent deletion is under way.
    [[nodiscard]] bool isPurging() const;

    // Takes the five title fields (the automatic title, or a rename) and nothing else.
    void applyTitleFields(const RecordingTitleFields &fields);
    // The five title fields as they stand.
    [[nodiscard]] RecordingTitleFields titleFields() const;

    friend bool operator==(const Recording &, const Recording &) = default;
};
