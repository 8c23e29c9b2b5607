#pragma once
// Plays one audio file from an address. The model is a rate: 0 is paused, anything above plays
// at that speed; play() starts at the default rate, so a paused player resumes at whatever
// default rate was set meanwhile. The app plays through QMediaPlayer (MediaAudioPlayer); tests use
// FakeAudioPlayer.
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

namespace kv {

class AudioPlayer : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<AudioPlayer>(const QUrl& source)>;

    using QObject::QObject;

    // A new player for `source`: the QMediaPlayer one, or what a test installed.
    static std::unique_ptr<AudioPlayer> create(const QUrl& source);
    // Replaces what create() makes (an empty function restores the real one).
    static void setFactoryForTesting(Factory factory);

    virtual QUrl source() const = 0;
    // Starts (or resumes) at the default rate.
    virtual void play() = 0;
    // Pauses; the rate becomes 0.
    virtual void pause() = 0;
    // The current rate: 0 while paused or not started.
    virtual double rate() const = 0;
    // Plays at `rate` at once; 0 pauses.
    virtual void setRate(double rate) = 0;
    virtual double defaultRate() const = 0;
    virtual void setDefaultRate(double rate) = 0;

Q_SIGNALS:
    // The file played to its end.
    void playedToEnd();
    // The file could not be loaded or played to its end.
    void failed(const QString& reason);
};

} // namespace kv
