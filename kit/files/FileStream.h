#pragma once

#include "kit/events/EventDispatcher.h"
#include "kit/files/FileMode.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QFileDevice;

namespace kit {

class File;

// A stream over one file, synchronous (open) or asynchronous (openAsync).
//
// Mode "write" creates the folders above the file and starts from empty content that
// takes the file's place when the stream closes (a temporary file beside it, flushed and
// renamed): the old content stays whole until then, and a failed write never leaves half
// a file. "append" and "update" work on the file itself.
//
// Asynchronously, the file is opened at once (open failures throw from openAsync) and
// the work runs on the kit's file worker; events arrive on the main thread, in order:
// reading ("read", "update") sends a ProgressEvent "progress" (bytesLoaded, bytesTotal)
// per piece read and then "complete" (an empty file sends only "complete"); each write
// sends an OutputProgressEvent "outputProgress" once it reached the file, down to
// bytesPending 0; close() finishes the queued writes, puts a "write" file in place and
// then sends "close". Failures send an ErrorEvent "ioError". After close() no event of
// the earlier work arrives except "close" (and an "ioError" for a failed close). Main
// thread only.
class FileStream : public EventDispatcher {
public:
    inline static const QString CLOSE = QStringLiteral("close");

    FileStream();
    // Closes; a "write" stream left open still puts its content in place.
    ~FileStream() override;

    // Throws platform::IoError: a missing file in "read", a folder, no permission. A
    // stream that was open is closed first.
    void open(const File& file, FileMode mode);
    void openAsync(const File& file, FileMode mode);
    // Synchronously a failure to put a "write" file in place throws platform::IoError.
    void close();

    bool isOpen() const { return _open; }
    // Bytes readable now: the rest of the file, or asynchronously what has arrived.
    qint64 bytesAvailable() const;
    // The read/write position (asynchronously: the read position in what has arrived).
    qint64 position() const;
    void set_position(qint64 position);

    // Reads length bytes as UTF-8 text. Throws platform::IoError when fewer are
    // available or the stream cannot read.
    QString readUTFBytes(qint64 length);
    // Reads length bytes, or with 0 everything available.
    QByteArray readBytes(qint64 length = 0);
    // UTF-8, no byte-order mark, no length prefix. Throws platform::IoError when the
    // stream cannot write (synchronously also when the disk refuses).
    void writeUTFBytes(const QString& text);
    // Writes bytes from offset, length of them (0: to the end).
    void writeBytes(const QByteArray& bytes, qint64 offset = 0, qint64 length = 0);

    struct Channel; // the device and state shared with the file worker

private:
    std::unique_ptr<QFileDevice> openDevice(const File& file, FileMode mode) const;
    void requireOpen() const;
    bool canRead() const;
    bool canWrite() const;
    void startReading();
    // A function for the worker that hands fn to the main thread, where it runs only if
    // this stream still exists and has not been closed or reopened since.
    std::function<void(std::function<void()>)> deliverer();
    QByteArray readExactly(qint64 length);
    void reportError(const QString& text);

    std::unique_ptr<QFileDevice> _device; // synchronous mode
    std::shared_ptr<Channel> _channel;    // asynchronous mode
    FileMode _mode = FileMode::Read;
    bool _open = false;
    quint64 _generation = 0;
    QByteArray _received; // asynchronous reading: what has arrived
    qint64 _readPos = 0;
    qint64 _bytesPending = 0;
    qint64 _bytesWritten = 0;
};

} // namespace kit
