#pragma once

#include <QDialog>

#include <optional>

class QVBoxLayout;

// A sheet of the main window: a window-modal dialog over it, on the opaque page background
// of the window's appearance (black in the dark one, white in the light one) inside a
// hairline edge, holding a
// column of content with the margins, spacing and width limits its presentation asks for.
// Escape and the window's close button close it, as the user's dismissal.
//
// To a screen reader it is a dialog named by its title, which content that has a title of
// its own gives it and keeps current. As it shows, it hands the keyboard to its first control
// unless its content has put the focus somewhere; when it goes, the window it covered is
// active again with the focus back where it was (SheetFocusReturn).
//
// Owned by the window's root, which creates it when the presentation starts and deletes it
// when it ends. Main thread only.
class WorkbenchSheet : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchSheet)

public:
    struct Layout final
    {
        int margin = 20;
        int spacing = 12;
        Qt::Alignment alignment = Qt::AlignLeft;
        int minimumWidth = 0;
        int maximumWidth = QWIDGETSIZE_MAX;
        // A fixed height; none: as tall as the content needs.
        std::optional<int> height;
    };

    WorkbenchSheet(QWidget &window, const Layout &layout);
    // Without a window, the sheet is a window of its own.
    WorkbenchSheet(QWidget *window, const Layout &layout);
    ~WorkbenchSheet() override;

    // Appends `content` to the column; the sheet takes it. Content with a window title
    // names the sheet, now and whenever its title changes.
    void addContent(QWidget *content);

protected:
    // Makes the sheet as tall as its column needs at its width, never taller, after the
    // content changed: the rows keep their spacing whatever was shown before. From then on
    // it keeps fitting whenever its content lays out anew (a text that wraps to another
    // number of lines once its row has its width, its font or its style).
    void fitHeightToContent();

    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void applyEnvironment();

    // The height the column needs at the sheet's width.
    [[nodiscard]] int contentHeight() const;

    QVBoxLayout *m_column;
    Qt::Alignment m_alignment;
    bool m_fitsContent = false;
};
