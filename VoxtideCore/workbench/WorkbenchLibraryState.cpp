#include "workbench/WorkbenchLibraryState.h"

WorkbenchLibraryState::WorkbenchLibraryState(QObject *parent)
    : WorkbenchStateArea(parent)
{
    libraryNotice.observe([this](const std::optional<QString> &) {
        if (libraryNotice.get())
            libraryNoticeSerial.set(libraryNoticeSerial.get() + 1);
    });
}
