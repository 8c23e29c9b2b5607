#pragma once
// A long-form audio source (read-aloud, document narration) that the AudioSessionCoordinator
// drives while it is the current source. Sources are QObjects; the coordinator holds them weakly,
// so a source that is destroyed simply lapses.
#include <QObject>
#include <QString>

#include <optional>

class BackgroundAudioSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The Now Playing title and artist.
    virtual QString title() const = 0;
    virtual std::optional<QString> artist() const = 0;
    // Whether audio is sounding now.
    virtual bool isPlaying() const = 0;
    virtual void pause() = 0;
    virtual void play() = 0;
    // Stops for good; called when another source or an outside player takes over.
    virtual void stop() = 0;
};
