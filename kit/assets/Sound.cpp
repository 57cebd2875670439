/*
 * Plays one file through a media player built on the first play() that finds both the file and an
 * audio output. Later calls reuse that player and rewind it.
 */
#include "kit/assets/Sound.h"

#include "platform/Trace.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <algorithm>

namespace kit {

Sound::Sound(QString path) : _path(std::move(path)) {}

Sound::~Sound()
{
    // If the application object went first, it deleted these children and both QPointers are null,
    // which makes the deletes do nothing. Otherwise the player goes before the output it plays
    // into.
    delete _player.data();
    delete _output.data();
}

bool Sound::hasAudioOutput()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

bool Sound::ensurePlayer()
{
    if (_player)
        return true;
    // Without an application object there is no parent for the player, so play() returns false.
    if (!QCoreApplication::instance())
        return false;
    _output = new QAudioOutput(QCoreApplication::instance());
    _player = new QMediaPlayer(QCoreApplication::instance());
    _player->setAudioOutput(_output);
    const QString path = _path;
    QObject::connect(_player, &QMediaPlayer::errorOccurred, _player,
                     [path](QMediaPlayer::Error, const QString& text) {
                         platform::trace(QStringLiteral("Sound not played (%1): %2").arg(path, text));
                     });
    // fromLocalFile escapes "#" and "?" in file names; the path is never parsed as a URL.
    _player->setSource(QUrl::fromLocalFile(_path));
    return true;
}

bool Sound::play(double volume)
{
    if (!QFileInfo(_path).isFile()) {
        platform::trace(QStringLiteral("Sound not played, no such file: ") + _path);
        return false;
    }
    if (!hasAudioOutput()) {
        platform::trace(QStringLiteral("Sound not played, no audio output: ") + _path);
        return false;
    }
    if (!ensurePlayer())
        return false;
    // A volume of 1.5 plays as 1.0 and a negative one as silence.
    _output->setVolume(static_cast<float>(std::clamp(volume, 0.0, 1.0)));
    _player->setPosition(0);
    _player->play();
    return true;
}

void Sound::stop()
{
    if (_player)
        _player->stop();
}

} // namespace kit
