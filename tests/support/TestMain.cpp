// GoogleTest entry point with a Qt application around it, so that tests can run
// event loops, networking and (in the widget tests) widgets.
#include <gtest/gtest.h>

#ifdef VOXTIDE_TESTS_WITH_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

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
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
