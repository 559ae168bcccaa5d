#pragma once

// What the tests of moving to and restoring from Recently Deleted share: the model signed
// in with the trash listings probed, and refusals of the stand-in queued for one request.

#include "library/LibraryModelTestSupport.h"

namespace LibraryRestoreTest {

using namespace LibraryModelTest;

// One refusal of the server: a status and a JSON body.
struct Refusal
{
    int status;
    const char *body;
};

class RestoreTest : public LibraryModelTest
{
protected:
    // Signed in as "user-1", the trash capabilities probed and the lists loaded.
    WorkbenchModel &signedInWithTrash()
    {
        signedIn();
        reloadTrash();
        return *model;
    }
    void reloadTrash() { runCoro(model->library().reloadTrashedContainers()); }

    void refuseNext(const QByteArray &method, const QByteArray &path, const Refusal &refusal)
    {
        backend.queueAnswer(method, "/api" + path, StandInAnswer::json(refusal.status, refusal.body));
    }

    [[nodiscard]] std::optional<QString> banner() const { return model->account().banner().bannerError.get(); }
    [[nodiscard]] QStringList courseNames() const { return names(model->library().state().courseSpaces.get()); }
};

} // namespace LibraryRestoreTest
