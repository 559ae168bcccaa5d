#pragma once

#include "captions/CaptionFind.h"

#include <QWidget>

#include <memory>

class QLineEdit;

// The find bar over a caption page: the magnifying glass, the field "Find in captions", the
// position ("2 of 7"), the previous and next buttons and the close button, in a row
// (spacing 8, padded 12 across and 8 down) on a capsule of glass at most 420 wide. It
// shows the find state its host sets and reports what the user does; the host updates
// the state and sets it back. Return in the field asks for the next match, Shift-Return
// for the previous one, Escape closes.
//
// Object names for tests and assistive technology: "caption-find-field",
// "caption-find-position", "caption-find-previous", "caption-find-next",
// "caption-find-close". Main thread only.
class CaptionFindBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptionFindBar)

public:
    static constexpr int maximumBarWidth = 420;

    explicit CaptionFindBar(QWidget *parent = nullptr);
    ~CaptionFindBar() override;

    // Shows `find`: the field's text (left alone while it already reads the query, so
    // the caret stays), the position and the enabled state of the arrows.
    void setFind(const CaptionFind &find);
    // Puts the keyboard focus into the field.
    void focusField();
    [[nodiscard]] QLineEdit *field() const;

    // As wide as allowed, like a row with a flexible field; the page's column narrows it.
    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    // Every edit of the field by the user, with the field's whole text.
    void queryEdited(const QString &query);
    void nextMatchRequested();
    void previousMatchRequested();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Private;
    std::unique_ptr<Private> d;
};
