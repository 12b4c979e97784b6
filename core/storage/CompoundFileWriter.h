// CompoundFileWriter: builds a compound file (version 3) in memory and writes it atomically on commit.
#pragma once

#include "CompoundFile.h"

#include <QString>

#include <memory>

class CompoundFileWriter
{
public:
    // Starts a new file for path. Nothing is written until commit(); meanwhile an existing file at
    // path stays as it was and is locked against other readers and writers (flock, exclusive, on the
    // file itself, so no lock file is ever left beside it). When no file exists yet there is nothing
    // to lock until the commit renames the new file into place; two writers of one new name then
    // both succeed and the later commit wins.
    static HRESULT create(const QString &path, std::uint32_t mode, std::unique_ptr<CompoundFileWriter> &out,
                          QString &errorText);
    ~CompoundFileWriter();
    Q_DISABLE_COPY_MOVE(CompoundFileWriter)

    StorageRef root() const;
    // Lays out and writes everything created, then renames the file over path. On failure the old
    // file is untouched and no temporary file remains. Either way the writer is closed afterwards:
    // the handles it gave out answer STG_E_REVERTED. warningText says when the new file could not keep
    // the old one's owner or group and someone may have lost access to it.
    HRESULT commit(QString &errorText, QString &warningText);
    // Closes without writing anything.
    void discard();
    bool isOpen() const;

    struct Impl;

private:
    CompoundFileWriter();
    std::shared_ptr<Impl> d;
};
