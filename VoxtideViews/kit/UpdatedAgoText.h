#pragma once

#include <QDateTime>
#include <QLabel>
#include <QTimer>

class OnScreenActivity;

// "Updated just now", "Updated 5 s ago", …: the time since the last update, refreshed
// once a second while its window is on screen and computed once otherwise. Small
// tertiary text.
class UpdatedAgoText final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdatedAgoText)

public:
    explicit UpdatedAgoText(QDateTime since, QWidget *parent = nullptr);

    void setSince(QDateTime since);
    [[nodiscard]] bool isRefreshing() const;

protected:
    bool event(QEvent *event) override;

private:
    void refreshText();
    void applyColor();

    QDateTime m_since;
    QTimer m_refresh;
    OnScreenActivity *m_activity;
};
