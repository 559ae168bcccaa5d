#include "kit/MenuPalette.h"

#include "kit/ViewEnvironment.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPalette>
#include <QPointer>

#include <memory>

QPalette menuPalette(const ViewEnvironment &environment)
{
    QPalette palette = environment.palette();
    if (environment.isDark()) {
        // The platform's dark menus sit on a raised grey, not on the page's black.
        const QColor surface(0x2a, 0x2a, 0x2a);
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(group, QPalette::Window, surface);
            palette.setColor(group, QPalette::Base, surface);
            palette.setColor(group, QPalette::Button, surface);
        }
    }
    return palette;
}

void setMenuPalette(QMenu &menu, const QPalette &palette)
{
    menu.setPalette(palette);
    for (const QAction *action : menu.actions())
        if (QMenu *submenu = action->menu())
            setMenuPalette(*submenu, palette);
}

void followMenuAppearance(QMenu &menu, const QWidget &source)
{
    // Each opening asks again which window the source is in, and listens to that window's
    // appearance while the menu is open, so a change then repaints it at once.
    auto following = std::make_shared<QMetaObject::Connection>();
    const auto repaint = [&menu, source = QPointer<const QWidget>(&source)] {
        if (source)
            setMenuPalette(menu, menuPalette(ViewEnvironment::of(source)));
    };
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu, source = QPointer<const QWidget>(&source), following,
                                                         repaint] {
        if (!source)
            return;
        QObject::disconnect(*following);
        *following = QObject::connect(&ViewEnvironment::of(source), &ViewEnvironment::changed, &menu, repaint);
        repaint();
    });
    QObject::connect(&menu, &QMenu::aboutToHide, &menu, [following] { QObject::disconnect(*following); });
}

void setPopupMenuPalette(QComboBox &picker)
{
    const QPalette palette = menuPalette(ViewEnvironment::of(&picker));
    picker.view()->window()->setPalette(palette);
    picker.view()->setPalette(palette);
}
