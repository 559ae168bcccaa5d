/*
 * Holds the one definition behind the category declared in the header.
 */
#include "notestore/NoteStoreLog.h"

Q_LOGGING_CATEGORY(noteStoreLog, "com.voxtide.notes")
