/*
 * Feeds views one row per chapter and keeps a single current mark on the row where playback
 * stands. Chapters, playability and playback position arrive separately; the last position is
 * stored, so new chapters are marked at once without waiting for another reading. Both routes work
 * out the row in playingIndex and hand it to setCurrent, which announces the rows whose mark
 * moved. Only setPlayback can report an entry into a chapter; a mark moved by new chapters stays
 * silent.
 */
#include "insights/ChapterListModel.h"

#include "captions/CaptionStyle.h"

#include <QHash>
#include <QVariant>

#include <algorithm>
#include <span>
#include <utility>

ChapterListModel::ChapterListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

ChapterListModel::~ChapterListModel() = default;

QString ChapterListModel::accessibleText(const RecordingChapter &chapter, bool canPlay)
{
    return chapterJumpLabel(chapter.startMs, canPlay) + QStringLiteral(" \u2014 ") + chapter.title;
}

void ChapterListModel::setChapters(std::vector<RecordingChapter> chapters, const QString &recordingID)
{
    // The id goes in first because playingIndex compares it with the loaded recording further
    // down.
    if (recordingID != m_recordingID) {
        m_recordingID = recordingID;
        m_hasReadCurrent = false;
    }
    if (chapters == m_chapters) {
        // Equal lists can still belong to different recordings, two empty ones for instance, so
        // the mark is worked out again.
        setCurrent(playingIndex());
        return;
    }
    // Same ids in the same order means the rows stay and only changed ones are announced, which
    // spares views a reset that would lose selection and scroll position.
    const bool sameRows = chapters.size() == m_chapters.size()
                          && std::equal(chapters.begin(), chapters.end(), m_chapters.begin(),
                                        [](const RecordingChapter &a, const RecordingChapter &b) { return a.id == b.id; });
    if (!sameRows) {
        beginResetModel();
        m_chapters = std::move(chapters);
        // Cleared before endResetModel, when views read the rows again: the old index would mark a
        // new row that merely shares its number.
        m_current.reset();
        endResetModel();
    } else {
        // The new chapters are in place before any row is announced, since a view may call data
        // from within the signal.
        std::vector<RecordingChapter> previous = std::exchange(m_chapters, std::move(chapters));
        for (size_t row = 0; row < m_chapters.size(); ++row) {
            if (!(m_chapters[row] == previous[row]))
                announceRow(qsizetype(row), {});
        }
    }
    // The mark follows the chapters at the position already known, without an entry.
    setCurrent(playingIndex());
}

void ChapterListModel::setCanPlay(bool canPlay)
{
    if (canPlay == m_canPlay)
        return;
    m_canPlay = canPlay;
    for (qsizetype row = 0; row < qsizetype(m_chapters.size()); ++row)
        announceRow(row, {canPlayRole, Qt::ToolTipRole, Qt::AccessibleTextRole});
}

void ChapterListModel::setPlayback(const std::optional<QString> &loadedRecordingID, qint64 positionMs)
{
    m_loadedRecordingID = loadedRecordingID;
    m_positionMs = positionMs;
    const std::optional<qsizetype> previous = m_current;
    setCurrent(playingIndex());
    // The first reading only sets the flag. After that, a move from row 0 to row 1 emits 1, and
    // further readings inside row 1 emit nothing.
    const bool firstReading = !std::exchange(m_hasReadCurrent, true);
    if (firstReading || m_current == previous || !m_current)
        return;
    if (*m_current >= 0 && *m_current < qsizetype(m_chapters.size()))
        Q_EMIT currentChapterEntered(int(*m_current));
}

std::optional<qsizetype> ChapterListModel::playingIndex() const
{
    // Another recording playing, or none, marks no chapter of these.
    if (!m_loadedRecordingID || *m_loadedRecordingID != m_recordingID)
        return std::nullopt;
    return RecordingChapters::currentIndex(m_chapters, m_positionMs);
}

void ChapterListModel::setCurrent(std::optional<qsizetype> current)
{
    // An index outside the rows marks none.
    if (current && (*current < 0 || *current >= qsizetype(m_chapters.size())))
        current.reset();
    if (current == m_current)
        return;
    // Stored before both announcements, so a view reading back finds the old row unmarked and the
    // new one marked.
    const std::optional<qsizetype> previous = std::exchange(m_current, current);
    if (previous)
        announceRow(*previous, {isCurrentRole});
    if (current)
        announceRow(*current, {isCurrentRole});
}

void ChapterListModel::announceRow(qsizetype row, const QList<int> &roles)
{
    const QModelIndex changed = index(int(row));
    Q_EMIT dataChanged(changed, changed, roles);
}

int ChapterListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_chapters.size());
}

QVariant ChapterListModel::data(const QModelIndex &index, int role) const
{
    // Also refuses rows past the end, which keeps the unchecked vector access below in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RecordingChapter &chapter = m_chapters[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return chapter.title;
    case Qt::ToolTipRole:
        return chapterJumpLabel(chapter.startMs, m_canPlay);
    case Qt::AccessibleTextRole:
        return accessibleText(chapter, m_canPlay);
    case startTextRole:
        return captionTimestampText(chapter.startMs);
    case isCurrentRole:
        // With no current chapter the empty optional equals no row, so this is false throughout.
        return m_current == qsizetype(index.row());
    case canPlayRole:
        return m_canPlay;
    case chapterIDRole:
        return chapter.id;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChapterListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(startTextRole, "startText");
    names.insert(isCurrentRole, "isCurrent");
    names.insert(canPlayRole, "canPlay");
    names.insert(chapterIDRole, "chapterID");
    return names;
}
