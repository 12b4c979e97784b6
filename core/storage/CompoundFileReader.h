// CompoundFileReader: reads compound files (versions 3 and 4) defensively: every structure is checked
// against the file's size, every chain against cycles, and damage is reported, never trusted.
#pragma once

#include "CompoundFile.h"

#include <QByteArray>
#include <QString>

#include <memory>

// Where the reader's bytes come from: a file read with pread, or a buffer. A file may shrink or change
// while it is read (another program may ignore the lock), so every read can come up short.
class ByteSource
{
public:
    ByteSource() = default;
    virtual ~ByteSource();
    Q_DISABLE_COPY_MOVE(ByteSource)

    // The size when the source was opened.
    virtual std::uint64_t size() const = 0;
    // Copies length bytes from offset; false when fewer could be read (the end came early, or an error).
    virtual bool read(std::uint64_t offset, void *out, std::size_t length) const = 0;
};

class CompoundFileReader
{
public:
    // S_OK for a compound file, S_FALSE for an existing readable file that is not one, a failure code
    // (STG_E_FILENOTFOUND, STG_E_ACCESSDENIED, ...) when the file cannot be read.
    static HRESULT test(const QString &path, QString &errorText);
    // Opens path for reading and checks its header, FAT and directory. Unless the mode's share flags
    // allow writers, the file is locked (flock, shared) so no writer replaces it meanwhile; a save in
    // progress is waited for briefly, and when it goes on longer the file is read without the lock (a
    // save writes a new file and renames it into place, so the old one stays whole). STG_E_FILEALREADYEXISTS
    // for a file that is not a compound file, STG_E_DOCFILECORRUPT for a damaged one.
    static HRESULT open(const QString &path, std::uint32_t mode, std::unique_ptr<CompoundFileReader> &out,
                        QString &errorText);
    // The same checks on a file image in memory, through the same code as files (tests, fuzzing). The
    // bytes are shared, not copied: a QByteArray::fromRawData image must outlive the reader.
    static HRESULT fromBytes(const QByteArray &bytes, std::unique_ptr<CompoundFileReader> &out,
                             QString &errorText);
    static HRESULT fromBytes(const QByteArray &bytes, std::unique_ptr<CompoundFileReader> &out);
    ~CompoundFileReader();
    Q_DISABLE_COPY_MOVE(CompoundFileReader)

    StorageRef root() const;
    // Closes and unlocks the file; the handles given out answer STG_E_REVERTED from then on.
    void close();
    int majorVersion() const;

    // How long open() waits for a save in progress before it reads the file without the lock.
    static constexpr int SaveWaitMilliseconds = 2000;

    struct Impl;

private:
    CompoundFileReader();
    static HRESULT fromSource(std::unique_ptr<ByteSource> source, std::unique_ptr<CompoundFileReader> &out,
                              QString &errorText);
    std::shared_ptr<Impl> d;
};
