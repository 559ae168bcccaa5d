// The glossary catalogue, for the glossary line of the translation settings.

#include "workbench/WorkbenchModel.h"

#include "workbench/WorkbenchLog.h"

#include <QPointer>

QCoro::Task<void> WorkbenchModel::loadGlossaryMetadataIfNeeded()
{
    // A second call while the first waits for the network fetches nothing.
    if (m_insights.isLoadingGlossaryMetadata || m_insights.glossaryMetadata.get())
        co_return;
    m_insights.isLoadingGlossaryMetadata = true;
    QPointer self(this);
    const SessionAPIClient client = m_apiClient;
    std::optional<RemoteGlossaryMetadata> metadata;
    try {
        metadata = co_await client.fetchGlossaries();
    } catch (const std::exception &error) {
        // The line under the subject picker is a nicety: without the catalogue it stays
        // away, and nothing is said.
        qCInfo(workbenchLog, "glossary catalogue not loaded: %s", error.what());
    } catch (...) {
        qCInfo(workbenchLog, "glossary catalogue not loaded");
    }
    if (!self)
        co_return;
    m_insights.glossaryMetadata.set(std::move(metadata));
    m_insights.isLoadingGlossaryMetadata = false;
}
