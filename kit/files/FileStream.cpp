/*
 * Reads and writes one file either directly through _device or through a Channel whose device is
 * used by jobs on the file worker. Which of the two pointers is set decides the path in each
 * operation. Asynchronous reading fills _received on the main thread, and the read calls then
 * serve from that buffer without touching the disk. Jobs report back through deliverer(), which
 * drops results of an earlier opening. The worker keeps jobs in order, so the finishing job posted
 * by close() runs after the reads and writes queued before it.
 */
#include "kit/files/FileStream.h"

#include "kit/files/File.h"
#include "kit/files/FileWorker.h"
#include "kit/files/OutputProgressEvent.h"
#include "platform/FileIO.h"
#include "platform/MainThread.h"
#include "platform/Trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <atomic>

namespace kit {

// Jobs hold this by shared_ptr, so the device outlives a stream that is closed or destroyed while
// work is queued. The flag is atomic because the main thread sets it while the worker reads it.
struct FileStream::Channel {
    std::unique_ptr<QFileDevice> device;
    std::atomic<bool> cancelled{false};
};

namespace {

constexpr qint64 kChunk = 64 * 1024;

[[noreturn]] void failStream(const QString& what, const QString& detail = {})
{
    throw platform::IoError(detail.isEmpty() ? what : what + QStringLiteral(": ") + detail);
}

// Puts a "write" file in place, or closes any other; the error text, or a null QString.
QString finish(QFileDevice& device)
{
    // A QSaveFile writes to a temporary file and replaces the target only in commit(); it must not
    // be ended with close() like the other devices.
    if (auto* save = dynamic_cast<QSaveFile*>(&device)) {
        if (!save->commit())
            return QStringLiteral("Cannot write %1: %2").arg(save->fileName(), save->errorString());
        return {};
    }
    device.close();
    return {};
}

} // namespace

FileStream::FileStream() = default;

FileStream::~FileStream()
{
    // An exception leaving a destructor would end the program, so a failed synchronous close is
    // only traced. In asynchronous mode the posted job still finishes the file, but no event
    // follows.
    try {
        close();
    } catch (const std::exception& e) {
        platform::trace(QStringLiteral("File stream closed with an error: ") + QString::fromUtf8(e.what()));
    }
}

std::unique_ptr<QFileDevice> FileStream::openDevice(const File& file, FileMode mode) const
{
    const QString path = file.nativePath();
    if (path.isEmpty())
        failStream(QStringLiteral("A file without a path"));
    if (QFileInfo(path).isDir())
        failStream(QStringLiteral("Is a folder"), path);
    if (mode != FileMode::Read) {
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder))
            failStream(QStringLiteral("Cannot create folder"), folder);
    }
    std::unique_ptr<QFileDevice> device;
    QIODevice::OpenMode flags;
    switch (mode) {
    case FileMode::Read:
        device = std::make_unique<QFile>(path);
        flags = QIODevice::ReadOnly;
        break;
    case FileMode::Write:
        device = std::make_unique<QSaveFile>(path);
        flags = QIODevice::WriteOnly;
        break;
    case FileMode::Append:
        device = std::make_unique<QFile>(path);
        // WriteOnly alone would empty a QFile; Append keeps the content and sends each write to
        // the end. ReadWrite, used for Update, does not truncate either.
        flags = QIODevice::WriteOnly | QIODevice::Append;
        break;
    case FileMode::Update:
        device = std::make_unique<QFile>(path);
        flags = QIODevice::ReadWrite;
        break;
    }
    if (!device->open(flags))
        failStream(QStringLiteral("Cannot open %1 for %2").arg(path, fileModeName(mode)), device->errorString());
    return device;
}

void FileStream::open(const File& file, FileMode mode)
{
    close();
    _device = openDevice(file, mode);
    _mode = mode;
    _open = true;
}

void FileStream::openAsync(const File& file, FileMode mode)
{
    close();
    // Opened into a local first: if this throws, the stream stays closed and no member has
    // changed.
    auto device = openDevice(file, mode);
    // From here on only the worker touches it, and it may be destroyed there.
    device->moveToThread(nullptr);
    // A new Channel for each opening, because jobs of the previous one may still be queued and
    // need their own device and cancelled flag.
    _channel = std::make_shared<Channel>();
    _channel->device = std::move(device);
    _mode = mode;
    _open = true;
    _received.clear();
    _readPos = 0;
    _bytesPending = 0;
    _bytesWritten = 0;
    if (canRead())
        startReading();
}

void FileStream::startReading()
{
    // One job reads the whole file, so writes queued meanwhile wait until it ends. close() sets
    // cancelled to stop it after the current piece. A file of 150000 bytes arrives as 65536, 65536
    // and 18928.
    FileWorker::post([this, channel = _channel, deliver = deliverer()] {
        QFileDevice& device = *channel->device;
        const qint64 total = device.size();
        qint64 loaded = 0;
        while (!channel->cancelled) {
            QByteArray piece = device.read(kChunk);
            if (piece.isEmpty()) {
                // An empty piece means either the end or a failure; only the device's error tells
                // them apart.
                if (device.error() != QFileDevice::NoError) {
                    deliver([this, text = device.errorString()] { reportError(text); });
                    return;
                }
                break;
            }
            loaded += piece.size();
            deliver([this, piece = std::move(piece), loaded, total] {
                _received.append(piece);
                // The total was taken before reading. If the file has grown from 100 to 130 bytes
                // since, this reports 130 of 130 instead of 130 of 100.
                ProgressEvent progress(ProgressEvent::PROGRESS, loaded, std::max(loaded, total));
                dispatchEvent(progress);
            });
        }
        deliver([this] { dispatchEvent(Event::COMPLETE); });
    });
}

