/*
 * Feeds a list of symbols to SymbolIcon::read() on a background thread.
 */
#include "kit/SymbolIconReadAhead.h"

#include "kit/SymbolIcon.h"

#include <QThread>

// `owner` is evaluated here, in the constructing thread; inside the lambda's body it would name
// the worker.
SymbolIconReadAhead::SymbolIconReadAhead(QStringList symbolNames)
    : m_thread([symbolNames = std::move(symbolNames), owner = QThread::currentThread()] {
        for (const QString &symbolName : symbolNames)
            SymbolIcon::read(symbolName, owner);
    })
{
}

SymbolIconReadAhead::~SymbolIconReadAhead()
{
    join();
}

void SymbolIconReadAhead::join()
{
    if (m_thread.joinable())
        m_thread.join();
}
