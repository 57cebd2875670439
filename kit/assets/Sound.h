#pragma once

#include <QPointer>
#include <QString>

class QAudioOutput;
class QMediaPlayer;

namespace kit {

// A sound file (OGG Vorbis, WAV, …) played through Qt Multimedia. A machine without an
// audio output, or a file the media backend cannot play, is traced and otherwise
// ignored: sound is never worth a failure.
class Sound {
public:
    explicit Sound(QString path);
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Plays the whole sound once from its start; volume from 0 to 1. A call while it
    // plays starts it again. Returns false when nothing will be heard for certain (no
    // output device, missing file); a decoding failure is only traced when it happens.
    bool play(double volume = 1.0);
    void stop();

    const QString& path() const { return _path; }
    // Whether the system offers any audio output at all.
    static bool hasAudioOutput();

private:
    bool ensurePlayer();

    QString _path;
    // Children of the application object, so that they never outlive the event loop
    // even when the sound sits in a static cache.
    QPointer<QMediaPlayer> _player;
    QPointer<QAudioOutput> _output;
};

} // namespace kit
