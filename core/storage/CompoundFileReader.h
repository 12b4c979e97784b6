// CompoundFileReader: reads compound files (versions 3 and 4) defensively: every structure is checked
// against the file's size, every chain against cycles, and damage is reported, never trusted.
#pragma once

#include "CompoundFile.h"

#include <QByteArray>
#include <QString>

#include <memory>

class CompoundFileReader
{
public:
    // S_OK for a compound file, S_FALSE for an existing readable file that is not one, a failure code
    // (STG_E_FILENOTFOUND, STG_E_ACCESSDENIED, ...) when the file cannot be read.
    static HRESULT test(const QString &path, QString &errorText);
    // Opens path for reading and checks its header, FAT and directory. Unless the mode's share flags
    // allow writers, the file is locked (flock, shared) so no writer replaces it meanwhile.
    // STG_E_FILEALREADYEXISTS for a file that is not a compound file, STG_E_DOCFILECORRUPT for a damaged
    // one, STG_E_SHAREVIOLATION while it is being written.
    static HRESULT open(const QString &path, std::uint32_t mode, std::unique_ptr<CompoundFileReader> &out,
                        QString &errorText);
    // The same checks on a file image in memory (for tests and fuzzing).
    static HRESULT fromBytes(const QByteArray &bytes, std::unique_ptr<CompoundFileReader> &out);
    ~CompoundFileReader();
    Q_DISABLE_COPY_MOVE(CompoundFileReader)

    StorageRef root() const;
    // Unmaps and unlocks the file; the handles given out answer STG_E_REVERTED from then on.
    void close();
    int majorVersion() const;

    struct Impl;

private:
    CompoundFileReader();
    std::shared_ptr<Impl> d;
};
