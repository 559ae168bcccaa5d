#include "library/LibrarySearcher.h"

#include "foundation/MainThreadRelay.h"
#include "foundation/RunOnPool.h"
#include "library/LibraryScreenBuilders.h"
#include "library/LibrarySearchIndex.h"

#include <QThreadPool>

// What the search on the pool works on; only the one search running touches it.
struct LibrarySearcher::Work
{
    std::shared_ptr<const LibraryIndex> index = std::make_shared<const LibraryIndex>();
    LibrarySearchIndex searchIndex;
    // Made with each library, for every search over it.
    std::shared_ptr<const LibraryRowKeys> rowKeys = std::make_shared<const LibraryRowKeys>();
};

LibrarySearcher::LibrarySearcher(Found found, QObject *parent)
    : QObject(parent)
    , m_found(std::move(found))
    , m_work(std::make_shared<Work>())
    , m_relay(MainThreadRelay::create(this))
{
}

LibrarySearcher::~LibrarySearcher()
{
    m_relay->close();
}

void LibrarySearcher::setLibrary(LibraryIndex index, const QLocale &locale, const QTimeZone &timeZone)
{
    m_waitingLibrary = Library{std::move(index), locale, timeZone};
}

void LibrarySearcher::search(const QString &query)
{
    m_waitingQuery = query;
    startWaiting();
}

void LibrarySearcher::startWaiting()
{
    if (m_running || !m_waitingQuery)
        return;
    m_running = true;
    QString query = *std::exchange(m_waitingQuery, std::nullopt);
    // Shared: the pool's task must be copyable.
    auto library = std::make_shared<std::optional<Library>>(std::exchange(m_waitingLibrary, std::nullopt));
    QThreadPool::globalInstance()->start([work = m_work, relay = m_relay, library, query, this] {
        if (*library) {
            // The previous library is freed here, or on the pool once the list lets go of the
            // last rows that share its records; never on the main thread.
            work->index = std::make_shared<const LibraryIndex>(std::move((*library)->index));
            work->searchIndex.update(*work->index, (*library)->locale, (*library)->timeZone);
            work->rowKeys = std::make_shared<const LibraryRowKeys>(*work->index);
            library->reset();
        }
        // More than a window of rows shows, so that the first frame makes no text.
        constexpr qsizetype textsMade = 40;
        auto content = std::make_shared<LibraryListContent>(searchRows(query, work->index, work->searchIndex),
                                                            work->index->courseSpaces, work->index->notebooksByCourse,
                                                            textsMade, work->rowKeys);
        // `this` is only used once the relay has brought the call to its thread, which it
        // does only while the searcher lives.
        relay->post([this, query, content] { finished(query, std::move(*content)); });
    });
}

void LibrarySearcher::finished(const QString &query, LibraryListContent content)
{
    m_running = false;
    if (m_waitingQuery) {
        startWaiting();
        releaseOnPool(std::move(content));
        return;
    }
    m_found(query, std::move(content));
}
