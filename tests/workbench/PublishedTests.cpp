// A published value of a model area: which writes the area announces and which reach the
// value's observer.

#include "workspace/WorkbenchStateArea.h"

#include <QList>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

using PublishedNumbers = QList<int>;

// Each row makes one write to a value that starts as {1, 2}, then checks four results: what the
// write returned, the value left behind, how often the area announced, and what the observer was
// given.
TEST(PublishedValueTest, OnlyAWriteThatChangesTheValueIsAnnouncedAndObserved)
{
    struct Case
    {
        const char *name;
        std::function<bool(Published<PublishedNumbers> &)> write;
        PublishedNumbers after;
        // Checked twice: as the write's return value, and as exactly one changed() from the area,
        // or none.
        bool changes;
        bool observed; // the observer ran, with the old value
    };
    // The store rows differ from the set rows in one result: storing {3} is announced like a set,
    // yet the observer stays silent.
    const std::vector<Case> cases{
        {"set of an equal value", [](Published<PublishedNumbers> &p) { return p.set({1, 2}); }, {1, 2}, false, false},
        {"set of another value", [](Published<PublishedNumbers> &p) { return p.set({2, 1}); }, {2, 1}, true, true},
        {"store of an equal value", [](Published<PublishedNumbers> &p) { return p.store({1, 2}); }, {1, 2}, false, false},
        {"store of another value", [](Published<PublishedNumbers> &p) { return p.store({3}); }, {3}, true, false},
        {"modify that changes nothing",
         [](Published<PublishedNumbers> &p) { return p.modify([](PublishedNumbers &n) { n.replace(0, 1); }); }, {1, 2}, false, false},
        {"modify that undoes its own change",
         [](Published<PublishedNumbers> &p) {
             // A callback that returns nothing is judged by the value it leaves: {1, 2} becomes
             // {1, 2, 3} and then {1, 2} again, so neither signal nor observer may fire.
             return p.modify([](PublishedNumbers &n) {
                 n.append(3);
                 n.removeLast();
             });
         },
         {1, 2}, false, false},
        {"modify that changes", [](Published<PublishedNumbers> &p) { return p.modify([](PublishedNumbers &n) { n.append(3); }); },
         {1, 2, 3}, true, true},
        {"modify that reports no change", [](Published<PublishedNumbers> &p) { return p.modify([](PublishedNumbers &) { return false; }); },
         {1, 2}, false, false},
        {"modify that reports its change",
         [](Published<PublishedNumbers> &p) {
             // A callback that returns bool reports the change itself; true here goes with {0, 1,
             // 2}, one announcement and one observer call.
             return p.modify([](PublishedNumbers &n) {
                 n.prepend(0);
                 return true;
             });
         },
         {0, 1, 2}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh area and value for each row keep one row's signals and writes out of the next
        // row's counts.
        WorkbenchStateArea area;
        Published<PublishedNumbers> value(area, {1, 2});
        std::vector<PublishedNumbers> observedOld;
        value.observe([&](const PublishedNumbers &old) { observedOld.push_back(old); });
        QSignalSpy changed(&area, &WorkbenchStateArea::changed);

        EXPECT_EQ(c.write(value), c.changes);

        EXPECT_EQ(value.get(), c.after);
        EXPECT_EQ(changed.count(), c.changes ? 1 : 0);
        // The inner braces are one list, so a single call with the old value {1, 2} is expected,
        // not two calls.
        const std::vector<PublishedNumbers> expectedOld = c.observed ? std::vector<PublishedNumbers>{{1, 2}}
                                                                     : std::vector<PublishedNumbers>{};
        EXPECT_EQ(observedOld, expectedOld);
    }
}

TEST(PublishedValueTest, TheAreaIsAnnouncedBeforeTheObserverRunsAndOnceForEachValueThatChanges)
{
    WorkbenchStateArea area;
    Published<std::optional<QString>> notice(area);
    Published<int> serial(area, 0);
    std::vector<QString> events;
    // The text is built when the signal arrives, so each event records both values as they stood
    // at that moment.
    QObject::connect(&area, &WorkbenchStateArea::changed, [&] {
        events.push_back(QStringLiteral("changed %1/%2").arg(notice.get().value_or(QString())).arg(serial.get()));
    });
    notice.observe([&](const std::optional<QString> &) {
        events.push_back(QStringLiteral("observed"));
        // This write happens inside the notice's observer and, going from 0 to 1, announces the
        // area a second time.
        serial.set(serial.get() + 1);
        serial.set(serial.get()); // an observer's equal write is as silent as any other
    });

    notice.set(QStringLiteral("Saved"));
    // An equal write must add no event; had the observer run again, serial would have reached 2.
    notice.set(QStringLiteral("Saved"));

    EXPECT_EQ(events, (std::vector<QString>{QStringLiteral("changed Saved/0"), QStringLiteral("observed"),
                                            QStringLiteral("changed Saved/1")}));
}

} // namespace
