/*
 * Runs live sessions from creation through resume to their end, and serves the glossary catalogue.
 * Creation checks the caller, the body and the one-session rule before it stores a session and
 * opens a recording under the same id; resuming and ending look that id up from the path and
 * require the same owner. issueTicket() keeps a session's ticket and the ticket index in step, and
 * grant() writes the answer for both creation and resume. The handlers share one state, captured
 * by reference, so it must live as long as the server can call them.
 */
#include "standin/SessionRoutes.h"

#include "standin/RouteHelpers.h"
#include "standin/RouteJson.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"

#include <QUuid>

namespace {

using L = QLatin1StringView;

const QStringList inputKinds{QStringLiteral("microphone"), QStringLiteral("system"), QStringLiteral("tab")};
const QStringList spokenLanguages = SessionState::languageCodes();

// Without a bearer token a live session is refused with the code that makes the client
// ask for a sign-in; a token the back end does not know is refused as unauthorised.
StandInAnswer refuseCreation(const RecordedRequest &request)
{
    // signedInCaller() has already failed by now, so a header here carried no usable bearer token,
    // an unknown one or one that is no longer accepted.
    if (request.header("Authorization"))
        return RouteHelpers::unauthorized();
    return RouteJson::answer(401, QJsonObject{{QStringLiteral("error"), QStringLiteral("sign_in_required")},
                                              {QStringLiteral("code"), QStringLiteral("sign_in_required")},
                                              {QStringLiteral("message"), QStringLiteral("Sign in to start translating.")}});
}

// A missing key passes, but an explicit JSON null does not, because null is neither undefined nor
// a string.
bool isOptionalString(const QJsonObject &body, QLatin1StringView key)
{
    const QJsonValue value = body.value(key);
    return value.isUndefined() || value.isString();
}

// What is wrong with a creation body, or an empty text when it is well-formed.
QString creationProblem(const QJsonObject &body)
{
    // The checks run in order and the first one that fails supplies the message, so a body with
    // several mistakes reports one at a time.
    if (!spokenLanguages.contains(body.value(L("sourceLanguage")).toString()))
        return QStringLiteral("sourceLanguage must be a language code");
    const QJsonValue targets = body.value(L("targetLanguages"));
    if (!targets.isArray() || targets.toArray().isEmpty())
        return QStringLiteral("targetLanguages must be a non-empty array");
    // Only the type is checked here. Codes that are not supported pass, and createSession() drops
    // them later, which may leave no language at all.
    for (const QJsonValue &target : targets.toArray()) {
        if (!target.isString())
            return QStringLiteral("targetLanguages must hold strings");
    }
    // A missing or non-string kind reads as an empty string, which is not in the list, so this one
    // lookup covers the type as well.
    if (!inputKinds.contains(body.value(L("inputKind")).toString()))
        return QStringLiteral("inputKind must be microphone, system or tab");
    // Both flags must be present as real booleans; a missing key, 1 or "true" is refused.
    if (!body.value(L("recording")).isBool() || !body.value(L("enhancedTranslation")).isBool())
        return QStringLiteral("recording and enhancedTranslation must be booleans");
    if (!body.value(L("platform")).isString() || body.value(L("platform")).toString().isEmpty())
        return QStringLiteral("platform is required");
    if (!body.value(L("subject")).isString() || body.value(L("subject")).toString().isEmpty())
        return QStringLiteral("subject is required");
    if (!isOptionalString(body, L("courseSpaceId")) || !isOptionalString(body, L("notebookId")))
        return QStringLiteral("courseSpaceId and notebookId must be strings");
    return {};
}

// Terms of the subject's glossary, when the catalogue has one for it.
std::optional<qint64> glossaryTermCount(const QJsonObject &glossaries, const QString &subject)
{
    const QJsonObject counts = glossaries.value(L("counts")).toObject();
    if (subject == u"biology-chemistry") {
        // A count for the combined subject wins when there is one. Otherwise the two single
        // subjects are added, a missing one as 0: biology 120 and chemistry 80 give 200.
        if (counts.value(L("biology-chemistry")).isDouble())
            return counts.value(L("biology-chemistry")).toInteger();
        return counts.value(L("biology")).toInteger() + counts.value(L("chemistry")).toInteger();
    }
    // A missing count gives 0 here, which still puts the glossary fields into the grant; nullopt,
    // for other subjects, leaves them out.
    if (subject == u"computer-science" || subject == u"mathematics")
        return counts.value(subject).toInteger();
    return std::nullopt;
}

QJsonObject grant(const StandInLiveSession &session, const SessionState &sessions)
{
    QJsonObject answer{
        {QStringLiteral("sessionId"), session.id},
        {QStringLiteral("wsTicket"), session.ticket},
        {QStringLiteral("expiresAt"), RouteJson::timestamp(session.ticketExpiresAt)},
        {QStringLiteral("acceptedTargetLanguages"), QJsonArray::fromStringList(session.acceptedTargetLanguages)},
    };
    if (const auto terms = glossaryTermCount(sessions.glossaries, session.request.value(L("subject")).toString())) {
        answer.insert(QStringLiteral("glossarySnapshotVersion"), sessions.glossaries.value(L("snapshotVersion")));
        answer.insert(QStringLiteral("selectedTermCount"), *terms);
    }
    // The filing keys are echoed only when the request held them, so a session without a course or
    // notebook gets no such key rather than a null.
    for (const QLatin1StringView key : {L("courseSpaceId"), L("notebookId")}) {
        if (session.request.contains(key))
            answer.insert(key, session.request.value(key));
    }
    return answer;
}

void issueTicket(StandInLiveSession &session, SessionState &sessions)
{
    // The old ticket leaves the index before it is overwritten; afterwards its text would be lost
    // and the entry would stay behind, still leading to this session.
    sessions.sessionIdByTicket.remove(session.ticket);
    session.ticket = QStringLiteral("ticket.") + QUuid::createUuid().toString(QUuid::Id128);
    session.ticketExpiresAt = QDateTime::currentDateTimeUtc().addSecs(sessions.ticketLifetime.count());
    // The index stores the session's id, so the id must be set before a ticket is issued.
    sessions.sessionIdByTicket.insert(session.ticket, session.id);
}

StandInAnswer createSession(const RecordedRequest &request, StandInState &state)
{
    const auto caller = RouteHelpers::signedInCaller(request, state);
    if (!caller)
        return refuseCreation(request);
    const auto body = RouteJson::objectBody(request);
    if (!body)
        return RouteJson::refusal(400, QStringLiteral("invalid_request"), QStringLiteral("The body must be a JSON object."));
    SessionState &sessions = state.sessions;
    if (const QString problem = creationProblem(*body); !problem.isEmpty())
        return RouteJson::refusal(400, QStringLiteral("invalid_request"), problem);

    // This comes before a session number is taken, so a refused attempt uses none up and changes
    // nothing; the answer names the session that is in the way.
    if (sessions.oneLiveSessionPerAccount) {
        if (const StandInLiveSession *active = sessions.activeSessionOf(caller->subject)) {
            return RouteJson::answer(429, QJsonObject{{QStringLiteral("error"), QStringLiteral("session_active")},
                                                      {QStringLiteral("activeSessionId"), active->id}});
        }
    }

    StandInLiveSession session;
    session.id = QStringLiteral("session-%1").arg(sessions.nextSessionNumber++);
    session.owner = caller->subject;
    session.request = *body;
    // Keeps the requested order while dropping unsupported codes and repeats: with de and fr
    // supported, [de, xx, de, fr] becomes [de, fr].
    for (const QJsonValue &target : body->value(L("targetLanguages")).toArray()) {
        const QString code = target.toString();
        if (sessions.supportedTargetLanguages.contains(code) && !session.acceptedTargetLanguages.contains(code))
            session.acceptedTargetLanguages.append(code);
    }
    issueTicket(session, sessions);
    // Nothing to translate into: the grant says so, and no session stays open to block
    // the next attempt.
    if (session.acceptedTargetLanguages.isEmpty()) {
        session.ended = true;
        // The grant still carries the ticket's text, but the index no longer leads from it to a
        // session.
        sessions.sessionIdByTicket.remove(session.ticket);
    }
    sessions.sessions.insert(session.id, session);
    // A session that ended at once gets no recording. For the others the recording takes the
    // session's id, which is how endSession() finds it again.
    if (!session.ended)
        state.recordings.beginLiveRecording(caller->subject, session.id, *body, session.acceptedTargetLanguages,
                                            state.library.now());
    return RouteJson::answer(201, grant(session, sessions));
}

StandInAnswer resumeSession(const RecordedRequest &request, const QRegularExpressionMatch &match, StandInState &state)
{
    const auto caller = RouteHelpers::signedInCaller(request, state);
    if (!caller)
        return RouteHelpers::unauthorized();
    SessionState &sessions = state.sessions;
    const auto session = sessions.sessions.find(RouteHelpers::decodedCapture(match, 1));
    // Another account's session is not found rather than forbidden: its existence is not ours to tell.
    if (session == sessions.sessions.end() || session->owner != caller->subject)
        return RouteJson::refusal(404, QStringLiteral("session_not_found"));
    // Ending is final: an ended session stays in the map, so its owner gets 409 here instead of
    // the 404 for an unknown id.
    if (session->ended)
        return RouteJson::refusal(409, QStringLiteral("session_ended"),
                                  QStringLiteral("This session has ended. Start a new one to continue."));
    // A resume replaces the ticket from the earlier grant, while the id, the request and the
    // accepted languages stay as they were at creation.
    issueTicket(*session, sessions);
    ++session->resumeCount;
    return RouteJson::answer(200, grant(*session, sessions));
}

StandInAnswer endSession(const RecordedRequest &request, const QRegularExpressionMatch &match, StandInState &state)
{
    const auto caller = RouteHelpers::signedInCaller(request, state);
    if (!caller)
        return RouteHelpers::unauthorized();
    SessionState &sessions = state.sessions;
    const QString id = RouteHelpers::decodedCapture(match, 1);
    const auto session = sessions.sessions.find(id);
    if (session != sessions.sessions.end()) {
        // The owner is compared before anything changes, so a request from another account leaves
        // the session, its ticket and its recording as they were.
        if (session->owner != caller->subject)
            return RouteJson::refusal(404, QStringLiteral("session_not_found"));
        session->ended = true;
        sessions.sessionIdByTicket.remove(session->ticket);
        // endLiveRecording() ignores an unknown or already ended recording, so a repeated DELETE
        // does not stretch the duration or postpone the automatic title. A recording begun at
        // 10:00 and ended at 10:05 keeps 300000 ms.
        state.recordings.endLiveRecording(id, state.library.now());
    }
    // Ending is idempotent: a session that already ended, or that the back end already
    // forgot, ends again without complaint.
    sessions.endedSessionIds.insert(id);
    return StandInAnswer::empty(204);
}

} // namespace

