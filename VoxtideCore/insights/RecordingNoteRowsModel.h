#pragma once

#include "model/Note.h"

#include <QAbstractListModel>
#include <QString>

#include <optional>
#include <vector>

// The rows of the insights panel's Notes tab: the recording's live notes, newest change
// first, each with its title ("Untitled note" without one), its text ("Empty note" without
// any) and, for a note placed at a moment of the recording, that moment ("01:23"), which a
// press of the row jumps to.
//
// The notes come again with every change of any note; rows are told of only when what they
// show changed, so a sync that leaves the recording's notes as they were repaints nothing.
//
// Main thread only.
class RecordingNoteRowsModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingNoteRowsModel)

public:
    enum Role {
        titleRole = Qt::UserRole + 1, // QString, never empty
        textRole,                     // QString, never empty
        timeRole,                     // QString, "01:23"; empty for a note at no moment
        jumpTextRole,                 // QString, "Play from 01:23" or "Jump to 01:23"; empty likewise
        noteIDRole,                   // QString
    };

    explicit RecordingNoteRowsModel(QObject *parent = nullptr);
    ~RecordingNoteRowsModel() override;

    // The notes linked to the recording, trashed and deleted ones already left out; any order.
    void setNotes(std::vector<Note> notes);
    // Whether the recording can be played here now: the jumps say "Play from" or "Jump to".
    void setCanPlay(bool canPlay);

    // The moment the row's note is placed at; none for a note at no moment.
    [[nodiscard]] std::optional<qint64> momentMs(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    // What a row shows of its note.
    struct Row
    {
        QString noteID;
        QString title;
        QString text;
        std::optional<qint64> momentMs;

        friend bool operator==(const Row &, const Row &) = default;
    };

    std::vector<Row> m_rows;
    bool m_canPlay = false;
};
