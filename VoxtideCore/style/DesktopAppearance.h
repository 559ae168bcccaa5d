#pragma once

#include "model/Appearance.h"

#include <QObject>

// What the desktop asks of every window's look: its appearance, and the Reduce Motion
// and Increase Contrast accessibility settings. The styles resolve their adaptive
// colours with it and the views stop their animations by it. Qt has no API for these,
// so the real one reads the desktop's settings portal (PortalDesktopAppearance, with
// the views); tests set a FixedDesktopAppearance.
//
// One per process, shared by every window; each window reads it through its own
// ViewEnvironment, which may prefer an appearance of its own. Main thread only.
class DesktopAppearance : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopAppearance)

public:
    using QObject::QObject;
    ~DesktopAppearance() override = default;

    [[nodiscard]] virtual Appearance appearance() const = 0;
    [[nodiscard]] virtual bool reduceMotion() const = 0;
    [[nodiscard]] virtual bool increasedContrast() const = 0;

Q_SIGNALS:
    // Any of the three changed; sent after the new values can be read.
    void changed();
};
