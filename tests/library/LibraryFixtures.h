/*
 * Builds library records in memory from a few literals, with fixed UTC dates as defaults so that
 * results don't depend on the clock. Fields a helper doesn't set keep the record's own defaults,
 * and a test changes the returned value for anything more. Records are tied together only by the
 * id strings passed in.
 */
#pragma once

#include "model/Note.h"
#include "model/Recording.h"
#include "model/RemoteCourseSpace.h"
#include "support/ItemIds.h"
#include "support/TestStrings.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include <optional>
#include <vector>

// Small records for the library's search, filter and sort tests.
namespace LibraryFixtures {

inline QDateTime utc(const char *iso)
{
    // Text that isn't an ISO date gives an invalid QDateTime, not an error.
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toTimeZone(QTimeZone::utc());
}

inline Recording recording(const char *id, const char *createdAt = "2025-03-05T14:07:00Z")
{
    Recording r;
    r.id = QString::fromLatin1(id);
    r.createdAt = utc(createdAt);
    return r;
}

inline TranscriptSegment segment(const QString &text)
{
    TranscriptSegment s;
    // The text doubles as the id, so two segments with equal text also share an id.
    s.id = text;
    s.text = text;
    return s;
}

inline Note note(const char *id, const QString &title = QString(), const QString &plainText = QString())
{
    Note n;
    n.id = QString::fromLatin1(id);
    // Every note is filed under "c1" and "n1"; a course or notebook meant to contain it needs
    // those ids.
    n.courseSpaceId = QStringLiteral("c1");
    n.notebookId = QStringLiteral("n1");
    n.title = title;
    n.plainText = plainText;
    n.createdAt = utc("2025-01-01T00:00:00Z");
    n.updatedAt = utc("2025-01-01T00:00:00Z");
    return n;
}

inline RemoteCourseSpace course(const char *id, const char *name, const char *updatedAt = "2025-01-01T00:00:00Z")
{
    RemoteCourseSpace c;
    c.id = QString::fromLatin1(id);
    c.name = QString::fromUtf8(name);
    c.updatedAt = utc(updatedAt);
    return c;
}

inline RemoteNotebook notebook(const char *id, const char *courseID, const char *name,
                               const char *updatedAt = "2025-01-01T00:00:00Z")
{
    RemoteNotebook n;
    n.id = QString::fromLatin1(id);
    n.courseSpaceId = QString::fromLatin1(courseID);
    n.name = QString::fromUtf8(name);
    n.updatedAt = utc(updatedAt);
    return n;
}

} // namespace LibraryFixtures
