#pragma once

// The application type: sets up the process and runs it.
class VoxtideApp final
{
public:
    // Returns the process exit status.
    static int run(int argc, char **argv);
};
