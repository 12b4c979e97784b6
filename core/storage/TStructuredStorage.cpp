// TStructuredStorage: the notebook's storage calls over our compound-file reader and writer.
#include "TStructuredStorage.h"

#include "CompoundFile.h"
#include "CompoundFileReader.h"
#include "CompoundFileWriter.h"

#include <QtEndian>
#include <QtGlobal>

#include <algorithm>

// Lets a caller build or read one compound file at a time, passing calls on to a writer or a
// reader and recording the outcome in LastResult. Creating a file sets up the writer, opening a
// file or a byte image the reader; each is refused while either is there, so closeStorageFile has
// to come between two files. Storages and streams are reached from RootStorage down, through
// handles the caller holds. A new file reaches the disk only when closeStorageFile commits it.
const char *resultText(HRESULT hr)
{
    switch (hr) {
    case S_OK:
        return QT_TRANSLATE_NOOP("TStructuredStorage", "The operation succeeded.");
    case S_FALSE:
        return QT_TRANSLATE_NOOP("TStructuredStorage", "The end of the data was reached.");
    case STG_E_INVALIDFUNCTION:
        return QT_TRANSLATE_NOOP("TStructuredStorage", "The operation is not possible here.");
    case STG_E_FILENOTFOUND:
        return QT_TRANSLATE_NOOP("TStructuredStorage", "The file or element does not exist.");
    case STG_E_PATHNOTFOUND:
        return QT_TRANSLATE_NOOP("TStructuredStorage", "The folder does not exist.");
    case STG_E_ACCESSDENIED:
        return QT_TRANSLATE_NOOP("TStructuredStorage", "Access is denied.");
    case STG_E_INVALIDHANDLE:
        return QT_TRANSLATE_NOOP("TStructuredStorage", "The element is not open.");
    case STG_E_INSUFFICIENTMEMORY:
        return QT_TRANSLATE_NOOP("TStructuredStorage", "There is not enough memory.");
    case STG_E_INVALIDPOINTER:
        return QT_TRANSLATE_NOOP("TStructuredStorage", "No element was given.");
    case STG_E_WRITEFAULT:
        return QT_TRANSLATE_NOOP("TStructuredStorage", "The file could not be written.");
    case STG_E_READFAULT:
        return QT_TRANSLATE_NOOP("TStructuredStorage", "The file could not be read.");
    case STG_E_SHAREVIOLATION:
        return QT_TRANSLATE_NOOP("TStructuredStorage", "The file is in use by another program.");
    case STG_E_LOCKVIOLATION:
        return QT_TRANSLATE_NOOP("TStructuredStorage", "The file could not be locked.");
    case STG_E_FILEALREADYEXISTS:
        return QT_TRANSLATE_NOOP("TStructuredStorage", "The file is not a compound file.");
    case STG_E_INVALIDPARAMETER:
        return QT_TRANSLATE_NOOP("TStructuredStorage", "An argument is not valid.");
    case STG_E_MEDIUMFULL:
        return QT_TRANSLATE_NOOP("TStructuredStorage", "There is not enough space on the disk.");
    case STG_E_INVALIDNAME:
        return QT_TRANSLATE_NOOP("TStructuredStorage",
                                 "The name is not valid: at most 31 characters, without / \\ : or !.");
    case STG_E_INVALIDFLAG:
        return QT_TRANSLATE_NOOP("TStructuredStorage", "The access mode is not supported.");
    case STG_E_REVERTED:
        return QT_TRANSLATE_NOOP("TStructuredStorage", "The file has been closed.");
    case STG_E_DOCFILECORRUPT:
        return QT_TRANSLATE_NOOP("TStructuredStorage", "The file is damaged.");
    default:
        return nullptr;
    }
}

// At most one of the two is set: create and both open calls refuse to run while either is. Both
// null means that no file is open.
struct TStructuredStorage::Private
{
    std::unique_ptr<CompoundFileWriter> writer;
    std::unique_ptr<CompoundFileReader> reader;
};

TStructuredStorage::TStructuredStorage()
    : d(std::make_unique<Private>())
{}

