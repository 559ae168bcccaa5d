#pragma once

#include "workbench/WorkbenchNavigation.h"
#include "workbench/WorkbenchOpenTickets.h"

#include <QHash>
#include <QObject>
#include <QStringList>

class WorkbenchLibraryState;

// The navigation of one main window, with its open tickets and the reactions that keep it
// on places that still exist when the model's library changes (a listing, another device's
// deletion, an account switch): a route on a course that is gone falls back to All
// recordings, one on a notebook that is gone to its course, and either closes the detail
// pages unless a search runs. Every other change of the model leaves it alone. The sidebar,
// library pages, toolbar and command actions read it and change it through here.
//
// Main thread only; one per main window, created with the window at the default place (the
// live page, no detail, the inspector shown, no search) and never saved.
class WorkbenchNavigator final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchNavigator)

public:
    // The library area must outlive this object (the model outlives every window).
    explicit WorkbenchNavigator(const WorkbenchLibraryState &library, QObject *parent = nullptr);
    ~WorkbenchNavigator() override;

    [[nodiscard]] const WorkbenchNavigation &navigation() const { return m_navigation; }

    // Replaces the whole value in one assignment, as a move to another route does (its path
    // and selection with it); searchTextChanged does not run.
    void setNavigation(WorkbenchNavigation navigation);
    // The sidebar's search field: stores the text, then runs searchTextChanged with the
    // previous one.
    void setSearchText(const QString &text);
    void push(const WorkbenchDetail &detail);
    void setInspectorPresented(bool presented);

    // An open request that must prepare first: raises the serial and stamps the window as
    // it is now.
    [[nodiscard]] WorkbenchOpenTickets::Ticket takeOpenTicket();
    // After the preparation: whether the open may still go ahead.
    [[nodiscard]] bool isCurrent(const WorkbenchOpenTickets::Ticket &ticket) const;
    [[nodiscard]] qint64 latestOpenSerial() const { return m_openTickets.latestSerial; }

Q_SIGNALS:
    // After every change of the value (not after a write of an equal one).
    void changed();
    // After a change of the part that moves the window's columns, before changed().
    void layoutChanged();

private:
    void assign(WorkbenchNavigation navigation);
    void libraryChanged();

    const WorkbenchLibraryState &m_library;
    WorkbenchNavigation m_navigation;
    WorkbenchOpenTickets m_openTickets;
    // The model's courses and notebooks as last seen: course ids in order, and course id to
    // notebook ids.
    QStringList m_courseIDs;
    QHash<QString, QStringList> m_notebookIDs;
};
