#include "library/LibrarySearchPage.h"

#include "library/LibraryScreenBuilders.h"
#include "shell/WorkbenchWindow.h"
#include "workbench/LibraryModelSnapshot.h"
#include "workbench/WorkbenchNavigator.h"

#include <QLocale>
#include <QTimeZone>

LibrarySearchPage::LibrarySearchPage(WorkbenchWindow &window, QWidget *parent)
    : LibraryPage(window, parent)
{
    setObjectName(QStringLiteral("library-search-page"));
}

LibrarySearchPage::~LibrarySearchPage() = default;

void LibrarySearchPage::refresh()
{
    const QString query = window().navigation().navigation().searchText.trimmed();
    const LibraryScreenInput input = libraryScreenInput(window().model());
    // The system's locale and time zone as they are now, so that the dates follow a change
    // of the settings.
    m_searchIndex.update(input.index, QLocale(), QTimeZone::systemTimeZone());
    showContent(searchPageTitle(query), searchRows(query, input.index, m_searchIndex));
}