TStructuredStorage::~TStructuredStorage()
{
    // An uncommitted file is discarded; handles still held elsewhere answer STG_E_REVERTED.
    RootStorage.reset();
    if (d->writer)
        d->writer->discard();
    if (d->reader)
        d->reader->close();
}

bool TStructuredStorage::CreateStorageFile(const QString &fileName, std::uint32_t mode)
{
    LastErrorText.clear();
    // The refusal comes before the open file or its root is touched, so both stay usable.
    if (d->writer || d->reader) {
        LastResult = STG_E_INVALIDFUNCTION;
        return false;
    }
    LastResult = CompoundFileWriter::create(fileName, mode, d->writer, LastErrorText);
    // Anything but S_OK is a failure here, S_FALSE included, though Succeeded would accept it.
    if (LastResult != S_OK)
        return false;
    RootStorage = d->writer->root();
    return true;
}

bool TStructuredStorage::OpenStorageFile(const QString &fileName, std::uint32_t mode)
{
    LastErrorText.clear();
    if (d->writer || d->reader) {
        LastResult = STG_E_INVALIDFUNCTION;
        return false;
    }
    // IsStorageFile is also true for a readable file of another kind (S_FALSE). Such a file gets
    // past this check and open then reports it as STG_E_FILEALREADYEXISTS; a missing or unreadable
    // one stops here with the code from test.
    if (!IsStorageFile(fileName))
        return false;
    LastResult = CompoundFileReader::open(fileName, mode, d->reader, LastErrorText);
    if (LastResult != S_OK)
        return false;
    RootStorage = d->reader->root();
    return true;
}

bool TStructuredStorage::openStorageBytes(const QByteArray &bytes)
{
    LastErrorText.clear();
    if (d->writer || d->reader) {
        LastResult = STG_E_INVALIDFUNCTION;
        return false;
    }
    LastResult = CompoundFileReader::fromBytes(bytes, d->reader, LastErrorText);
    if (LastResult != S_OK)
        return false;
    RootStorage = d->reader->root();
    return true;
}

bool TStructuredStorage::IsStorageFile(const QString &fileName)
{
    LastResult = CompoundFileReader::test(fileName, LastErrorText);
    return Succeeded(LastResult);
}

bool TStructuredStorage::closeStorageFile()
{
    // Handles to substorages and streams that callers still hold are not released here; they
    // answer STG_E_REVERTED once the file is closed.
    RootStorage.reset();
    if (d->reader) {
        d->reader->close();
        d->reader.reset();
        return true;
    }
    if (!d->writer)
        return true;
    LastErrorText.clear();
    LastWarningText.clear();
    LastResult = d->writer->commit(LastErrorText, LastWarningText);
    // The writer goes whether or not the commit worked, since commit closes it either way. After a
    // failure this object can start another file, but the contents would have to be created anew.
    d->writer.reset();
    return LastResult == S_OK;
}

bool TStructuredStorage::CreateSubStorage(const QString &name, std::uint32_t mode, StorageRef &parent,
                                          StorageRef &newStorage)
{
    // Cleared first, so a failed call leaves no old handle behind. This means parent and
    // newStorage must be two different variables: given the same one, parent would be null by the
    // next line and the call would end in STG_E_INVALIDPOINTER. OpenSubStorage has the same rule.
    newStorage.reset();
    LastResult = parent ? parent->createStorage(name, mode, newStorage) : STG_E_INVALIDPOINTER;
    return Succeeded(LastResult);
}

bool TStructuredStorage::OpenSubStorage(QStringView name, std::uint32_t mode, StorageRef &parent,
                                        StorageRef &subStorage)
{
    subStorage.reset();
    LastResult = parent ? parent->openStorage(name, mode, subStorage) : STG_E_INVALIDPOINTER;
    return Succeeded(LastResult);
}

void TStructuredStorage::ReleaseStorage(StorageRef &storage)
{
    storage.reset();
}

