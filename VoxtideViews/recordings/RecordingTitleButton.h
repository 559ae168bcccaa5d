#pragma once

#include "kit/KeyboardFocus.h"

#include <QToolButton>

class QMenu;

// Where a recording's page shows its title, the window title of the page: the title in the
// headline font and, while it has a menu, a small chevron after it; a click, Space, Return
// or Down opens the title menu under it. Without a menu it is plain text and takes no focus. Main
// thread only.
class RecordingTitleButton final : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingTitleButton)

public:
    static constexpr int chevronSide = 10;
    static constexpr int chevronSpacing = 6;
    static constexpr int padding = 6;

    explicit RecordingTitleButton(QWidget *parent = nullptr);
    ~RecordingTitleButton() override;

    // The title menu; none makes the title plain text.
    void setTitleMenu(QMenu *menu);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    KeyboardFocusRing m_focusRing;
};
