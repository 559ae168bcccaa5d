#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <variant>

// Where one main window is: the destination chosen in the sidebar, the detail pages opened
// on top of it, the inspector column, the sidebar's search and the library row that opened
// the first detail. Plain values; the window's WorkbenchNavigator holds them.

// A top-level destination of the sidebar. A course route without a notebook is the course
// page itself and never equals a route on one of its notebooks.
class WorkbenchRoute final
{
public:
    // In declaration order; the order feeds the hash.
    enum class Kind {
        live,
        allRecordings,
        allNotes,
        recentlyDeleted,
        course,
    };

    WorkbenchRoute() = default; // the live page

    [[nodiscard]] static WorkbenchRoute live() { return WorkbenchRoute(Kind::live); }
    [[nodiscard]] static WorkbenchRoute allRecordings() { return WorkbenchRoute(Kind::allRecordings); }
    [[nodiscard]] static WorkbenchRoute allNotes() { return WorkbenchRoute(Kind::allNotes); }
    [[nodiscard]] static WorkbenchRoute recentlyDeleted() { return WorkbenchRoute(Kind::recentlyDeleted); }
    [[nodiscard]] static WorkbenchRoute course(QString courseSpaceID, std::optional<QString> notebookID = std::nullopt);

    [[nodiscard]] Kind kind() const { return m_kind; }
    // Empty and none except for a course route.
    [[nodiscard]] const QString &courseSpaceID() const { return m_courseSpaceID; }
    [[nodiscard]] const std::optional<QString> &notebookID() const { return m_notebookID; }

    friend bool operator==(const WorkbenchRoute &, const WorkbenchRoute &) = default;

private:
    explicit WorkbenchRoute(Kind kind)
        : m_kind(kind)
    {
    }

    Kind m_kind = Kind::live;
    QString m_courseSpaceID;
    std::optional<QString> m_notebookID;
};

[[nodiscard]] size_t qHash(const WorkbenchRoute &route, size_t seed = 0);

// A detail page stacked on a route: one recording or one note.
struct WorkbenchDetail final
{
    enum class Kind {
        recording,
        note,
    };

    Kind kind = Kind::recording;
    QString id;

    [[nodiscard]] static WorkbenchDetail recording(QString id) { return {Kind::recording, std::move(id)}; }
    [[nodiscard]] static WorkbenchDetail note(QString id) { return {Kind::note, std::move(id)}; }

    // The library list that holds this kind of detail.
    [[nodiscard]] WorkbenchRoute listRoute() const;

    friend bool operator==(const WorkbenchDetail &, const WorkbenchDetail &) = default;
};

[[nodiscard]] size_t qHash(const WorkbenchDetail &detail, size_t seed = 0);

// The identity of a sidebar row: a destination's row or one item's row.
struct SidebarRow final
{
    std::variant<WorkbenchRoute, WorkbenchDetail> payload;

    [[nodiscard]] static SidebarRow route(WorkbenchRoute route) { return {std::move(route)}; }
    [[nodiscard]] static SidebarRow item(WorkbenchDetail detail) { return {std::move(detail)}; }

    friend bool operator==(const SidebarRow &, const SidebarRow &) = default;
};

[[nodiscard]] size_t qHash(const SidebarRow &row, size_t seed = 0);

// Throughout, the search is blank when its text trimmed of white space and line ends is
// empty; while it is not blank the window shows search results instead of the route.
struct WorkbenchNavigation final
{
    WorkbenchRoute route;
    // The last entry is the page shown.
    QList<WorkbenchDetail> path;
    bool isInspectorPresented = true;
    QString searchText;
    // The library row from which the first detail of the path was opened.
    std::optional<WorkbenchDetail> librarySelection;

    // The part of the navigation that changes the window's columns; the shell animates
    // them whenever it changes.
    struct AnimatedLayout final
    {
        WorkbenchRoute route;
        QList<WorkbenchDetail> path;
        bool isInspectorPresented = true;
        bool isSearching = false;

        friend bool operator==(const AnimatedLayout &, const AnimatedLayout &) = default;
    };

    [[nodiscard]] bool isSearchBlank() const;
    [[nodiscard]] AnimatedLayout animatedLayout() const;

    // Opens a detail on top, unless it is already the page shown; the first detail of a
    // path records the row it was opened from.
    void push(const WorkbenchDetail &detail);
    // Goes to `route` from wherever the window is: the search is cleared, no detail is
    // open and no library row selected; the inspector stays as it is.
    void showRoute(const WorkbenchRoute &destination);
    // After the model's notebooks changed (course id to its notebook ids, before and after):
    // a route on a notebook that is gone falls back to its course page and, unless a search
    // runs, closes the detail pages. A course missing from `current` has no notebooks left.
    void dropRemovedNotebooks(const QHash<QString, QStringList> &previous, const QHash<QString, QStringList> &current);
    // Runs after every write of searchText: a change of the trimmed text closes the detail
    // pages; surrounding white space alone keeps them.
    void searchTextChanged(const QString &previousText);

    [[nodiscard]] std::optional<SidebarRow> highlightedSidebarRow(const QSet<WorkbenchDetail> &visibleDetails) const;
    [[nodiscard]] bool isShowingLivePage() const;
    // The recording shown in the detail column, for the quick note.
    [[nodiscard]] std::optional<QString> displayedRecordingID(bool includeLive,
                                                              const std::optional<QString> &activeRecordingID) const;
    [[nodiscard]] bool isShowingNote(const QString &id) const;
    [[nodiscard]] bool showsCaptions(bool isRecording) const;
    // Whether "jump to the latest caption" applies: captions are on screen and do not follow
    // by themselves (liveBlocked: the live captions follow; detailBlocked: a recording's do).
    [[nodiscard]] bool captionsCommandAvailable(bool isRecording, bool liveBlocked, bool detailBlocked) const;

    friend bool operator==(const WorkbenchNavigation &, const WorkbenchNavigation &) = default;
};
