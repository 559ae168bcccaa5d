// Renaming a recording, here and for a cloud recording on the service.
#include "workbench/WorkbenchModel.h"

std::optional<QString> WorkbenchModel::recordingRenameBlockReason(const Recording &recording) const
{
    Q_UNUSED(recording);
    return std::nullopt;
}

QCoro::Task<bool> WorkbenchModel::renameRecording(QString id, QString name)
{
    Q_UNUSED(id);
    Q_UNUSED(name);
    co_return false;
}
