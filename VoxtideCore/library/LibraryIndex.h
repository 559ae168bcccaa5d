#pragma once

#include "model/Note.h"
#include "model/Recording.h"
#include "model/RemoteCourseSpace.h"

#include <QHash>
#include <QString>
#include <vector>

// The read-only snapshot of the library that pages and searches work on, assembled by the
// main window from the workbench model.
struct LibraryIndex
{
    std::vector<Recording> recordings; // in the model's order
    std::vector<Note> notes;           // in the model's order
    QHash<QString, std::vector<RemoteNotebook>> notebooksByCourse;
    std::vector<RemoteCourseSpace> courseSpaces;
    // Full copies, with their transcript segments, of the recordings whose details were loaded.
    QHash<QString, Recording> detailRecordings;
};
