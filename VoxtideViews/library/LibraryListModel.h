#pragma once

#include "library/LibraryListContent.h"
#include "library/LibraryScreenContent.h"
#include "model/RemoteCourseSpace.h"
#include "workbench/WorkbenchNavigation.h"

#include <QAbstractListModel>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

// A library page's content as one flat list: each section's header and, when it has no
// rows, its empty text are rows of their own (not selectable), followed by one row per
// recording and note. Notebook and trashed rows are not drawn in this list and are left out.
//
// Rows are identified by the content's row ids: a new content edits the list in place,
// telling its views which rows came, went, moved or changed, so that a view repaints only
// what changed and keeps its selection and scroll position. A row's texts are made when
// first asked for and kept until its record or the place names change. A content laid out
// elsewhere is taken over as it is: this thread walks the rows once, comparing their keys,
// and builds nothing per row.
//
// Main thread only.
class LibraryListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibraryListModel)

public:
    using EntryKind = LibraryListContent::EntryKind;

    enum Role {
        summaryRole = Qt::UserRole + 1, // the detail line of a recording or note row
        entryKindRole,                  // EntryKind as an int
    };

    // What a recording or note row shows and reads.
    using RowTexts = LibraryListContent::RowTexts;

    explicit LibraryListModel(QObject *parent = nullptr);
    ~LibraryListModel() override;

    void setContent(LibraryScreenContent content, const std::vector<RemoteCourseSpace> &courseSpaces,
                    const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse);
    // The same, laid out already (by the thread that found the rows).
    void setContent(LibraryListContent content);
    [[nodiscard]] const LibraryScreenContent &content() const { return m_list.content(); }

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;

    [[nodiscard]] EntryKind kind(int row) const { return m_entries[size_t(row)].kind; }
    // The header's title or the section's empty text.
    [[nodiscard]] const QString &sectionText(int row) const { return m_entries[size_t(row)].text; }
    // The record of a recording or note row; null for the others.
    [[nodiscard]] const LibraryRow *libraryRow(int row) const;
    [[nodiscard]] const RowTexts &texts(int row) const;
    [[nodiscard]] std::optional<WorkbenchDetail> detail(int row) const;
    [[nodiscard]] std::optional<int> rowOf(const WorkbenchDetail &detail) const;
    // The row's identity across contents.
    [[nodiscard]] const QString &key(int row) const { return m_entries[size_t(row)].key; }
    [[nodiscard]] std::optional<int> rowOfKey(const QString &key) const;

private:
    using Entry = LibraryListContent::Entry;

    [[nodiscard]] static bool sameShown(const Entry &old, const Entry &fresh);
    void removeStale(const LibraryRowPositions &fresh);
    void placeFresh(std::vector<Entry> fresh, bool contextChanged);

    // The content shown, whose rows the entries point into.
    LibraryListContent m_list;
    std::vector<Entry> m_entries;
    LibraryRowPositions m_rowByKey;
};
