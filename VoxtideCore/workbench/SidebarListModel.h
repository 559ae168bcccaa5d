#pragma once

#include "workbench/SidebarGroup.h"
#include "workbench/WorkbenchNavigation.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QHashFunctions>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class WorkbenchSidebar;

// The sidebar's list as an item model, one entry per line a view paints: the two section
// headers ("Library", "Courses"), every visible row of the sidebar, and the "Show all" entry
// of a shortened library group. It tells only what changed: a new highlight repaints the two
// rows concerned, an expansion inserts or removes the rows of its group, a new recording
// inserts its row where it goes and takes out the one it pushes beyond the group's limit;
// only a change of nearly everything (another account's library) resets the list.
//
// Main thread only; the sidebar must outlive it.
class SidebarListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidebarListModel)

public:
    enum class EntryKind {
        sectionHeader,
        row,     // a visible row: it can be highlighted, clicked and reached with the keys
        showAll, // leads to a library group's whole list
    };

    enum Role {
        KindRole = Qt::UserRole + 1, // int of EntryKind
        TitleRole,                   // also Qt::DisplayRole
        SystemImageRole,             // symbol name; empty for a section header or "Show all"
        TrailingTextRole,            // a recording's duration; invalid otherwise
        BadgeRole,                   // a library group's count when it holds something; invalid otherwise
        DepthRole,                   // 0 or 1
        GroupRole,                   // SidebarGroup of a grouped row or a "Show all"; invalid otherwise
        IsGroupHeaderRole,           // the row has a disclosure chevron
        IsExpandedRole,              // a group header's group is expanded
        IsSelectedRole,              // the row is the sidebar's highlight
        AccessibilityTitleRole,      // also Qt::AccessibleTextRole
        AccessibilityValueRole,      // "Expanded"/"Collapsed" of a header, an item's detail line
        AccessibilityIdentifierRole, // empty where the row has none
        SidebarRowRole,              // SidebarRow of a row, the group's list route of "Show all"
    };

    // What one entry shows, apart from whether it is highlighted.
    struct Entry
    {
        EntryKind kind = EntryKind::row;
        // A row's identity; a "Show all" entry's list route; none for a section header.
        std::optional<SidebarRow> row;
        std::optional<SidebarGroup> group;
        QString title;
        QString systemImage;
        std::optional<QString> trailingText;
        std::optional<qsizetype> badge;
        int depth = 0;
        bool isGroupHeader = false;
        bool isExpanded = false;
        QString accessibilityTitle;
        QString accessibilityValue;
        QString accessibilityIdentifier;

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    // `now` dates the recordings' default titles; the system clock when not given.
    explicit SidebarListModel(const WorkbenchSidebar &sidebar, std::function<QDateTime()> now = {},
                              QObject *parent = nullptr);
    ~SidebarListModel() override;

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const Entry &entry(int position) const;
    // Every entry in order, copied: for a look at the whole list, not for every change.
    [[nodiscard]] std::vector<Entry> entries() const;
    // Where a visible row is, for scrolling to the highlight; none when it is not listed.
    [[nodiscard]] std::optional<int> position(const SidebarRow &row) const;
    // Where the "Courses" section header is.
    [[nodiscard]] int coursesHeaderPosition() const { return m_offsets[1] - 1; }

private:
    // An entry's identity across changes.
    struct Key
    {
        EntryKind kind = EntryKind::row;
        int section = 0;
        std::optional<SidebarRow> row;
        friend bool operator==(const Key &, const Key &) = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            seed = qHashMulti(seed, int(key.kind), key.section);
            return key.row ? qHash(*key.row, seed) : seed;
        }
    };
    // The entries of one of the sidebar's row segments: the library's (with the section
    // headers and the "Show all" entries) or one course's. A change of the sidebar edits the
    // segments whose serial it changed, and tells the view of their stretch alone.
    struct Segment
    {
        QString courseID;
        quint64 serial = 0;
        std::vector<Entry> entries;
    };
    [[nodiscard]] static Key keyOf(const Entry &entry);
    [[nodiscard]] static size_t keptOf(const std::vector<Entry> &entries, const std::vector<Entry> &next);
    [[nodiscard]] bool isEntry(const QModelIndex &index) const;

    void sidebarChanged();
    void highlightChanged(const std::optional<SidebarRow> &previous);
    // What becomes of one course between the unchanged courses: the segment it had, if it was
    // listed, and its entries when they are to be made anew.
    struct PlannedCourse
    {
        std::optional<quint64> formerSerial;
        std::optional<std::vector<Entry>> entries;
    };
    void resetTo(std::optional<std::vector<Entry>> library, std::vector<PlannedCourse> &plan, size_t prefix,
                 size_t oldEnd, size_t newEnd);
    void placeCourses(std::vector<PlannedCourse> &plan, size_t prefix, size_t oldEnd, size_t newEnd);
    // Edits the segment's entries into `next`, telling the view of the entries it changes.
    void applyToSegment(size_t segment, std::vector<Entry> next);
    [[nodiscard]] static bool sameKey(const Entry &a, const Entry &b);
    // Both work on the segment's entries from `begin` to `end`, before its unchanged tail.
    void removeEntriesMissingFrom(size_t segment, const QSet<Key> &nextKeys, int begin, int end);
    void placeEntriesOf(size_t segment, const std::vector<Entry> &next, size_t begin, size_t end);
    void updateChangedEntries(size_t segment, std::vector<Entry> &next);
    void placeSegmentsFrom(size_t segment);
    void indexCourses();
    void emitSelectionChanged(const std::optional<SidebarRow> &row);

    const WorkbenchSidebar &m_sidebar;
    std::function<QDateTime()> m_now;
    std::vector<Segment> m_segments;
    // Where each segment begins, and after the last, where the list ends.
    std::vector<int> m_offsets;
    QHash<QString, size_t> m_courseSegments;
};

Q_DECLARE_METATYPE(SidebarGroup)
Q_DECLARE_METATYPE(SidebarRow)
