#pragma once

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>

// Test helpers (sound server, X server, players) must not outlive a test process that
// crashed or was killed: the kernel ends them with their parent.
inline void endWithParent(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}
