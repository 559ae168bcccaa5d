#pragma once

#include "library/LibraryPage.h"
#include "library/LibrarySearchIndex.h"

// The search results, shown instead of the route's page while the window's search is not
// blank: the recordings and notes that match the trimmed search text, under "Search" and
// the quoted query. The folded texts of the library are kept between keystrokes and folded
// again only for what changed.
//
// Main thread only.
class LibrarySearchPage final : public LibraryPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibrarySearchPage)

public:
    explicit LibrarySearchPage(WorkbenchWindow &window, QWidget *parent = nullptr);
    ~LibrarySearchPage() override;

protected:
    void refresh() override;

private:
    LibrarySearchIndex m_searchIndex;
};
