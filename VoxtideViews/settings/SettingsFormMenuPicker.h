#pragma once

#include "kit/KeyboardFocus.h"

#include <QComboBox>

// A menu-style picker of a settings row: the chosen option's title and a small up-down
// chevron, without a bezel, in the primary text colour; a click opens the menu of
// options. As wide as the chosen title needs, so that it sits at the row's right edge.
// Each option carries an integer tag (Qt::UserRole).
//
// Report the user's choices through `activated`, which a programmatic selection does not
// send.
//
// Main thread only.
class SettingsMenuPicker final : public QComboBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsMenuPicker)

public:
    explicit SettingsMenuPicker(QWidget *parent = nullptr);
    ~SettingsMenuPicker() override;

    void addOption(const QString &title, int tag);
    // Selects the option tagged `tag`; none when no option has it.
    void selectTag(int tag);
    // The tag of the chosen option; -1 when none is chosen.
    [[nodiscard]] int currentTag() const;
    [[nodiscard]] int tagAt(int index) const;
    [[nodiscard]] QList<int> tags() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    KeyboardFocusRing m_focusRing;
};
