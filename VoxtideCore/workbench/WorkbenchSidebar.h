#pragma once

#include "model/RemoteCourseSpace.h"
#include "workbench/SidebarDisclosure.h"
#include "workbench/SidebarGroup.h"
#include "workbench/SidebarKeyResult.h"
#include "workbench/SidebarLayout.h"
#include "workbench/SidebarRowIndex.h"
#include "workbench/WorkbenchNavigation.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class AppPreferences;
class WorkbenchLibraryState;
class WorkbenchNavigator;
class WorkbenchNotesState;
class WorkbenchRecordingsState;

// What one main window's sidebar shows and how it answers clicks and keys, apart from its
// widgets: the first recordings and notes of the library with their counts, the course spaces
// with their notebooks, which groups are expanded (the two library groups in the user's
// defaults, the courses for the life of the window only), the rows the arrow keys walk and
// the highlighted row, which always follows the window's navigation.
//
// The rows are laid out once per change of what they are made of (the listed items, the
// courses and notebooks, an expansion), never per key: a key or a click looks its row up.
// A change lays out only the segment it concerns, the library's or one course's.
// A change of the model that leaves what the sidebar shows as it was announces nothing.
//
// Main thread only; one per main window. The areas, the preferences and the navigator must
// outlive it.
class WorkbenchSidebar final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchSidebar)

public:
    // How many recordings and notes a library group lists before its "Show all" entry.
    static constexpr qsizetype groupLimit = 10;

    // Opens a recording's or a note's page as opened from the sidebar (the window passes the
    // library's opening, which clears the search and goes to the item's list first).
    using OpenDetail = std::function<void(const WorkbenchDetail &detail)>;

    WorkbenchSidebar(const WorkbenchRecordingsState &recordings, const WorkbenchNotesState &notes,
                     const WorkbenchLibraryState &library, AppPreferences &preferences,
                     WorkbenchNavigator &navigator, OpenDetail openDetail, QObject *parent = nullptr);
    ~WorkbenchSidebar() override;

    // The inline rename of a course or notebook, owned elsewhere: whether one is open (keys
    // then do nothing) and how to commit it, which every click, key and expansion does first.
    void setRenameHooks(std::function<bool()> isRenaming, std::function<void()> commitPendingRename);

    [[nodiscard]] const SidebarDisclosure &recordings() const { return m_recordings; }
    [[nodiscard]] const SidebarDisclosure &notes() const { return m_notes; }
    // The model's courses in its order, and their notebooks (none when a course has no entry).
    [[nodiscard]] const std::vector<RemoteCourseSpace> &courseSpaces() const { return m_courseSpaces; }
    [[nodiscard]] const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse() const
    {
        return m_notebooksByCourse;
    }

    [[nodiscard]] bool isExpanded(const SidebarGroup &group) const;
    [[nodiscard]] const QSet<SidebarGroup> &expandedGroups() const { return m_expandedGroups; }
    // The detail pages that have a row of their own: the items of the expanded library groups.
    [[nodiscard]] const QSet<WorkbenchDetail> &visibleDetails() const { return m_visibleDetails; }
    [[nodiscard]] const SidebarRowIndex &rows() const { return m_rows; }
    // None while a search runs.
    [[nodiscard]] const std::optional<SidebarRow> &highlight() const { return m_highlight; }

    // Commits a pending rename, then stores the library group's flag or expands or collapses
    // the course for this window.
    void setGroupExpanded(const SidebarGroup &group, bool expanded);
    // A click on a row, or a new highlight from the keyboard: takes the keyboard, commits a
    // pending rename and, unless the row is the one highlighted, opens it.
    void activate(const SidebarRow &row);
    // An arrow key while the list has the keyboard; nothing while a rename is open.
    void handleMove(SidebarMoveDirection direction);
    // Return while the list has the keyboard: opens the highlighted row again (which closes
    // a detail open on its route and clears the search). False when the key is not used: a
    // rename is open or nothing is highlighted.
    [[nodiscard]] bool handleReturn();
    // The "Show all" entry of a library group: goes to the group's list.
    void showAll(const WorkbenchRoute &category);

Q_SIGNALS:
    // After a change of anything the rows show or are made of: the listed items and counts,
    // the courses and notebooks and their names, an expansion.
    void changed();
    // After the highlight moved, following changed() when both happen at once.
    void highlightChanged(const std::optional<SidebarRow> &previous);
    // A click or a key asks for the keyboard focus on the list.
    void focusRequested();

private:
    void open(const SidebarRow &row);
    void navigateTo(const WorkbenchRoute &route);
    void commitPendingRename();

    void recordingsChanged();
    void notesChanged();
    void libraryChanged();
    void preferenceChanged(const QString &key);
    void relistLibrary();
    [[nodiscard]] std::vector<SidebarVisibleRow> courseRows(const QString &courseID) const;
    void relistCourse(const QString &courseID);
    // Lays out the courses again, keeping the segments of those listed in `previous` with
    // `previousNotebooks` as they are now.
    void relistCourses(const std::vector<RemoteCourseSpace> &previous,
                       const QHash<QString, std::vector<RemoteNotebook>> &previousNotebooks);
    void announce();
    void collectExpandedGroups();
    void updateHighlight();

    const WorkbenchRecordingsState &m_recordingsState;
    const WorkbenchNotesState &m_notesState;
    const WorkbenchLibraryState &m_libraryState;
    AppPreferences &m_preferences;
    WorkbenchNavigator &m_navigator;
    OpenDetail m_openDetail;
    std::function<bool()> m_isRenaming;
    std::function<void()> m_commitPendingRename;

    SidebarDisclosure m_recordings;
    SidebarDisclosure m_notes;
    std::vector<RemoteCourseSpace> m_courseSpaces;
    QHash<QString, std::vector<RemoteNotebook>> m_notebooksByCourse;
    // Read from the defaults once and again when this store announces their keys, since a
    // read of the defaults is a settings lookup.
    bool m_recordingsExpanded = true;
    bool m_notesExpanded = true;
    QSet<QString> m_expandedCourseIDs;
    // The groups above as a key asks for them, kept along with them.
    QSet<SidebarGroup> m_expandedGroups;

    SidebarRowIndex m_rows;
    QSet<WorkbenchDetail> m_visibleDetails;
    std::optional<SidebarRow> m_highlight;
};
