#include "Platform/Speech/SpeechSynthesizer.h"

#include "Platform/Speech/QtSpeechSynthesizer.h"

namespace kv {
namespace {
SpeechSynthesizer::Factory& synthesizerFactory() {
    static SpeechSynthesizer::Factory f;
    return f;
}
} // namespace

std::unique_ptr<SpeechSynthesizer> SpeechSynthesizer::create() {
    if (synthesizerFactory())
        return synthesizerFactory()();
    return std::make_unique<QtSpeechSynthesizer>();
}

void SpeechSynthesizer::setFactoryForTesting(Factory f) {
    synthesizerFactory() = std::move(f);
}

} // namespace kv
