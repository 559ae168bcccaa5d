#pragma once

// What one sync run did.
struct NoteSyncResult
{
    int pushed = 0;    // mutations the server applied and the store acknowledged
    int pulled = 0;    // pulled changes applied, all pages
    int conflicts = 0; // conflicts the push stored

    friend bool operator==(const NoteSyncResult &, const NoteSyncResult &) = default;
};
