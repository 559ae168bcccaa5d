#pragma once

#include "captions/RecordingChapters.h"

#include <QAbstractListModel>
#include <QString>

#include <optional>
#include <vector>

// The rows of a recording's chapter list: one row per chapter, in order, each with its
// start, its title, whether it is the chapter playing and whether the recording can be
// played here (which words its jump "Play from" or "Jump to").
//
// Playback moves on 30 times a second; each step costs a binary search, and only a row
// whose chapter, current mark or playability changed is announced, one dataChanged per
// row naming the roles that changed (none named: the whole row), so a view repaints at most
// the two rows whose mark moved.
//
// Main thread only.
class ChapterListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChapterListModel)

public:
    enum Role {
        startTextRole = Qt::UserRole + 1, // QString, "01:23"
        isCurrentRole,                    // bool
        canPlayRole,                      // bool
        chapterIDRole,                    // QString
    };

    explicit ChapterListModel(QObject *parent = nullptr);
    ~ChapterListModel() override;

    // The chapters of `recordingID`. Another recording starts afresh: its first current
    // chapter is not an entry into one.
    void setChapters(std::vector<RecordingChapter> chapters, const QString &recordingID);
    void setCanPlay(bool canPlay);
    // Where playback stands: the recording it holds (none when nothing is loaded) and its
    // position. Only the chapters of the loaded recording can be current.
    void setPlayback(const std::optional<QString> &loadedRecordingID, qint64 positionMs);

    [[nodiscard]] const std::vector<RecordingChapter> &chapters() const { return m_chapters; }
    [[nodiscard]] const QString &recordingID() const { return m_recordingID; }
    [[nodiscard]] bool canPlay() const { return m_canPlay; }
    [[nodiscard]] std::optional<qsizetype> currentIndex() const { return m_current; }
    [[nodiscard]] const RecordingChapter &chapter(qsizetype row) const { return m_chapters[size_t(row)]; }

    // "Play from 01:23 — Title": what a screen reader says for the row.
    [[nodiscard]] static QString accessibleText(const RecordingChapter &chapter, bool canPlay);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    // Playback entered the chapter of `row` after it had been read once for these
    // chapters: the first reading, and times before the first chapter, say nothing.
    void currentChapterEntered(int row);

private:
    [[nodiscard]] std::optional<qsizetype> playingIndex() const;
    void setCurrent(std::optional<qsizetype> current);
    // An empty list of roles: everything in the row may have changed.
    void announceRow(qsizetype row, const QList<int> &roles);

    std::vector<RecordingChapter> m_chapters;
    QString m_recordingID;
    bool m_canPlay = false;
    std::optional<qsizetype> m_current;
    // The current chapter has been read at least once for these chapters.
    bool m_hasReadCurrent = false;
    std::optional<QString> m_loadedRecordingID;
    qint64 m_positionMs = 0;
};
