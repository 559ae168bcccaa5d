#pragma once

#include "insights/RecordingChaptersSection.h"
#include "insights/RecordingInsightsPanel.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

class WorkbenchNavigator;
class QScrollArea;
class WorkbenchModel;

// What the main window's inspector column shows while a recording's page is open: the
// recording's insights panel, given the recording's saved outline. Whenever the column is
// shown, and whenever the recording or the recording of the model's insights changes while
// it is, it asks the model to load that recording's insights (the model returns at once
// when they are loaded or loading). Any other page shows nothing here.
//
// Main thread only; the model and the navigation must outlive the host.
class RecordingInspectorHost final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingInspectorHost)

public:
    RecordingInspectorHost(WorkbenchModel &model, WorkbenchNavigator &navigation, QWidget *parent = nullptr);
    ~RecordingInspectorHost() override;

    // The recording whose page the window shows; none on any other page.
    [[nodiscard]] const std::optional<QString> &recordingID() const { return m_recordingID; }
    [[nodiscard]] RecordingInsightsPanel &panel() const { return *m_panel; }
    [[nodiscard]] RecordingChaptersSection &chapters() const { return m_panel->chapters(); }
    [[nodiscard]] QScrollArea &scrollArea() const { return m_panel->scrollArea(); }
    // What a click on a chapter, or on a moment a summary section cites, does; by default a
    // chapter plays the recording from there when it can be played here.
    void setChapterJump(RecordingChaptersSection::ChapterJump jump);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    void loadInsightsIfNeeded();

    WorkbenchModel &m_model;
    WorkbenchNavigator &m_navigation;
    RecordingInsightsPanel *m_panel;
    std::optional<QString> m_recordingID;
    // The (recording, insight recording) pair the last load request was made for while
    // shown; cleared when the column hides, so that showing it again asks once more.
    std::optional<std::pair<std::optional<QString>, std::optional<QString>>> m_loadKey;
};