std::function<void(std::function<void()>)> FileStream::deliverer()
{
    // Made on the main thread, called on the worker: the worker reads nothing of this
    // stream; the check runs back on the main thread.
    return [this, alive = aliveToken(), generation = _generation](std::function<void()> fn) {
        platform::postToMain([this, alive, generation, fn = std::move(fn)] {
            // _open alone is not enough: after a close and a reopen it is true again, while the
            // generation has moved on, so results for the old file are still dropped. The alive
            // test comes first because the others read members.
            if (!alive.expired() && _generation == generation && _open)
                fn();
        });
    };
}

void FileStream::reportError(const QString& text)
{
    ErrorEvent error(ErrorEvent::IO_ERROR, text);
    dispatchEvent(error);
}

void FileStream::close()
{
    if (!_open)
        return;
    // Marked closed before finishing, so if that throws, the stream is already closed and the
    // destructor does not try again. The new generation silences deliveries still on their way.
    _open = false;
    ++_generation;
    if (_device) {
        std::unique_ptr<QFileDevice> device = std::move(_device);
        const QString error = finish(*device);
        if (!error.isNull())
            throw platform::IoError(error);
        return;
    }
    std::shared_ptr<Channel> channel = std::move(_channel);
    channel->cancelled = true;
    // Does not use deliverer(), whose check would reject everything after close(). Only the alive
    // token is tested, so "close" arrives even when the stream has been reopened by then. Queued
    // writes do not look at cancelled and so still reach the file first.
    FileWorker::post([this, channel, alive = aliveToken()] {
        const QString error = finish(*channel->device);
        platform::postToMain([this, alive, error] {
            if (alive.expired())
                return;
            if (!error.isNull())
                reportError(error);
            dispatchEvent(CLOSE);
        });
    });
}

void FileStream::requireOpen() const
{
    if (!_open)
        failStream(QStringLiteral("The file stream is not open"));
}

bool FileStream::canRead() const
{
    return _mode == FileMode::Read || _mode == FileMode::Update;
}

bool FileStream::canWrite() const
{
    return _mode != FileMode::Read;
}

qint64 FileStream::bytesAvailable() const
{
    if (!_open || !canRead())
        return 0;
    if (_device)
        return _device->bytesAvailable();
    return _received.size() - _readPos;
}

qint64 FileStream::position() const
{
    if (!_open)
        return 0;
    return _device ? _device->pos() : _readPos;
}

void FileStream::set_position(qint64 position)
{
    requireOpen();
    if (_device) {
        if (!_device->seek(position))
            failStream(QStringLiteral("Cannot move to position %1").arg(position));
        return;
    }
    // Only bytes that have arrived can be addressed: with 200 received, a position of 500 becomes
    // 200.
    _readPos = std::clamp<qint64>(position, 0, _received.size());
}

QByteArray FileStream::readBytes(qint64 length)
{
    // On a closed stream bytesAvailable() is 0, and readExactly() then throws because the stream
    // is not open.
    return readExactly(length == 0 ? bytesAvailable() : length);
}

QByteArray FileStream::readExactly(qint64 length)
{
    requireOpen();
    if (!canRead())
        failStream(QStringLiteral("The file stream is not open for reading"));
    const qint64 available = bytesAvailable();
    // Checked before anything is read, so a request that is too long leaves the position where it
    // was.
    if (length < 0 || length > available)
        failStream(QStringLiteral("End of file: %1 bytes asked, %2 available").arg(length).arg(available));
    if (_device) {
        QByteArray bytes = _device->read(length);
        if (bytes.size() != length)
            failStream(QStringLiteral("Cannot read"), _device->errorString());
        return bytes;
    }
    QByteArray bytes = _received.mid(_readPos, length);
    _readPos += length;
    return bytes;
}

QString FileStream::readUTFBytes(qint64 length)
{
    return QString::fromUtf8(readExactly(length));
}

void FileStream::writeUTFBytes(const QString& text)
{
    writeBytes(text.toUtf8());
}

void FileStream::writeBytes(const QByteArray& bytes, qint64 offset, qint64 length)
{
    requireOpen();
    if (!canWrite())
        failStream(QStringLiteral("The file stream is not open for writing"));
    offset = std::clamp<qint64>(offset, 0, bytes.size());
    // A length that is not positive or runs past the end means the rest. Of 10 bytes, offset 4
    // with length 0 writes 6, and offset 8 with length 5 writes 2.
    if (length <= 0 || offset + length > bytes.size())
        length = bytes.size() - offset;
    const QByteArray part = bytes.mid(offset, length);
    if (_device) {
        if (_device->write(part) != part.size())
            failStream(QStringLiteral("Cannot write"), _device->errorString());
        return;
    }
    // Counted here on the main thread, and moved to _bytesWritten there once the job has written
    // the part. Two queued writes of 10 and 20 bytes report 20 pending and 10 written, then 0 and
    // 30.
    _bytesPending += part.size();
    FileWorker::post([this, channel = _channel, part, deliver = deliverer()] {
        const qint64 size = part.size();
        if (channel->device->write(part) != size) {
            deliver([this, text = channel->device->errorString()] { reportError(text); });
            return;
        }
        deliver([this, size] {
            _bytesPending -= size;
            _bytesWritten += size;
            OutputProgressEvent progress(OutputProgressEvent::OUTPUT_PROGRESS, _bytesPending, _bytesWritten);
            dispatchEvent(progress);
        });
    });
}

} // namespace kit
