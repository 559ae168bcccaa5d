#pragma once

#include "workbench/MacNavigation.h"
#include "workbench/MacOpenTickets.h"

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
class MainWindowNavigation final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindowNavigation)

public:
    // The library area must outlive this object (the model outlives every window).
    explicit MainWindowNavigation(const WorkbenchLibraryState &library, QObject *parent = nullptr);
    ~MainWindowNavigation() override;

    [[nodiscard]] const MacNavigation &navigation() const { return m_navigation; }

    // Replaces the whole value in one assignment, as a move to another route does (its path
    // and selection with it); searchTextChanged does not run.
    void setNavigation(MacNavigation navigation);
    // The sidebar's search field: stores the text, then runs searchTextChanged with the
    // previous one.
    void setSearchText(const QString &text);
    void push(const MacDetail &detail);
    void setInspectorPresented(bool presented);

    // An open request that must prepare first: raises the serial and stamps the window as
    // it is now.
    [[nodiscard]] MacOpenTickets::Ticket takeOpenTicket();
    // After the preparation: whether the open may still go ahead.
    [[nodiscard]] bool isCurrent(const MacOpenTickets::Ticket &ticket) const;
    [[nodiscard]] qint64 latestOpenSerial() const { return m_openTickets.latestSerial; }

Q_SIGNALS:
    // After every change of the value (not after a write of an equal one).
    void changed();
    // After a change of the part that moves the window's columns, before changed().
    void layoutChanged();

private:
    void assign(MacNavigation navigation);
    void libraryChanged();

    const WorkbenchLibraryState &m_library;
    MacNavigation m_navigation;
    MacOpenTickets m_openTickets;
    // The model's courses and notebooks as last seen: course ids in order, and course id to
    // notebook ids.
    QStringList m_courseIDs;
    QHash<QString, QStringList> m_notebookIDs;
};
