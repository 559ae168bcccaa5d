// GoogleTest entry point with a Qt application around it, so that tests can run
// event loops, networking and (in the GUI and widget tests) fonts, painting and widgets.
#include "api/ClientUpdateGate.h"
#include "foundation/AfterFirstPaint.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef VOXTIDE_TESTS_WITH_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#elif defined(VOXTIDE_TESTS_WITH_GUI)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {

// Every test starts with the process-wide gates as a new process finds them: the update gate
// keeps the first demand for good and the first-paint gate may be left held, so without this
// a test program run whole would fail where each of its tests passes alone.
class FreshProcessGates final : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override
    {
        ClientUpdateGate::shared().reset();
        AfterFirstPaint::reset();
    }
};

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Widget tests never need a real display; test discovery runs without the
    // environment that ctest gives the tests themselves.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The stand-in serves plain HTTP on loopback; Qt's note that no TLS backend is loaded
    // says nothing about the tests. (Set here rather than as a ctest property: a property
    // value holding two variables is split at their ";" by the test discovery.)
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "qt.network.ssl.warning=false");
    // What a test saves without a folder of its own (the recording of a live session it
    // started, say) goes to a folder of this run, never into the library of whoever runs the
    // tests.
    const QTemporaryDir dataHome;
    if (dataHome.isValid())
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    TestApplication app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessGates);
    return RUN_ALL_TESTS();
}
