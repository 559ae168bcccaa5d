# The headers that nearly every source of a target reads, compiled once per target instead of
# once per source: Qt Core's value types, QCoro's task, the standard library's containers; for
# the views Qt Widgets' base classes; for the tests GoogleTest. A header listed
# here costs the sources that do not need it little, and saves each one that does several
# seconds of parsing. Set VOXTIDE_PRECOMPILED_HEADERS=OFF to check that every source still
# includes what it uses.
option(VOXTIDE_PRECOMPILED_HEADERS "Precompile the common Qt, QCoro and test headers" ON)

set(VOXTIDE_PCH_CORE
    <QByteArray> <QDateTime> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue>
    <QList> <QObject> <QPointer> <QSet> <QString> <QStringList> <QTimer> <QUrl>
    <QCoroTask>
    <algorithm> <chrono> <exception> <functional> <memory> <optional> <utility> <vector>)
set(VOXTIDE_PCH_WIDGETS <QAbstractButton> <QColor> <QFont> <QPainter> <QWidget>)
# Not Qt Test's headers: they read QT_TESTCASE_BUILDDIR, which Qt sets per test folder.
set(VOXTIDE_PCH_TESTS <QCoreApplication> <QTemporaryDir> <gtest/gtest.h>)

# voxtide_precompile_headers(<target> [WIDGETS] [TESTS])
function(voxtide_precompile_headers target)
    if(NOT VOXTIDE_PRECOMPILED_HEADERS)
        return()
    endif()
    cmake_parse_arguments(ARG "WIDGETS;TESTS" "" "" ${ARGN})
    set(headers ${VOXTIDE_PCH_CORE})
    if(ARG_WIDGETS)
        list(APPEND headers ${VOXTIDE_PCH_WIDGETS})
    endif()
    if(ARG_TESTS)
        list(APPEND headers ${VOXTIDE_PCH_TESTS})
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# voxtide_reuse_precompiled_headers(<target> <from>): the test executables share one
# precompiled header per kind instead of compiling one each.
function(voxtide_reuse_precompiled_headers target from)
    if(VOXTIDE_PRECOMPILED_HEADERS)
        target_precompile_headers(${target} REUSE_FROM ${from})
    endif()
endfunction()
