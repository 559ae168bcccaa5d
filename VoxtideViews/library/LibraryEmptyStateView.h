#pragma once

#include "library/LibraryScreenContent.h"

#include <QWidget>

#include <functional>

class ContentUnavailableView;

// What a library page shows instead of its list: a message with its symbol and description,
// or the standard "No Results for “query”" of a search, centred in the page. Lies on the
// page's canvas, which its owner paints.
//
// Main thread only.
class LibraryEmptyStateView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibraryEmptyStateView)

public:
    explicit LibraryEmptyStateView(QWidget *parent = nullptr);
    ~LibraryEmptyStateView() override;

    // `onClearFilters` is kept for the note-list state that a filter emptied; the library
    // pages pass an action that does nothing.
    void setState(const LibraryEmptyState &state, std::function<void()> onClearFilters = {});
    [[nodiscard]] const LibraryEmptyState &state() const { return m_state; }
    [[nodiscard]] ContentUnavailableView &content() const { return *m_content; }

private:
    LibraryEmptyState m_state;
    std::function<void()> m_onClearFilters;
    ContentUnavailableView *m_content;
};
