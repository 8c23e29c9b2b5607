#include "Platform/Speech/SpeechSynthesizer.h"

#include "Platform/Speech/QtSpeechSynthesizer.h"

#include <QCoreApplication>

#include <vector>

namespace kv {
namespace {
SpeechSynthesizer::Factory& synthesizerFactory() {
    static SpeechSynthesizer::Factory f;
    return f;
}

// Making an engine loads the speech plugin and its voices, which keeps the GUI thread busy for a
// noticeable moment: an engine its owner is done with waits here for the next owner instead of
// being thrown away. Every owner still has an engine to itself (two at once get two engines).
struct EnginePool {
    std::vector<std::unique_ptr<SpeechSynthesizer>> idle;
    // Engines from before the last factory change are not handed out again.
    quint64 generation = 0;
    // Test engines are kept only when the test asks (most tests want a fresh fake per owner).
    bool keepTestEngines = false;
    bool teardownHooked = false;
};

EnginePool& pool() {
    static EnginePool p;
    return p;
}

// At most this many engines wait unused.
constexpr std::size_t kIdleLimit = 2;

void dropIdleEngines() {
    pool().idle.clear();
}

// What an owner holds: the pooled engine, handed back (stopped and silent) when the owner lets go.
class PooledSpeechSynthesizer final : public SpeechSynthesizer {
public:
    PooledSpeechSynthesizer(std::unique_ptr<SpeechSynthesizer> engine, quint64 generation)
        : m_engine(std::move(engine)), m_generation(generation) {
        // Reports pass straight through, on whichever thread the engine reports.
        connect(m_engine.get(), &SpeechSynthesizer::finished, this, &SpeechSynthesizer::finished,
                Qt::DirectConnection);
        connect(m_engine.get(), &SpeechSynthesizer::failed, this, &SpeechSynthesizer::failed,
                Qt::DirectConnection);
    }
    ~PooledSpeechSynthesizer() override {
        // Whatever the engine says from here on is nobody's.
        m_engine->disconnect(this);
        if (m_engine->isSpeaking() || m_engine->isPaused())
            m_engine->stopSpeaking();
        EnginePool& p = pool();
        const bool keep = !synthesizerFactory() || p.keepTestEngines;
        if (keep && m_generation == p.generation && p.idle.size() < kIdleLimit && QCoreApplication::instance()) {
            if (!p.teardownHooked) {
                // Engines go before the application object tears down the plugins they use.
                qAddPostRoutine(dropIdleEngines);
                p.teardownHooked = true;
            }
            p.idle.push_back(std::move(m_engine));
        }
    }

    std::optional<QString> voiceFor(const QString& languageTag) const override {
        return m_engine->voiceFor(languageTag);
    }
    void speak(SpeechUtterance utterance) override { m_engine->speak(std::move(utterance)); }
    void stopSpeaking() override { m_engine->stopSpeaking(); }
    void pauseSpeaking() override { m_engine->pauseSpeaking(); }
    void continueSpeaking() override { m_engine->continueSpeaking(); }
    bool isSpeaking() const override { return m_engine->isSpeaking(); }
    bool isPaused() const override { return m_engine->isPaused(); }

private:
    std::unique_ptr<SpeechSynthesizer> m_engine;
    quint64 m_generation;
};
} // namespace

std::unique_ptr<SpeechSynthesizer> SpeechSynthesizer::create() {
    EnginePool& p = pool();
    std::unique_ptr<SpeechSynthesizer> engine;
    if (!p.idle.empty()) {
        engine = std::move(p.idle.back());
        p.idle.pop_back();
    } else if (synthesizerFactory()) {
        engine = synthesizerFactory()();
    } else {
        engine = std::make_unique<QtSpeechSynthesizer>();
    }
    if (!engine)
        return nullptr;
    return std::make_unique<PooledSpeechSynthesizer>(std::move(engine), p.generation);
}

void SpeechSynthesizer::setFactoryForTesting(Factory f, TestEngines engines) {
    synthesizerFactory() = std::move(f);
    pool().keepTestEngines = engines == TestEngines::keptLikeRealOnes;
    ++pool().generation;
    dropIdleEngines();
}

} // namespace kv
