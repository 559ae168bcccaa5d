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
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
