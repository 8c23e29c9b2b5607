// Pairs 1 to 3: decoding the library answer, parsing a mnemonic guide, rendering notes.
#include "BenchData.h"
#include "BenchRegistry.h"

#include "App/Text/MarkdownText.h"
#include "MnemonicKit/MnemonicHTMLParser.h"
#include "NetworkKit/DocumentRecords.h"

#include <QJsonDocument>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

// Measures three data paths of the app, each beside a baseline. It decodes the library answer into
// records and compares that with a bare QJsonDocument parse of the same bytes. It parses a
// generated guide at two sizes. It builds the notes with the app's renderer, compares that with
// QTextDocument's own markdown, and also runs the renderer's parse stage alone. Inputs are
// function-local statics built once on first use, so generating them is never timed. Every
// benchmark reports throughput as iterations times input bytes.
const QByteArray& bootstrapBytes() {
    // 10,000 documents over 200 courses when measuring, 1,000 over 20 in the quick mode.
    static const QByteArray bytes =
        kvbench::bootstrapJson(int(kvbench::scaled(10000)), int(kvbench::scaled(200, 20)));
    return bytes;
}

void bootstrapDecode(benchmark::State& state) {
    const QByteArray& bytes = bootstrapBytes();
    for (auto _ : state) {
        auto answer = NetworkKit::decodeJson<NetworkKit::BootstrapResponse>(bytes);
        benchmark::DoNotOptimize(answer);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
}

void bootstrapRawParse(benchmark::State& state) {
    const QByteArray& bytes = bootstrapBytes();
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
}

void guideParse(benchmark::State& state) {
    // The size comes from the registered Arg and is then scaled: 1,000,000 stays 1,000,000 when
    // measuring and becomes 100,000 in the quick mode.
    const QString html = kvbench::guideHtml(kvbench::scaled(state.range(0)));
    // Throughput counts UTF-8 bytes, not QString's UTF-16 units, so the figure compares with the
    // byte counts of the other benchmarks; it is computed once, outside the timed loop.
    const qint64 utf8 = html.toUtf8().size();
    for (auto _ : state) {
        auto guide = MnemonicKit::MnemonicHTMLParser::parse(html);
        benchmark::DoNotOptimize(guide);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * utf8);
}

const QString& notes() {
    static const QString text = kvbench::notesMarkdown(kvbench::scaled(200 * 1024));
    return text;
}

// What the notes screen does with a note: our renderer's document, built (not yet laid out).
void notesRender(benchmark::State& state) {
    MarkdownText view;
    for (auto _ : state) {
        // Cleared first, so every iteration builds the document from an empty view rather than
        // setting the same text again.
        view.setMarkdown(QString());
        view.setMarkdown(notes());
        benchmark::DoNotOptimize(view.document()->blockCount());
    }
    // The notes are encoded again only here, after the loop, so the encoding is not timed.
    state.SetBytesProcessed(qint64(state.iterations()) * notes().toUtf8().size());
}

// The share of the renderer that is not widgets: the block grammar and the inline HTML.
void notesParseOnly(benchmark::State& state) {
    for (auto _ : state) {
        qsizetype html = 0;
        for (const MarkdownBlock& block : MarkdownText::parse(notes()))
            html += MarkdownText::inlineText(block.text).html.size();
        benchmark::DoNotOptimize(html);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * notes().toUtf8().size());
}

void notesQTextDocument(benchmark::State& state) {
    for (auto _ : state) {
        // A fresh document each iteration, so its construction and destruction are inside the
        // timing.
        QTextDocument doc;
        doc.setMarkdown(notes());
        benchmark::DoNotOptimize(doc.blockCount());
    }
    state.SetBytesProcessed(qint64(state.iterations()) * notes().toUtf8().size());
}

const kvbench::Registration registration([] {
    benchmark::RegisterBenchmark("1_bootstrap_decode/ours", bootstrapDecode)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("1_bootstrap_decode/baseline", bootstrapRawParse)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("2_guide_parse/ours", guideParse)
        ->Arg(1000 * 1000)
        ->Unit(benchmark::kMillisecond);
    // The same function on a tenth of the input: 100,000 bytes, or 10,000 in the quick mode.
    benchmark::RegisterBenchmark("2_guide_parse/baseline", guideParse)
        ->Arg(100 * 1000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("3_notes_render/ours", notesRender)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("3_notes_render/baseline", notesQTextDocument)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("3_notes_render/parse_only", notesParseOnly)->Unit(benchmark::kMillisecond);
});

} // namespace
