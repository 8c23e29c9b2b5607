#pragma once
// Generated inputs of the shape the app meets: a library answer, a long mnemonic guide and a long
// set of notes. Deterministic (no randomness), so every run measures the same bytes.
#include <QByteArray>
#include <QString>

namespace kvbench {

// True when KV_BENCH_QUICK is set: CI runs every benchmark once on small inputs.
bool quickMode();
// `full` in a measuring run, a tenth of it (at least `minimum`) in the quick mode.
qsizetype scaled(qsizetype full, qsizetype minimum = 1);

// The bootstrap answer as the backend sends it: `documents` documents spread over `courses`
// courses (every seventh without a course, some still processing), compact JSON.
QByteArray bootstrapJson(int documents, int courses);

// A generated mnemonic guide of at least `bytes` UTF-8 bytes: pastel sections with titles,
// grids, flex rows, tables, tip boxes and lists, as the generator writes them.
QString guideHtml(qsizetype bytes);

// Notes markdown of at least `bytes` UTF-8 bytes: headings, paragraphs with inline styling and
// links, nested bulleted and numbered lists.
QString notesMarkdown(qsizetype bytes);

// A study schedule answer of `count` events as a term of four courses gives them: every week each
// course has a study week (all day, the same days for all four, so they share a group, with a
// description of a few lines) and a timed problem set of its own. The title of the event shown
// last goes to `lastTitle` when asked.
QByteArray scheduleJson(qsizetype count, QString* lastTitle = nullptr);

} // namespace kvbench
