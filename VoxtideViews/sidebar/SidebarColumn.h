#pragma once

#include "library/LibraryTrashTexts.h"
#include "notestore/NoteConflictSnapshot.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QVBoxLayout;
class RoundedBorderField;
class SidebarHeaderButton;
class SidebarListModel;
class SidebarListView;
class SidebarRename;
class SidebarRowButton;
class WorkbenchSidebar;
class WorkbenchWindow;

// The main window's left column: the search field, the sidebar's list (the live page, the
// library groups, Recently deleted, the courses with their notebooks) with the "Courses"
// header's "New course" button over it, the inline rename field over the course or notebook
// being renamed, and the footer inset at the bottom (the conflict notice, "Help & Support",
// the account card). The list takes the keyboard when the window opens; Tab goes from the
// search field to the list, the header's button and on through the footer.
//
// The search field writes the window's search text, which shows the search page; it filters
// none of the sidebar's rows, and no row is highlighted while it holds text.
//
// What the column cannot do itself it asks for: the sheets that make a course or notebook
// or delete one, the conflict review and the support window are the window's.
//
// Main thread only; the window must outlive it.
class SidebarColumn final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidebarColumn)

public:
    explicit SidebarColumn(WorkbenchWindow &window, QWidget *parent = nullptr);
    ~SidebarColumn() override;

    [[nodiscard]] WorkbenchSidebar &sidebar() const { return *m_sidebar; }
    [[nodiscard]] SidebarListModel &listModel() const { return *m_model; }
    [[nodiscard]] SidebarListView *list() const { return m_list; }
    [[nodiscard]] SidebarRename &rename() const { return *m_rename; }
    [[nodiscard]] QLineEdit *searchField() const;
    [[nodiscard]] QAbstractButton *newCourseButton() const;
    // The inline rename field; hidden while no rename is open.
    [[nodiscard]] QLineEdit *renameField() const;
    [[nodiscard]] QWidget *conflictNotice() const { return m_conflictNotice; }
    [[nodiscard]] QAbstractButton *supportRow() const;

    // The footer's last place, below "Help & Support": the account card. Takes the widget
    // and deletes the one it replaces.
    void setAccountCard(QWidget *card);
    [[nodiscard]] QWidget *accountCard() const { return m_accountCard; }

    // The menu of a course or notebook row, as its right-click shows it; null for other rows.
    [[nodiscard]] std::unique_ptr<QMenu> containerMenu(int row);

    // Reads the model, the sign-in state and the rename and sets every child.
    void refresh();

Q_SIGNALS:
    void newCourseRequested();
    void newNotebookRequested(const QString &courseSpaceID);
    void containerDeletionRequested(const PendingContainerDeletion &pending);
    void conflictReviewRequested(const NoteConflictSnapshot &conflict);
    void supportRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildFooter(QVBoxLayout *layout);
    void placeOverlays();
    void refreshRenameField();
    void showContainerMenu(int row, const QPoint &globalPosition);

    WorkbenchWindow &m_window;
    std::unique_ptr<WorkbenchSidebar> m_sidebar;
    std::unique_ptr<SidebarRename> m_rename;
    std::unique_ptr<SidebarListModel> m_model;
    RoundedBorderField *m_search = nullptr;
    SidebarListView *m_list = nullptr;
    SidebarHeaderButton *m_newCourse = nullptr;
    RoundedBorderField *m_renameField = nullptr;
    QWidget *m_footer = nullptr;
    QVBoxLayout *m_footerLayout = nullptr;
    QWidget *m_conflictNotice = nullptr;
    QLabel *m_conflictText = nullptr;
    SidebarRowButton *m_support = nullptr;
    QPointer<QWidget> m_accountCard;
    bool m_refreshQueued = false;
};
