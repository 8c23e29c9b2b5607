/*
 * Makes players through a factory a test can install; with none installed, create() builds a
 * MediaAudioPlayer.
 */
#include "Platform/Audio/AudioPlayer.h"

#include "Platform/Audio/MediaAudioPlayer.h"

namespace kv {
namespace {
AudioPlayer::Factory& playerFactory() {
    // A function-local static, so the factory exists before the first create() call.
    static AudioPlayer::Factory f;
    return f;
}
} // namespace

std::unique_ptr<AudioPlayer> AudioPlayer::create(const QUrl& source) {
    if (playerFactory())
        return playerFactory()(source);
    return std::make_unique<MediaAudioPlayer>(source);
}

void AudioPlayer::setFactoryForTesting(Factory f) {
    playerFactory() = std::move(f);
}

} // namespace kv
