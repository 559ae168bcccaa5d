#pragma once

#include "kit/ViewEnvironment.h"
#include "library/LibraryListView.h"
#include "style/FixedDesktopAppearance.h"

#include <QVBoxLayout>
#include <QWidget>

// A library list filling a shown window of 800 × 700, offscreen and in process, as a
// library page shows its rows.
struct LibraryListFrame
{
    LibraryListFrame()
    {
        window.setFixedSize(800, 700);
        environment.install(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        list = new LibraryListView;
        layout->addWidget(list);
        window.show();
    }

    FixedDesktopAppearance desktop;
    ViewEnvironment environment{desktop};
    QWidget window;
    LibraryListView *list = nullptr;
};