bool TStructuredStorage::CreateStream(StorageRef &parent, const QString &name, std::uint32_t mode,
                                      StreamRef &newStream)
{
    newStream.reset();
    LastResult = parent ? parent->createStream(name, mode, newStream) : STG_E_INVALIDPOINTER;
    return Succeeded(LastResult);
}

bool TStructuredStorage::OpenStream(StorageRef &parent, const QString &name, std::uint32_t mode,
                                    StreamRef &stream)
{
    stream.reset();
    LastResult = parent ? parent->openStream(name, mode, stream) : STG_E_INVALIDPOINTER;
    return Succeeded(LastResult);
}

void TStructuredStorage::ReleaseStream(StreamRef &stream)
{
    stream.reset();
}

bool TStructuredStorage::WriteString(StreamRef &stream, const QByteArray &text)
{
    // The count goes first: "abc" becomes 03 00 00 00 61 62 63. WriteInteger also checks for a
    // null stream, which is why stream is used below without a check.
    if (!WriteInteger(stream, std::int32_t(text.size())))
        return false;
    std::uint32_t written = 0;
    LastResult = stream->write(text.constData(), std::uint32_t(text.size()), written);
    return Succeeded(LastResult) && written == std::uint32_t(text.size());
}

bool TStructuredStorage::ReadString(StreamRef &stream, QByteArray &text)
{
    // The caller's buffer is reused: a loop over many small strings allocates once.
    text.resize(0);
    std::int32_t length = 0;
    if (!ReadInteger(stream, length))
        return false;
    if (length < 0) {
        // Only a damaged file holds a negative length; nothing of it is read.
        LastResult = S_FALSE;
        return false;
    }
    // Never more than the stream still holds, and room made as the bytes arrive: a damaged length, or
    // a stream that goes on beyond the end of a file cut short, cannot make a huge buffer.
    const std::uint64_t left = stream->size() - std::min(stream->size(), stream->position());
    // With a length of 100 and 40 bytes left, n is 40: those 40 are read and stay in text, and the
    // comparison after the loop then gives S_FALSE.
    const auto n = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(length), left));
    // Steps that double from 4 KB to 1 MB: what is allocated stays within twice what arrived.
    std::uint32_t step = 4096;
    std::uint32_t got = 0;
    // A length of 10000 with enough data is read as 4096 and then 5904 bytes. The body runs once
    // even for length 0, so LastResult then comes from an empty read.
    do {
        const std::uint32_t ask = std::min(n - got, step);
        step = std::min(step * 2, 1u << 20);
        text.resize(qsizetype(got + ask));
        std::uint32_t done = 0;
        LastResult = stream->read(text.data() + got, ask, done);
        if (Failed(LastResult)) {
            text.clear();
            return false;
        }
        got += done;
        // The stream gave less than it was asked for. Without this stop, a stream that yields
        // nothing more would keep the loop going for ever.
        if (done < ask)
            break;
    } while (got < n);
    text.truncate(qsizetype(got));
    if (got != std::uint32_t(length)) {
        LastResult = S_FALSE;
        return false;
    }
    return true;
}

bool TStructuredStorage::WriteInteger(StreamRef &stream, std::int32_t value)
{
    if (!stream) {
        LastResult = STG_E_INVALIDPOINTER;
        return false;
    }
    char bytes[4];
    // The byte order is fixed here, so a file is the same whatever the machine: 1 is stored as 01
    // 00 00 00.
    qToLittleEndian<std::int32_t>(value, bytes);
    std::uint32_t written = 0;
    LastResult = stream->write(bytes, 4, written);
    return Succeeded(LastResult) && written == 4;
}

bool TStructuredStorage::ReadInteger(StreamRef &stream, std::int32_t &value)
{
    if (!stream) {
        LastResult = STG_E_INVALIDPOINTER;
        return false;
    }
    char bytes[4] = {};
    std::uint32_t got = 0;
    LastResult = stream->read(bytes, 4, got);
    // On failure value keeps what it had. Fewer than 4 bytes give false even when the stream's own
    // code is not a failure, so callers have to go by the return value.
    if (Failed(LastResult) || got != 4)
        return false;
    value = qFromLittleEndian<std::int32_t>(bytes);
    return true;
}
