// TStructuredStorage: the one door to a notebook file: storages, streams and their values.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

using HRESULT = std::int32_t;

// Result codes, with the values the compound-file API of the platform that defined the format uses.
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT STG_E_INVALIDFUNCTION = HRESULT(0x80030001u);
inline constexpr HRESULT STG_E_FILENOTFOUND = HRESULT(0x80030002u);
inline constexpr HRESULT STG_E_PATHNOTFOUND = HRESULT(0x80030003u);
inline constexpr HRESULT STG_E_ACCESSDENIED = HRESULT(0x80030005u);
inline constexpr HRESULT STG_E_INVALIDHANDLE = HRESULT(0x80030006u);
inline constexpr HRESULT STG_E_INSUFFICIENTMEMORY = HRESULT(0x80030008u);
inline constexpr HRESULT STG_E_INVALIDPOINTER = HRESULT(0x80030009u);
inline constexpr HRESULT STG_E_WRITEFAULT = HRESULT(0x8003001Du);
inline constexpr HRESULT STG_E_READFAULT = HRESULT(0x8003001Eu);
inline constexpr HRESULT STG_E_SHAREVIOLATION = HRESULT(0x80030020u);
inline constexpr HRESULT STG_E_LOCKVIOLATION = HRESULT(0x80030021u);
inline constexpr HRESULT STG_E_FILEALREADYEXISTS = HRESULT(0x80030050u);
inline constexpr HRESULT STG_E_INVALIDPARAMETER = HRESULT(0x80030057u);
inline constexpr HRESULT STG_E_MEDIUMFULL = HRESULT(0x80030070u);
inline constexpr HRESULT STG_E_INVALIDNAME = HRESULT(0x800300FCu);
inline constexpr HRESULT STG_E_INVALIDFLAG = HRESULT(0x800300FFu);
inline constexpr HRESULT STG_E_REVERTED = HRESULT(0x80030102u);
inline constexpr HRESULT STG_E_DOCFILECORRUPT = HRESULT(0x80030109u);

// Mode words.
inline constexpr std::uint32_t STGM_READ = 0x0;
inline constexpr std::uint32_t STGM_WRITE = 0x1;
inline constexpr std::uint32_t STGM_READWRITE = 0x2;
inline constexpr std::uint32_t STGM_SHARE_DENY_NONE = 0x40;
inline constexpr std::uint32_t STGM_SHARE_DENY_READ = 0x30;
inline constexpr std::uint32_t STGM_SHARE_DENY_WRITE = 0x20;
inline constexpr std::uint32_t STGM_SHARE_EXCLUSIVE = 0x10;
inline constexpr std::uint32_t STGM_CREATE = 0x1000;

// The three modes the notebook file uses.
inline constexpr std::uint32_t ModeCreate = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE; // 0x1011
inline constexpr std::uint32_t ModeOpenFile = STGM_READ | STGM_SHARE_DENY_WRITE;             // 0x20
inline constexpr std::uint32_t ModeOpenElement = STGM_READ | STGM_SHARE_EXCLUSIVE;           // 0x10

constexpr bool Failed(HRESULT hr)
{
    return hr < 0;
}
constexpr bool Succeeded(HRESULT hr)
{
    return hr >= 0;
}

// What a result code means, as an untranslated label of the "TStructuredStorage" context ("The file
// is damaged."), for a front end to translate; null for a code without one.
const char *resultText(HRESULT hr);

class CompoundStorage; // an open storage inside a compound file (CompoundFile.h)
class CompoundStream;  // an open stream inside a compound file
using StorageRef = std::shared_ptr<CompoundStorage>;
using StreamRef = std::shared_ptr<CompoundStream>;

class TStructuredStorage
{
public:
    TStructuredStorage();
    // Releases the root. A file created by this object and not committed with closeStorageFile
    // is discarded: the file that was there before stays as it was.
    ~TStructuredStorage();
    Q_DISABLE_COPY_MOVE(TStructuredStorage)

    // The code of the last create, open, test, read or write; the release operations leave it.
    HRESULT LastResult = S_OK;
    // The system's reason behind the last failure ("No space left on device"), when it gave one.
    QString LastErrorText;
    // Set by a successful closeStorageFile when the saved file could not keep what the old one had and
    // someone may have lost access to it (its owner or group); empty otherwise.
    QString LastWarningText;
    StorageRef RootStorage;

    // Creates a new compound file (replacing one of that name once committed) and holds its root.
    bool CreateStorageFile(const QString &fileName, std::uint32_t mode);
    // Opens an existing compound file for reading and holds its root; others may not write it meanwhile.
    bool OpenStorageFile(const QString &fileName, std::uint32_t mode);
    // Opens a compound file image in memory for reading, through the same reader as files. The bytes
    // are shared, not copied.
    bool openStorageBytes(const QByteArray &bytes);
    // True for a compound file (S_OK) and for an existing file that is not one (S_FALSE).
    bool IsStorageFile(const QString &fileName);
    // Writes everything created since CreateStorageFile to the file, atomically, and releases the
    // root. False (with LastResult and LastErrorText) when the file could not be written; the old
    // file is then untouched.
    bool closeStorageFile();

    bool CreateSubStorage(const QString &name, std::uint32_t mode, StorageRef &parent,
                          StorageRef &newStorage);
    bool OpenSubStorage(QStringView name, std::uint32_t mode, StorageRef &parent, StorageRef &subStorage);
    void ReleaseStorage(StorageRef &storage);
    bool CreateStream(StorageRef &parent, const QString &name, std::uint32_t mode, StreamRef &newStream);
    bool OpenStream(StorageRef &parent, const QString &name, std::uint32_t mode, StreamRef &stream);
    void ReleaseStream(StreamRef &stream);

    // Integer: 4 bytes, signed, least significant first. String: an Integer byte count, then the bytes.
    bool WriteString(StreamRef &stream, const QByteArray &text);
    bool ReadString(StreamRef &stream, QByteArray &text);
    bool WriteInteger(StreamRef &stream, std::int32_t value);
    bool ReadInteger(StreamRef &stream, std::int32_t &value);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
