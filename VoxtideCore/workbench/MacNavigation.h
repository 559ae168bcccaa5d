#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <variant>

// Where one main window is: the destination chosen in the sidebar, the detail pages opened
// on top of it, the inspector column, the sidebar's search and the library row that opened
// the first detail. Plain values; the window's MainWindowNavigation holds them.

// A top-level destination of the sidebar. A course route without a notebook is the course
// page itself and never equals a route on one of its notebooks.
class MacRoute final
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

    MacRoute() = default; // the live page

    [[nodiscard]] static MacRoute live() { return MacRoute(Kind::live); }
    [[nodiscard]] static MacRoute allRecordings() { return MacRoute(Kind::allRecordings); }
    [[nodiscard]] static MacRoute allNotes() { return MacRoute(Kind::allNotes); }
    [[nodiscard]] static MacRoute recentlyDeleted() { return MacRoute(Kind::recentlyDeleted); }
    [[nodiscard]] static MacRoute course(QString courseSpaceID, std::optional<QString> notebookID = std::nullopt);

    [[nodiscard]] Kind kind() const { return m_kind; }
    // Empty and none except for a course route.
    [[nodiscard]] const QString &courseSpaceID() const { return m_courseSpaceID; }
    [[nodiscard]] const std::optional<QString> &notebookID() const { return m_notebookID; }

    friend bool operator==(const MacRoute &, const MacRoute &) = default;

private:
    explicit MacRoute(Kind kind)
        : m_kind(kind)
    {
    }

    Kind m_kind = Kind::live;
    QString m_courseSpaceID;
    std::optional<QString> m_notebookID;
};

[[nodiscard]] size_t qHash(const MacRoute &route, size_t seed = 0);

// A detail page stacked on a route: one recording or one note.
struct MacDetail final
{
    enum class Kind {
        recording,
        note,
    };

    Kind kind = Kind::recording;
    QString id;

    [[nodiscard]] static MacDetail recording(QString id) { return {Kind::recording, std::move(id)}; }
    [[nodiscard]] static MacDetail note(QString id) { return {Kind::note, std::move(id)}; }

    // The library list that holds this kind of detail.
    [[nodiscard]] MacRoute listRoute() const;

    friend bool operator==(const MacDetail &, const MacDetail &) = default;
};

[[nodiscard]] size_t qHash(const MacDetail &detail, size_t seed = 0);

// The identity of a sidebar row: a destination's row or one item's row.
struct MacSidebarRow final
{
    std::variant<MacRoute, MacDetail> payload;

    [[nodiscard]] static MacSidebarRow route(MacRoute route) { return {std::move(route)}; }
    [[nodiscard]] static MacSidebarRow item(MacDetail detail) { return {std::move(detail)}; }

    friend bool operator==(const MacSidebarRow &, const MacSidebarRow &) = default;
};

[[nodiscard]] size_t qHash(const MacSidebarRow &row, size_t seed = 0);

// Throughout, the search is blank when its text trimmed of white space and line ends is
// empty; while it is not blank the window shows search results instead of the route.
struct MacNavigation final
{
    MacRoute route;
    // The last entry is the page shown.
    QList<MacDetail> path;
    bool isInspectorPresented = true;
    QString searchText;
    // The library row from which the first detail of the path was opened.
    std::optional<MacDetail> librarySelection;

    // The part of the navigation that changes the window's columns; the shell animates
    // them whenever it changes.
    struct AnimatedLayout final
    {
        MacRoute route;
        QList<MacDetail> path;
        bool isInspectorPresented = true;
        bool isSearching = false;

        friend bool operator==(const AnimatedLayout &, const AnimatedLayout &) = default;
    };

    [[nodiscard]] bool isSearchBlank() const;
    [[nodiscard]] AnimatedLayout animatedLayout() const;

    // Opens a detail on top, unless it is already the page shown; the first detail of a
    // path records the row it was opened from.
    void push(const MacDetail &detail);
    // After the model's notebooks changed (course id to its notebook ids, before and after):
    // a route on a notebook that is gone falls back to its course page and, unless a search
    // runs, closes the detail pages. A course missing from `current` has no notebooks left.
    void dropRemovedNotebooks(const QHash<QString, QStringList> &previous, const QHash<QString, QStringList> &current);
    // Runs after every write of searchText: a change of the trimmed text closes the detail
    // pages; surrounding white space alone keeps them.
    void searchTextChanged(const QString &previousText);

    [[nodiscard]] std::optional<MacSidebarRow> highlightedSidebarRow(const QSet<MacDetail> &visibleDetails) const;
    [[nodiscard]] bool isShowingLivePage() const;
    // The recording shown in the detail column, for the quick note.
    [[nodiscard]] std::optional<QString> displayedRecordingID(bool includeLive,
                                                              const std::optional<QString> &activeRecordingID) const;
    [[nodiscard]] bool isShowingNote(const QString &id) const;
    [[nodiscard]] bool showsCaptions(bool isRecording) const;
    // Whether "jump to the latest caption" applies: captions are on screen and do not follow
    // by themselves (liveBlocked: the live captions follow; detailBlocked: a recording's do).
    [[nodiscard]] bool captionsCommandAvailable(bool isRecording, bool liveBlocked, bool detailBlocked) const;

    friend bool operator==(const MacNavigation &, const MacNavigation &) = default;
};
