/*
 * Manages course spaces and the notebooks in them, and finds or creates the pair that a note
 * belongs to. Containers in use are listed and created through exchange, whereas rename, trash,
 * restore and purge take their address from containerURL and go through sendLibraryRequest.
 * Answers become records in decodeArray and decodeRecord, while restore and purge treat theirs
 * separately. Empty names and ids are refused with invalidResponse before a request goes out.
 * resolveNoteContext builds on the list and create methods and settles the course space before the
 * notebook, because the notebook calls need its id.
 */
#include "api/SessionAPIClient.h"

#include <QJsonObject>
#include <QLocale>

namespace {

constexpr qsizetype maxContainerNameLength = 200; // UTF-16 code units, as the server counts

template <typename T> std::vector<T> decodeArray(const HTTPResponse &response)
{
    return SessionAPIClient::decodeResponse(
        [](const QJsonValue &value) { return Json::elements(Json::requireArray(value, "listing"), &T::fromJson); },
        response);
}

template <typename T> T decodeRecord(const HTTPResponse &response)
{
    // Calling fromJson inside a lambda, rather than passing its address, also suits a type whose
    // fromJson has overloads or default arguments.
    return SessionAPIClient::decodeResponse([](const QJsonValue &value) { return T::fromJson(value); }, response);
}

// Names match when they differ only in case or diacritics, under the user's locale.
QString nameKey(const QString &name)
{
    // Decomposition splits an accented letter into its base and a separate mark, which the loop
    // can then drop: " École " becomes "E", U+0301, "cole", and in the end "ecole".
    const QString decomposed = name.trimmed().normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    // Going through UCS-4 gives each character as a whole; a surrogate pair read as two QChars
    // would have no useful category.
    for (const char32_t c : decomposed.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        // Spacing combining marks stay in the key; only non-spacing and enclosing marks are
        // dropped.
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing)
            continue;
        bare.append(QChar::fromUcs4(c));
    }
    // Recomposing gives what the decomposition split, such as Hangul syllables, one settled form
    // again. The key serves for comparison only and is never sent or shown as a name.
    return QLocale().toLower(bare.toCaseFolded()).normalized(QString::NormalizationForm_C);
}

QByteArray namedBody(std::initializer_list<std::pair<const char *, QString>> members,
                     const std::optional<QString> &description)
{
    QJsonObject body;
    // The list refers to temporaries of the call, which live long enough because the body is
    // serialised before this function returns.
    for (const auto &[key, value] : members)
        body.insert(QLatin1StringView(key), value);
    Json::insertIfPresent(body, QLatin1StringView("description"), description);
    return Json::serialize(body);
}

} // namespace

QUrl SessionAPIClient::containerURL(LibraryContainerKind kind, const QString &id,
                                    const QStringList &trailingSegments) const
{
    // Checked here for rename, trash, restore and purge alike, so none of them can address the
    // collection instead of one container.
    if (id.isEmpty())
        throw APIClientError::invalidResponse();
    // Every kind other than courseSpace takes the notebook path, so a new kind needs its own case
    // here.
    const QStringView path = kind == LibraryContainerKind::courseSpace ? u"v1/course-spaces" : u"v1/notebooks";
    return endpointURL(path, QStringList{id} + trailingSegments);
}

QCoro::Task<std::vector<RemoteCourseSpace>> SessionAPIClient::listCourseSpaces() const
{
    const HTTPResponse response = co_await exchange(standardRequest("GET", endpointURL(u"v1/course-spaces")));
    co_return decodeArray<RemoteCourseSpace>(response);
}

QCoro::Task<RemoteCourseSpace> SessionAPIClient::createCourseSpace(QString name,
                                                                   std::optional<QString> description) const
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw APIClientError::invalidResponse();
    const QByteArray body = namedBody({{"name", trimmed}}, description);
    const HTTPResponse response
        = co_await exchange(standardRequest("POST", endpointURL(u"v1/course-spaces"), body));
    co_return decodeRecord<RemoteCourseSpace>(response);
}

QCoro::Task<std::vector<RemoteNotebook>> SessionAPIClient::listNotebooks(QString courseSpaceID) const
{
    if (courseSpaceID.isEmpty())
        throw APIClientError::invalidResponse();
    const QUrl url = endpointURL(u"v1/course-spaces", {courseSpaceID, QStringLiteral("notebooks")});
    const HTTPResponse response = co_await exchange(standardRequest("GET", url));
    co_return decodeArray<RemoteNotebook>(response);
}

QCoro::Task<RemoteNotebook> SessionAPIClient::createNotebook(QString name, QString courseSpaceID,
                                                             std::optional<QString> description) const
{
    const QString trimmed = name.trimmed();
    if (courseSpaceID.isEmpty() || trimmed.isEmpty())
        throw APIClientError::invalidResponse();
    const QByteArray body = namedBody({{"courseSpaceId", courseSpaceID}, {"name", trimmed}}, description);
    const HTTPResponse response = co_await exchange(standardRequest("POST", endpointURL(u"v1/notebooks"), body));
    co_return decodeRecord<RemoteNotebook>(response);
}

namespace {

QByteArray renameBody(const QString &name)
{
    const QString trimmed = name.trimmed();
    // The length is taken after trimming and in code units: 200 plain letters pass and 201 throw,
    // while an emoji stored as a surrogate pair counts as two, so 100 of those fit.
    if (trimmed.isEmpty() || trimmed.size() > maxContainerNameLength)
        throw APIClientError::invalidResponse();
    return Json::serialize(QJsonObject{{QStringLiteral("name"), trimmed}});
}

} // namespace

