#pragma once

#include "model/SessionConflict.h"

#include <QObject>

#include <optional>

class RedPopupSheet;
class SessionConflictCard;
class QWidget;

// Shows the model's session conflict as its card in a sheet that only the card's
// buttons close, following whether the stop-and-start runs. The host hands it the
// model's `sessionConflict` and `isResolvingSessionConflict`, and acts on the signals.
// Main thread only.
class SessionConflictSheet final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionConflictSheet)

public:
    explicit SessionConflictSheet(QWidget &window, QObject *parent = nullptr);

    void setConflict(const std::optional<SessionConflict> &conflict, bool isResolving);

    [[nodiscard]] bool isPresented() const;
    [[nodiscard]] SessionConflictCard *card() const;
    [[nodiscard]] RedPopupSheet &sheet() const { return *m_sheet; }

Q_SIGNALS:
    // "Stop It and Start Here": the host runs AppSession::stopOtherSessionAndStartHere.
    void stopRequested();
    // "Not Now", "Cancel", or the sheet going away by the system's doing: the host runs
    // WorkbenchModel::dismissSessionConflict.
    void dismissRequested();

private:
    RedPopupSheet *m_sheet;
};
