#pragma once

#include "foundation/DelayedCalls.h"
#include "foundation/RefreshScheduler.h"
#include "notestore/NoteRevisionSnapshot.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QListView>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class FinishingIndicator;
class QStackedWidget;
class WorkbenchModel;

// The revisions of the note the history shows, one row each, in the model's order (newest
// first). The whole list is replaced when a load publishes a new one.
class NoteHistoryListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteHistoryListModel)

public:
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    // Takes `entries` when they differ from the rows shown.
    void setEntries(const std::vector<NoteRevisionSnapshot> &entries);
    [[nodiscard]] const NoteRevisionSnapshot &entry(int row) const { return m_entries.at(static_cast<size_t>(row)); }

    // "Revision 7"; the time the row shows; the text or "Empty note"; the origin with spaces.
    [[nodiscard]] static QString revisionText(const NoteRevisionSnapshot &entry);
    [[nodiscard]] static QString bodyText(const NoteRevisionSnapshot &entry);
    [[nodiscard]] static QString originText(const NoteRevisionSnapshot &entry);

private:
    std::vector<NoteRevisionSnapshot> m_entries;
};

// The painted rows of the history: each revision's card with its number and time, up to
// four lines of its text, its origin and "Restore". Only the rows in view are painted.
// The arrow keys move between revisions and Return or Space restores the current one; to a
// screen reader each revision is a list item that reads its number, time, text and origin
// and offers "Restore".
class NoteHistoryRowsView final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteHistoryRowsView)

public:
    static constexpr int rowPadding = 10;
    static constexpr int lineSpacing = 7;
    static constexpr int rowSpacing = 8;
    static constexpr int textLines = 4;

    explicit NoteHistoryRowsView(NoteHistoryListModel &model, QWidget *parent = nullptr);
    ~NoteHistoryRowsView() override;

    [[nodiscard]] NoteHistoryListModel &historyModel() const { return m_model; }
    // Where the row's "Restore" is drawn, in the viewport.
    [[nodiscard]] QRect restoreRect(int row) const;

Q_SIGNALS:
    void restoreRequested(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    NoteHistoryListModel &m_model;
};

// The inspector's history of a note: the header "History", a hairline, and the revisions
// (loading, the list, or "No saved revisions yet."). Each Restore puts the note back to that
// revision through the model; a restore that needs the note's course back first says so in
// the banner.
//
// It loads as its note comes up, and again a second after the note last changed (an edit,
// a sync, a conflict recorded or resolved, a restore), while it can be seen; a change while
// it is hidden is caught up as it shows. Such a reload keeps the list on screen.
//
// Main thread only; the model outlives it.
class NoteHistoryPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteHistoryPanel)

public:
    static constexpr int padding = 18;
    // How long the note must stay unchanged before its history is read again: a save
    // follows the last keystroke, a sync the save.
    static constexpr std::chrono::milliseconds reloadDelay{1000};

    explicit NoteHistoryPanel(WorkbenchModel &model, QWidget *parent = nullptr);
    ~NoteHistoryPanel() override;

    // Shows the history of the note with this id, loading it when it is another note than
    // the one shown (or none was).
    void showNote(const QString &noteID);
    // What a successful restore does besides (the window lets go of the history).
    void setOnRestored(std::function<void()> restored) { m_onRestored = std::move(restored); }
    // Restores the row's revision, as its Restore does.
    void restore(int row);

    enum class Body {
        loading,
        list,
        empty,
    };
    [[nodiscard]] Body body() const;
    [[nodiscard]] NoteHistoryRowsView *rows() const { return m_rows; }

    // Runs a pending refresh now.
    void refresh();

    // Times the reloads after a change instead of Qt's timers; it must outlive the panel.
    void setDelayedCalls(DelayedCalls &calls) { m_calls = &calls; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // What of the shown note, when it changes, makes its history out of date.
    struct NoteVersion
    {
        bool listed = false;
        qint64 revision = 0;
        QDateTime updatedAt;
        QStringList conflictIDs;

        friend bool operator==(const NoteVersion &, const NoteVersion &) = default;
    };

    QWidget *buildHeader();
    [[nodiscard]] NoteVersion versionOf(const QString &noteID) const;
    // Notices a change of the shown note and reloads its history once it has settled.
    void followShownNote();
    // Loads the shown note's history; a quiet load keeps the list shown meanwhile.
    void load(bool quiet);

    WorkbenchModel &m_model;
    NoteHistoryListModel m_list;
    NoteHistoryRowsView *m_rows;
    FinishingIndicator *m_loading;
    QWidget *m_empty;
    QStackedWidget *m_body;
    RefreshScheduler *m_refresh;
    QString m_noteID;
    std::function<void()> m_onRestored;
    QtDelayedCalls m_timers;
    DelayedCalls *m_calls = &m_timers;
    std::unique_ptr<DelayedCalls::Pending> m_pendingReload;
    NoteVersion m_seen;
    // The note changed while the panel was hidden.
    bool m_stale = false;
    bool m_quietLoad = false;
};
