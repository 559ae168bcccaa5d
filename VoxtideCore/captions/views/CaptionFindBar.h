#pragma once

#include "captions/CaptionFind.h"

#include <QWidget>

class QLineEdit;

// The find bar over a caption page: the magnifying glass, the field "Find in captions", the
// position ("2 of 7"), the previous and next buttons and the close button, in a capsule on
// glass at most 420 wide. It shows the find state its host sets and reports what the user
// does; the host updates the state and sets it back. Return in the field asks for the
// next match, Shift-Return for the previous one, Escape closes. Main thread only.
class CaptionFindBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptionFindBar)

public:
    explicit CaptionFindBar(QWidget *parent = nullptr);
    ~CaptionFindBar() override;

    // Shows `find`: the field's text (left alone while it already reads the query, so
    // the caret stays), the position and the enabled state of the arrows.
    void setFind(const CaptionFind &find);
    // Puts the keyboard focus into the field.
    void focusField();
    [[nodiscard]] QLineEdit *field() const;

Q_SIGNALS:
    void queryEdited(const QString &query);
    void nextMatchRequested();
    void previousMatchRequested();
    void closeRequested();

private:
    class Private;
    std::unique_ptr<Private> d;
};
