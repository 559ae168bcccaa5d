#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

class FillingSegmentedControl;

// The tab bar of the recording insights panel ("Summary", "Notes", "Mind map"): one
// segment per tab, in order, across the whole width. The panel owns the selected tab:
// it sets it here and writes back what `chosen` reports.
//
// Main thread only.
class InsightTabControl final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InsightTabControl)

public:
    struct Tab
    {
        QVariant value;
        QString title;
    };

    explicit InsightTabControl(QWidget *parent = nullptr);
    ~InsightTabControl() override;

    void setTabs(const QList<Tab> &tabs);
    void setSelection(const QVariant &value);
    // Read by assistive technology for the whole control.
    void setAccessibilityLabel(const QString &label);

    [[nodiscard]] FillingSegmentedControl &segments() const { return *m_segments; }

Q_SIGNALS:
    void chosen(const QVariant &value);

private:
    FillingSegmentedControl *m_segments;
};
