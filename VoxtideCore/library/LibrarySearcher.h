#pragma once

#include "library/LibraryIndex.h"
#include "library/LibraryListContent.h"
#include "library/LibraryScreenContent.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>

class MainThreadRelay;

// The library search of a main window, run off the main thread: the folded texts are kept
// and brought up to date, the search run and its rows built and laid out as a list's
// entries, the first screenful's texts made, on a thread of the global pool,
// one search at a time, and only the rows come back to this thread. A search asked for
// while another runs waits for it; of several that wait, only the newest runs, and a
// search's rows are handed over only when no newer one waits, so a quick typist sees the
// rows of the text typed, never of a letter before.
//
// Main thread only.
class LibrarySearcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibrarySearcher)

public:
    // `found` gets the rows of a search laid out for a list, with the place names of the
    // library searched, and the query they answer, on this thread. The rows share the
    // library's records.
    using Found = std::function<void(const QString &query, LibraryListContent content)>;
    explicit LibrarySearcher(Found found, QObject *parent = nullptr);
    ~LibrarySearcher() override;

    // The library the next searches run over, with the locale and time zone its dates are
    // searched in; the texts of what changed are folded before the next search.
    void setLibrary(LibraryIndex index, const QLocale &locale, const QTimeZone &timeZone);
    // Searches the library last set for `query` (trimmed by the caller).
    void search(const QString &query);

    // Whether a search runs or waits, so that its rows are still to come.
    [[nodiscard]] bool isSearching() const { return m_running || m_waitingQuery.has_value(); }

private:
    struct Library
    {
        LibraryIndex index;
        QLocale locale;
        QTimeZone timeZone;
    };
    struct Work;

    void startWaiting();
    void finished(const QString &query, LibraryListContent content);

    Found m_found;
    std::shared_ptr<Work> m_work;
    std::shared_ptr<MainThreadRelay> m_relay;
    std::optional<Library> m_waitingLibrary;
    std::optional<QString> m_waitingQuery;
    bool m_running = false;
};
