#include "Platform/Audio/AudioPlayer.h"

#include "Platform/Audio/MediaAudioPlayer.h"

namespace kv {
namespace {
AudioPlayer::Factory& factory() {
    static AudioPlayer::Factory f;
    return f;
}
} // namespace

std::unique_ptr<AudioPlayer> AudioPlayer::create(const QUrl& source) {
    if (factory())
        return factory()(source);
    return std::make_unique<MediaAudioPlayer>(source);
}

void AudioPlayer::setFactoryForTesting(Factory f) {
    factory() = std::move(f);
}

} // namespace kv
