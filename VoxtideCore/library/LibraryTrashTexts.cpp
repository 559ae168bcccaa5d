#include "library/LibraryTrashTexts.h"

#include <QStringList>

#include <algorithm>

namespace {

// "1 note", "0 notes", "3 notes".
QString counted(qint64 number, const QString &word)
{
    const qint64 shown = std::max<qint64>(number, 0);
    return QString::number(shown) + QLatin1Char(' ') + word + (shown == 1 ? QString() : QStringLiteral("s"));
}

// "a", "a and b", "a, b and c".
QString joinedList(const QStringList &parts)
{
    if (parts.size() < 2)
        return parts.join(QString());
    return parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + parts.last();
}

} // namespace

QString trashedGroupNotice(LibraryContainerKind kind, const LibraryCounts &counts)
{
    const LibraryCounts::AlreadyTrashed earlier = counts.alreadyTrashed.value_or(LibraryCounts::AlreadyTrashed());
    QStringList parts;
    if (kind == LibraryContainerKind::courseSpace)
        parts.append(counted(counts.notebooks - earlier.notebooks, QStringLiteral("notebook")));
    parts.append(counted(counts.notes - earlier.notes, QStringLiteral("note")));
    parts.append(counted(counts.recordings - earlier.recordings, QStringLiteral("recording")));
    const QString subject
        = kind == LibraryContainerKind::courseSpace ? QStringLiteral("The course") : QStringLiteral("The notebook");
    return subject + QStringLiteral(" and its ") + joinedList(parts)
           + QStringLiteral(" moved to Recently Deleted. You can restore them for 30 days.");
}
