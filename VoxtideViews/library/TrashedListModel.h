#pragma once

#include "library/LibraryScreenContent.h"
#include "library/LibraryTrashTexts.h"
#include "model/RemoteTrashedContainer.h"

#include <QAbstractListModel>
#include <QString>

#include <optional>
#include <vector>

// Recently Deleted's content as one flat list: each section's header and, when it has no
// rows, its empty text are rows of their own, followed by one row per deleted course or
// notebook, recording and note with what it shows and offers. A new content that lists the
// same rows in the same order only tells of the rows whose texts or actions changed, so
// that the list keeps its current row and scroll position; other changes reset the list.
//
// Main thread only.
class TrashedListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrashedListModel)

public:
    enum class EntryKind {
        header,
        emptyText,
        item,
    };

    struct Entry
    {
        EntryKind kind = EntryKind::header;
        QString key;
        QString text; // the header's title or the empty text
        std::optional<LibraryTrashedItem> item;
        TrashedRowContent content;
    };

    explicit TrashedListModel(QObject *parent = nullptr);
    ~TrashedListModel() override;

    // `trashedContainers` are the groups' containers, `canRestoreGroup` whether the service
    // restores containers.
    void setContent(const LibraryScreenContent &content, const std::vector<RemoteTrashedContainer> &trashedContainers,
                    bool canRestoreGroup);

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;

    [[nodiscard]] const Entry &entry(int row) const { return m_entries[size_t(row)]; }
    [[nodiscard]] std::optional<int> rowOfKey(const QString &key) const;

private:
    std::vector<Entry> m_entries;
};
