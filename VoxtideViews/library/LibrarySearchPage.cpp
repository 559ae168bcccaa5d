#include "library/LibrarySearchPage.h"

#include "library/LibraryScreenBuilders.h"
#include "library/LibrarySearcher.h"
#include "library/WorkbenchLibraryState.h"
#include "notes/WorkbenchNotesState.h"
#include "recordingsmodel/WorkbenchRecordingsState.h"
#include "shell/WorkbenchWindow.h"
#include "workbench/LibraryModelSnapshot.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchNavigator.h"

LibrarySearchPage::LibrarySearchPage(WorkbenchWindow &window, QWidget *parent)
    : LibraryPage(window, parent)
{
    setObjectName(QStringLiteral("library-search-page"));
    m_searcher = new LibrarySearcher(
        [this](const QString &query, LibraryListContent content) {
            showContent(searchPageTitle(query), std::move(content));
        },
        this);
    // A keystroke alone hands the searcher nothing but its text: the library is copied for
    // it only after it changed.
    WorkbenchModel &model = window.model();
    for (const WorkbenchStateArea *area : std::initializer_list<const WorkbenchStateArea *>{
             &model.library().state(), &model.notes().state(), &model.recordings().state()})
        connect(area, &WorkbenchStateArea::changed, this, [this] { m_libraryChanged = true; });
}

LibrarySearchPage::~LibrarySearchPage() = default;

bool LibrarySearchPage::isSearching() const
{
    return m_searcher->isSearching();
}

void LibrarySearchPage::refresh()
{
    const QString query = window().navigation().navigation().searchText.trimmed();
    // The system's locale and time zone as they are now, so that the dates follow a change
    // of the settings.
    const QLocale locale;
    const QTimeZone timeZone = QTimeZone::systemTimeZone();
    if (m_libraryChanged || locale != m_locale || timeZone != m_timeZone) {
        m_libraryChanged = false;
        m_locale = locale;
        m_timeZone = timeZone;
        m_searcher->setLibrary(libraryScreenInput(window().model()).index, locale, timeZone);
    }
    m_searcher->search(query);
}
