// ConflictCopy: the copies a file-syncing tool leaves beside a notebook when two machines changed it
// at once, known by the names each tool gives them.
#pragma once

#include <QString>
#include <QStringList>

enum class ConflictCopySource {
    None,
    Syncthing, // NAME.sync-conflict-20270101-093000-ABCDEFG.lqy
    Nextcloud, // NAME (conflicted copy 2027-01-01 093000).lqy
    Dropbox,   // NAME (Laptop's conflicted copy 2027-01-01).lqy, also with " (1)" after it
};

namespace ConflictCopy {

// Which tool named fileName (a name without its folder) as a conflict copy of the notebook named
// notebookName ("work.lqy"); None when it is not one.
ConflictCopySource sourceOf(const QString &fileName, const QString &notebookName);
// The conflict copies of notebookPath in its folder, as absolute paths, sorted by name.
QStringList besides(const QString &notebookPath);

} // namespace ConflictCopy
