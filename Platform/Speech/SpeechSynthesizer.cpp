#include "Platform/Speech/SpeechSynthesizer.h"

#include "Platform/Speech/QtSpeechSynthesizer.h"

namespace kv {
namespace {
SpeechSynthesizer::Factory& factory() {
    static SpeechSynthesizer::Factory f;
    return f;
}
} // namespace

std::unique_ptr<SpeechSynthesizer> SpeechSynthesizer::create() {
    if (factory())
        return factory()();
    return std::make_unique<QtSpeechSynthesizer>();
}

void SpeechSynthesizer::setFactoryForTesting(Factory f) {
    factory() = std::move(f);
}

} // namespace kv
