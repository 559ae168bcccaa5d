#pragma once

#include "model/ClientUpdateRequired.h"

#include <QWidget>

class PlainTextLabel;

// What covers the whole main window while the service asks for a newer client: nothing
// of the window can be reached until the demand is lifted. It holds the service's message
// (as plain text: it comes from the server) on the page background until the update
// screen itself takes its place. Main thread only.
class UpdateRequiredOverlay final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateRequiredOverlay)

public:
    explicit UpdateRequiredOverlay(QWidget *parent = nullptr);
    ~UpdateRequiredOverlay() override;

    void setRequired(const ClientUpdateRequired &required);
    [[nodiscard]] QString message() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PlainTextLabel *m_message;
};