void installSessionRoutes(StandInServer &server, StandInState &state)
{
    server.addRoute("POST", QRegularExpression(QStringLiteral("^/v1/sessions$")),
                    [&state](const RecordedRequest &request, const QRegularExpressionMatch &) {
                        return createSession(request, state);
                    });
    // The group takes exactly one path segment, since it cannot contain a slash; the handlers read
    // it as capture 1 and undo its percent-encoding.
    server.addRoute("POST", QRegularExpression(QStringLiteral("^/v1/sessions/([^/]+)/resume$")),
                    [&state](const RecordedRequest &request, const QRegularExpressionMatch &match) {
                        return resumeSession(request, match, state);
                    });
    server.addRoute("DELETE", QRegularExpression(QStringLiteral("^/v1/sessions/([^/]+)$")),
                    [&state](const RecordedRequest &request, const QRegularExpressionMatch &match) {
                        return endSession(request, match, state);
                    });
    // The catalogue is public: the workbench loads it before anyone signs in.
    server.addRoute("GET", QRegularExpression(QStringLiteral("^/v1/glossaries$")),
                    [&state](const RecordedRequest &, const QRegularExpressionMatch &) {
                        return RouteJson::answer(200, state.sessions.glossaries);
                    });
    // Adds a listener beside those already there, so that deleting an account also clears its
    // sessions. Each further install on the same state would add another.
    state.account.onAccountDeleted.push_back(
        [&state](const QString &subject) { state.sessions.forgetAccount(subject); });
}
