#pragma once

#include <QComboBox>

// A plain picker of a sheet whose open list of options stands on the menu surface of its
// window's appearance, as the window's menus do, instead of black on the black page of the
// dark appearance. Main thread only.
class PopupPicker final : public QComboBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PopupPicker)

public:
    using QComboBox::QComboBox;
    ~PopupPicker() override;

    void showPopup() override;
};
