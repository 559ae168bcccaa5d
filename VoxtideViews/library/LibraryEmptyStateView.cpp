/*
 * Turns an empty state into a title, a symbol and a description and hands them to one content view
 * that fills the widget. The content view is kept across states, and setState() replaces what it
 * shows.
 */
#include "library/LibraryEmptyStateView.h"

#include "kit/ContentUnavailableView.h"

#include <QVBoxLayout>

namespace {

struct Presentation
{
    QString title;
    QString symbol;
    QString description;
};

// A message brings its own texts; a search for "cell" gives: No Results for “cell”. Any other
// alternative falls through to the filter text, so a new one needs its own branch.
Presentation presentationOf(const LibraryEmptyState &state)
{
    if (const auto *message = std::get_if<LibraryEmptyState::Message>(&state.state))
        return {message->title, message->systemImage, message->description};
    if (const auto *search = std::get_if<LibraryEmptyState::NoSearchResults>(&state.state)) {
        return {QStringLiteral("No Results for \u201C") + search->query + QStringLiteral("\u201D"),
                QStringLiteral("magnifyingglass"), QStringLiteral("Check the spelling or try a new search.")};
    }
    return {QStringLiteral("No Matching Notes"), QStringLiteral("note.text"),
            QStringLiteral("No notes match the current filters.")};
}

} // namespace

LibraryEmptyStateView::LibraryEmptyStateView(QWidget *parent)
    : QWidget(parent)
    , m_content(new ContentUnavailableView(this))
{
    setObjectName(QStringLiteral("libraryEmptyState"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    // Shows the default state at once, so the view has content before its owner sets any.
    setState(m_state);
}

LibraryEmptyStateView::~LibraryEmptyStateView() = default;

void LibraryEmptyStateView::setState(const LibraryEmptyState &state, std::function<void()> onClearFilters)
{
    m_state = state;
    m_onClearFilters = std::move(onClearFilters);
    const Presentation presentation = presentationOf(state);
    m_content->setContent(presentation.title, presentation.symbol, presentation.description);
}
