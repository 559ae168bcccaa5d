#pragma once

#include "library/LibraryScreenContent.h"
#include "model/RemoteCourseSpace.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

// A library page's content laid out as the rows of its list: each section's header and,
// when it has no rows, its empty text are entries of their own, followed by one entry per
// recording and note (notebook and trashed rows have pages of their own and are left out),
// each with its identity and the position of each identity. Laying out a search's tens of
// thousands of rows is work for the thread that found them, so that the list's thread only
// takes the entries over.
//
// A plain value, made on any thread and then handed to one; it moves but does not copy,
// since its entries point into the rows it holds.
class LibraryListContent final
{
public:
    // What a recording or note row shows and reads.
    struct RowTexts
    {
        QString title;                    // the note's title or the recording's title or date
        QString summary;                  // the detail line
        std::optional<QString> placement; // a recording's course › notebook, when shown
        QString accessibleName;
        QString accessibleDescription; // the second line as shown
        // A recording's texts as its row draws them, so that drawing a row makes none.
        QString stamp;    // with a title: when it was made, compact, in the system's zone
        QString mode;     // the mode capsule's word
        QString keywords; // with a title: the keywords and place
        QString duration;

        friend bool operator==(const RowTexts &, const RowTexts &) = default;
    };

    enum class EntryKind {
        header,
        emptyText,
        recording,
        note,
    };

    struct Entry
    {
        EntryKind kind = EntryKind::header;
        QString key;
        QString text;                    // header title or empty text
        const LibraryRow *row = nullptr; // in the content, which holds the rows
        mutable std::optional<RowTexts> texts;
    };

    LibraryListContent() = default;
    // The rows of `content`, their places named from `courseSpaces` and
    // `notebooksByCourse`; the texts of the first `textsMade` rows are made now, those of
    // the others when first asked for.
    LibraryListContent(LibraryScreenContent content, std::vector<RemoteCourseSpace> courseSpaces,
                       QHash<QString, std::vector<RemoteNotebook>> notebooksByCourse, qsizetype textsMade = 0);
    LibraryListContent(LibraryListContent &&) noexcept = default;
    LibraryListContent &operator=(LibraryListContent &&) noexcept = default;
    LibraryListContent(const LibraryListContent &) = delete;
    LibraryListContent &operator=(const LibraryListContent &) = delete;
    ~LibraryListContent() = default;

    [[nodiscard]] const LibraryScreenContent &content() const { return m_content; }
    [[nodiscard]] const std::vector<RemoteCourseSpace> &courseSpaces() const { return m_courseSpaces; }
    [[nodiscard]] const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse() const
    {
        return m_notebooksByCourse;
    }
    [[nodiscard]] const std::vector<Entry> &entries() const { return m_entries; }
    // Each entry's key and its position among the entries.
    [[nodiscard]] const QHash<QString, int> &rowByKey() const { return m_rowByKey; }

    // Gives the entries and their positions up to the caller, which keeps the content while
    // it holds them.
    [[nodiscard]] std::vector<Entry> takeEntries() { return std::move(m_entries); }
    [[nodiscard]] QHash<QString, int> takeRowByKey() { return std::move(m_rowByKey); }

    // The texts of an entry of this content, as shown with its place names.
    [[nodiscard]] RowTexts textsOf(const Entry &entry) const;

private:
    LibraryScreenContent m_content;
    std::vector<RemoteCourseSpace> m_courseSpaces;
    QHash<QString, std::vector<RemoteNotebook>> m_notebooksByCourse;
    std::vector<Entry> m_entries;
    QHash<QString, int> m_rowByKey;
};
