#pragma once

#include "library/LibraryPage.h"

#include <QLocale>
#include <QTimeZone>

class LibrarySearcher;

// The search results, shown instead of the route's page while the window's search is not
// blank: the recordings and notes that match the trimmed search text, under "Search" and
// the quoted query. The search runs off the main thread over a snapshot of the library
// taken when the library changed; its folded texts are kept between keystrokes and folded
// again only for what changed. The title and the rows change together, as the rows come.
//
// Main thread only.
class LibrarySearchPage final : public LibraryPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibrarySearchPage)

public:
    explicit LibrarySearchPage(WorkbenchWindow &window, QWidget *parent = nullptr);
    ~LibrarySearchPage() override;

    // Whether the rows of the query shown are still to come.
    [[nodiscard]] bool isSearching() const;

protected:
    void refresh() override;

private:
    LibrarySearcher *m_searcher = nullptr;
    bool m_libraryChanged = true;
    QLocale m_locale;
    QTimeZone m_timeZone;
};