QCoro::Task<RemoteCourseSpace> SessionAPIClient::renameCourseSpace(QString id, QString name) const
{
    // The name is checked before the address is built; either step can throw, and then no request
    // has been sent.
    const QByteArray body = renameBody(name);
    const QUrl url = containerURL(LibraryContainerKind::courseSpace, id);
    const HTTPResponse response = co_await sendLibraryRequest(QByteArrayLiteral("PATCH"), url, body);
    co_return decodeRecord<RemoteCourseSpace>(response);
}

QCoro::Task<RemoteNotebook> SessionAPIClient::renameNotebook(QString id, QString name) const
{
    const QByteArray body = renameBody(name);
    const QUrl url = containerURL(LibraryContainerKind::notebook, id);
    const HTTPResponse response = co_await sendLibraryRequest(QByteArrayLiteral("PATCH"), url, body);
    co_return decodeRecord<RemoteNotebook>(response);
}

QCoro::Task<RemoteTrashGroupResult> SessionAPIClient::trashContainer(LibraryContainerKind kind, QString id) const
{
    // Trash and purge both use DELETE on the same container; what makes a purge is the "permanent"
    // segment, so this address must stay without it.
    const HTTPResponse response = co_await sendLibraryRequest(QByteArrayLiteral("DELETE"), containerURL(kind, id));
    co_return decodeRecord<RemoteTrashGroupResult>(response);
}

QCoro::Task<RemoteGroupRestoreResult> SessionAPIClient::restoreContainer(LibraryContainerKind kind, QString id) const
{
    const QUrl url = containerURL(kind, id, {QStringLiteral("restore")});
    const HTTPResponse response = co_await sendLibraryRequest(QByteArrayLiteral("POST"), url, emptyJSONObjectBody());
    // Validation stays outside the try, so a refused restore still throws. Past this point the
    // restore counts as done, and a body that cannot be decoded yields a default result instead of
    // an error.
    validate(response);
    try {
        co_return RemoteGroupRestoreResult::fromJson(Json::parse(response.body));
    } catch (const DecodingError &) {
        co_return RemoteGroupRestoreResult{};
    }
}

QCoro::Task<LibraryPurgeOutcome> SessionAPIClient::purgeContainer(LibraryContainerKind kind, QString id) const
{
    const QUrl url = containerURL(kind, id, {QStringLiteral("permanent")});
    const HTTPResponse response = co_await sendLibraryRequest(QByteArrayLiteral("DELETE"), url, emptyJSONObjectBody());
    // The response is passed on without validate, so libraryPurgeOutcome sees the status of a
    // failed purge too.
    co_return libraryPurgeOutcome(response);
}

QCoro::Task<std::vector<RemoteTrashedContainer>> SessionAPIClient::fetchAllTrashedContainerPages(QUrl url,
                                                                                                 int limit) const
{
    // This is a plain function that returns the task of fetchAllPages, not a coroutine of its own,
    // so the address is moved straight on.
    return fetchAllPages<RemoteTrashedContainer>(
        std::move(url), limit, [](const QJsonValue &value) { return RemoteTrashedContainer::fromJson(value); });
}

QCoro::Task<std::vector<RemoteTrashedContainer>> SessionAPIClient::listTrashedContainers() const
{
    return fetchAllTrashedContainerPages(endpointURL(u"v1/course-spaces/trash"), 100);
}

QCoro::Task<ResolvedNoteContext> SessionAPIClient::resolveNoteContext(QString courseName, QString notebookName) const
{
    const QString course = courseName.trimmed();
    const QString notebook = notebookName.trimmed();
    if (course.isEmpty() || notebook.isEmpty())
        throw APIClientError::invalidResponse();
    // Up to four requests follow one another; the copy lives in the coroutine frame, so the later
    // ones do not depend on the original client still existing.
    const SessionAPIClient self = *this;

    const QString courseKey = nameKey(course);
    std::optional<RemoteCourseSpace> courseSpace;
    std::vector<RemoteCourseSpace> courseSpaces = co_await self.listCourseSpaces();
    for (RemoteCourseSpace &candidate : courseSpaces) {
        // The first match in the server's order wins. Its own spelling is kept: a request for
        // "ecole" finds "École" and returns that name.
        if (nameKey(candidate.name) == courseKey) {
            courseSpace = std::move(candidate);
            break;
        }
    }
    // Created only when no listed name matches, with the trimmed name and no description.
    if (!courseSpace)
        courseSpace = co_await self.createCourseSpace(course);

    const QString notebookKey = nameKey(notebook);
    std::optional<RemoteNotebook> chosen;
    // Only this course space is searched, so a notebook of the same name under another one is not
    // picked.
    std::vector<RemoteNotebook> notebooks = co_await self.listNotebooks(courseSpace->id);
    for (RemoteNotebook &candidate : notebooks) {
        if (nameKey(candidate.name) == notebookKey) {
            chosen = std::move(candidate);
            break;
        }
    }
    if (!chosen)
        chosen = co_await self.createNotebook(notebook, courseSpace->id);

    // Ids and names come from the server's records, not from the arguments, so the names may
    // differ from those asked for in case or accents.
    co_return ResolvedNoteContext{courseSpace->id, courseSpace->name, chosen->id, chosen->name};
}
