#pragma once

#include "library/LibraryScreenContent.h"
#include "model/RemoteCourseSpace.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

struct LibraryIndex;

// The keys of a library's recording and note rows, made once per library and shared by every
// search over it, so that a keystroke's tens of thousands of rows make no key of their own
// and look none up in a table of their own: each key has a number, a recording's its place
// among the library's recordings, a note's the number of recordings and its place among the
// notes. Holds no record; the library must outlive its use in LibraryListContent.
//
// A plain value, made on any thread; read only once made.
struct LibraryRowKeys
{
    LibraryRowKeys() = default;
    explicit LibraryRowKeys(const LibraryIndex &index);

    // The number of a row of `index`'s records, if it is one of them.
    [[nodiscard]] std::optional<int> numberOf(const LibraryRow &row) const;

    std::vector<QString> keys; // by number
    QHash<QString, int> numbers;

private:
    const Recording *m_recordings = nullptr;
    std::size_t m_recordingCount = 0;
    const Note *m_notes = nullptr;
    std::size_t m_noteCount = 0;
    std::vector<bool> m_numbered; // by number: whether the key is its record's alone
};

// Where each of a content's entries is, by its key: a table of its own, or for a search the
// library's numbered keys and the row of each number, with a small table for the headers.
class LibraryRowPositions final
{
public:
    LibraryRowPositions() = default;
    explicit LibraryRowPositions(QHash<QString, int> rows);
    // `otherRows` holds the keys without a number of their own (a row of a record its library
    // does not hold, records that share an id, headers); a numbered row goes first.
    LibraryRowPositions(std::shared_ptr<const LibraryRowKeys> keys, std::vector<int> rowOfNumber,
                        QHash<QString, int> otherRows, qsizetype distinctKeys);

    // The last row of the key.
    [[nodiscard]] std::optional<int> rowOf(const QString &key) const;
    [[nodiscard]] bool contains(const QString &key) const { return rowOf(key).has_value(); }
    // How many keys the rows have.
    [[nodiscard]] qsizetype size() const { return m_count; }
    [[nodiscard]] bool isEmpty() const { return m_count == 0; }

private:
    std::shared_ptr<const LibraryRowKeys> m_keys;
    std::vector<int> m_rowOfNumber;
    QHash<QString, int> m_rows;
    qsizetype m_count = 0;
};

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
        // Made when first asked for; apart, so that a search's entries stay small.
        mutable std::unique_ptr<const RowTexts> texts;
    };

    LibraryListContent() = default;
    // The rows of `content`, their places named from `courseSpaces` and
    // `notebooksByCourse`; the texts of the first `textsMade` rows are made now, those of
    // the others when first asked for. With `keys`, the rows that are records of their
    // library take their keys from it.
    LibraryListContent(LibraryScreenContent content, std::vector<RemoteCourseSpace> courseSpaces,
                       QHash<QString, std::vector<RemoteNotebook>> notebooksByCourse, qsizetype textsMade = 0,
                       std::shared_ptr<const LibraryRowKeys> keys = nullptr);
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
    [[nodiscard]] const LibraryRowPositions &rowByKey() const { return m_rowByKey; }

    // Gives the entries and their positions up to the caller, which keeps the content while
    // it holds them.
    [[nodiscard]] std::vector<Entry> takeEntries() { return std::move(m_entries); }
    [[nodiscard]] LibraryRowPositions takeRowByKey() { return std::move(m_rowByKey); }

    // The texts of an entry of this content, as shown with its place names.
    [[nodiscard]] RowTexts textsOf(const Entry &entry) const;

private:
    LibraryScreenContent m_content;
    std::vector<RemoteCourseSpace> m_courseSpaces;
    QHash<QString, std::vector<RemoteNotebook>> m_notebooksByCourse;
    std::vector<Entry> m_entries;
    LibraryRowPositions m_rowByKey;
};
