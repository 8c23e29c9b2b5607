/*
 * Generates synthetic inputs for the benchmarks: a bootstrap JSON of courses and documents, an
 * HTML memory guide and Markdown notes grown to at least a given UTF-8 size, and a schedule JSON
 * of study events. Each value is derived from a loop index by modulo over fixed word lists.
 * scaled() shrinks workload sizes when quick mode is on.
 */
#include "BenchData.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

namespace kvbench {

// Read once and cached for the process, so setting or clearing the variable later has no effect.
// Only whether it is set matters, not its value.
bool quickMode() {
    static const bool quick = qEnvironmentVariableIsSet("KV_BENCH_QUICK");
    return quick;
}

// Quick mode takes a tenth, rounded down, but never less than minimum: scaled(5000, 100) gives
// 500, and scaled(500, 100) gives 100 because 50 is below the minimum. Otherwise full is returned
// unchanged.
qsizetype scaled(qsizetype full, qsizetype minimum) {
    return quickMode() ? std::max(minimum, full / 10) : full;
}

namespace {

// The mappings below all wrap with %, so any non-negative index is valid. The topics include
// non-ASCII punctuation and an ampersand.
const QStringList subjects = {QStringLiteral("BIO"),  QStringLiteral("HIST"), QStringLiteral("STAT"),
                              QStringLiteral("CHEM"), QStringLiteral("PSYC"), QStringLiteral("ECON"),
                              QStringLiteral("PHYS"), QStringLiteral("ENGL")};
const QStringList topics = {QStringLiteral("The Cell Membrane"),     QStringLiteral("Congress of Vienna"),
                            QStringLiteral("Describing Data"),       QStringLiteral("Reaction Kinetics"),
                            QStringLiteral("Memory and Forgetting"), QStringLiteral("Supply and Demand"),
                            QStringLiteral("Newton’s Laws"),         QStringLiteral("Close Reading – Poetry"),
                            QStringLiteral("Photosynthesis"),        QStringLiteral("Industrial Revolution"),
                            QStringLiteral("Hypothesis Testing"),    QStringLiteral("Acids & Bases")};
const QStringList kinds = {QStringLiteral("lecture_notes"), QStringLiteral("reading"),
                           QStringLiteral("syllabus"), QStringLiteral("study_guide")};
const QStringList fileTypes = {QStringLiteral("pdf"), QStringLiteral("docx"), QStringLiteral("txt"),
                               QStringLiteral("pptx")};

// The subject wraps every eight courses while the number keeps counting: c = 9 gives
// "course_hist109".
QString courseId(int c) {
    return QStringLiteral("course_%1%2").arg(subjects.at(c % subjects.size()).toLower()).arg(100 + c);
}

} // namespace

QByteArray bootstrapJson(int documentCount, int courseCount) {
    QJsonArray courses;
    for (int c = 0; c < courseCount; ++c) {
        // Course 0 is named "BIO 100 · The Cell Membrane". Subject and topic wrap independently,
        // every 8 and every 12 courses.
        const QString name = QStringLiteral("%1 %2 · %3")
                                 .arg(subjects.at(c % subjects.size()))
                                 .arg(100 + c)
                                 .arg(topics.at(c % topics.size()));
        QJsonObject course{{"course_id", courseId(c)},
                           {"document_id", QStringLiteral("doc_%1_syllabus").arg(c)},
                           {"created_at", "2026-09-02T15:04:11Z"}};
        // The backend writes the name under different keys depending on where the course came from.
        switch (c % 3) {
        case 0:
            // Only this form nests the name, inside a study_plan object that repeats the course
            // id.
            course.insert("study_plan", QJsonObject{{"course_id", courseId(c)},
                                                    {"course_name", name},
                                                    {"weeks", 14},
                                                    {"exam_date", "2026-12-12"}});
            break;
        case 1:
            course.insert("class_title", name);
            break;
        default:
            course.insert("course_name", name);
            break;
        }
        courses.append(course);
    }
    QJsonArray documents;
    for (int d = 0; d < documentCount; ++d) {
        const QString topic = topics.at(d % topics.size());
        // For d = 5 the filename is "Week 6 – Supply and Demand.docx" and the title is "Supply and
        // Demand, part 1"; the part number rises once every twelve documents. The id's hash suffix
        // is below 100000, and ids stay unique through their d part. The stamp fields are
        // zero-padded, with day 1–28, hour 0–23 and minute 0–59.
        QJsonObject doc{{"document_id", QStringLiteral("doc_%1_%2").arg(d).arg(qHash(d) % 100000)},
                        {"filename", QStringLiteral("Week %1 – %2.%3")
                                         .arg(d % 15 + 1)
                                         .arg(topic, fileTypes.at(d % fileTypes.size()))},
                        {"title", QStringLiteral("%1, part %2").arg(topic).arg(d / topics.size() + 1)},
                        {"document_type", kinds.at(d % kinds.size())},
                        {"file_type", fileTypes.at(d % fileTypes.size())},
                        {"chunk_count", 4 + d % 60},
                        {"uploaded_at", QStringLiteral("2026-%1-%2T%3:%4:11Z")
                                            .arg(9 + d % 3, 2, 10, QLatin1Char('0'))
                                            .arg(1 + d % 28, 2, 10, QLatin1Char('0'))
                                            .arg(d % 24, 2, 10, QLatin1Char('0'))
                                            .arg(d % 60, 2, 10, QLatin1Char('0'))},
                        {"status", d % 23 == 0 ? "processing" : "completed"}};
        // Every seventh document, starting with d = 0, has no course_id, and no document has one
        // when there are no courses. Status is "processing" for every 23rd document, also starting
        // at 0.
        if (courseCount > 0 && d % 7 != 0)
            doc.insert("course_id", courseId(d % courseCount));
        documents.append(doc);
    }
    // documents_count always equals the number of documents generated.
    return QJsonDocument(QJsonObject{{"courses", courses},
                                     {"documents", documents},
                                     {"documents_count", documentCount}})
        .toJson(QJsonDocument::Compact);
}

// Appends whole sections until the running UTF-8 byte count reaches bytes, so the result is at
// least that long and overshoots by less than one section. When bytes does not exceed the
// heading's size, the result is just the heading. The count is kept in UTF-8 because the emoji and
// typographic characters take several bytes there.
QString guideHtml(qsizetype bytes) {
    static const char* backgrounds[] = {"#FFF3E0", "#E8F5E9", "#E3F2FD", "#F3E5F5", "#FFFDE7", "#FCE4EC"};
    QString out = QStringLiteral("<h2 style=\"text-align:center;\">🌿 Memory Guide</h2>\n"
                                 "<p>Generated from your notes: <em>Biology 101 – Chapter 8</em></p>\n");
    qsizetype utf8 = out.toUtf8().size();
    for (int s = 0; utf8 < bytes; ++s) {
        const QString topic = topics.at(s % topics.size());
        QString section;
        // Backgrounds cycle every six sections and section shapes every four, so the pairing
        // repeats every twelve sections.
        section += QStringLiteral("<div style=\"background-color: %1; padding: 16px; border-radius: 12px; "
                                  "margin-bottom: 16px;\">\n")
                       .arg(QLatin1String(backgrounds[s % 6]));
        switch (s % 4) {
        case 0:
            section +=
                QStringLiteral(
                    "  <h3 style=\"margin-top:0;\">🧠 Acronym %1: CLEAR</h3>\n"
                    "  <p>Use <strong>CLEAR</strong> to recall <em>%2</em>:</p>\n"
                    "  <div style=\"display: grid; grid-template-columns: repeat(5, 1fr); gap: 8px;\">\n")
                    .arg(s)
                    .arg(topic);
            // Each cell starts with "X</b>", which closes the <b> that the row template opens
            // before %1.
            for (const char* cell : {"C</b><br>Carbon dioxide", "L</b><br>Light", "E</b><br>Energy stored",
                                     "A</b><br>Air (O₂) out", "R</b><br>Raw water"})
                section +=
                    QStringLiteral(
                        "    <div style=\"background:#fff; border-radius:8px; padding:8px;\"><b>%1</div>\n")
                        .arg(QString::fromUtf8(cell));
            section += QStringLiteral(
                "  </div>\n  <div style=\"background: #FFF9C4; padding: 10px; border-radius: 8px;\">\n"
                "    💡 <strong>Tip:</strong> Say &ldquo;CLEAR&rdquo; out loud twice.\n  </div>\n");
            break;
        case 1:
            section +=
                QStringLiteral(
                    "  <h3>📊 %1 &amp; Outputs</h3>\n  <p>Stage %2 happens in the <em>thylakoid</em>.</p>\n"
                    "  <table style=\"width:100%; border-collapse: collapse;\">\n"
                    "    <thead><tr><th>Stage</th><th>Inputs</th><th>Outputs</th></tr></thead>\n    "
                    "<tbody>\n")
                    .arg(topic)
                    .arg(s);
            // The table always has four body rows, labelled Step 1 to Step 4.
            for (int r = 0; r < 4; ++r)
                section += QStringLiteral("      <tr><td>Step %1</td><td>H₂O, light &amp; CO₂</td><td>O₂, "
                                          "ATP, NADPH</td></tr>\n")
                               .arg(r + 1);
            section += QStringLiteral(
                "    </tbody>\n  </table>\n"
                "  <div style=\"border-left: 3px solid #81C784; padding-left: 8px;\">Note: both stages run "
                "inside the chloroplast.</div>\n");
            break;
        case 2:
            section +=
                QStringLiteral(
                    "  <h3>🏰 Memory Palace %1: %2</h3>\n  <ul>\n"
                    "    <li>Front door: <i>sunlight</i> streams in</li>\n"
                    "    <li>Sink: a <b>water</b> tap drips</li>\n  </ul>\n"
                    "  <div style=\"display:flex; gap: 12px;\">\n    <div>🚪 Door → Light</div>\n"
                    "    <div>🚰 Sink → Water</div>\n    <div>🪴 Plant → Glucose</div>\n  </div>\n")
                    .arg(s)
                    .arg(topic);
            break;
        default:
            section += QStringLiteral(
                           "  <h3>🎵 Rhyme %1</h3>\n  <p>%2: <strong>light</strong> in, <em>sugar</em> out, "
                           "oxygen is what it&rsquo;s all about&hellip; Review one card a day, then test "
                           "yourself with the acronym before you look at the table.</p>\n")
                           .arg(s)
                           .arg(topic);
            break;
        }
        section += QStringLiteral("</div>\n");
        // Bytes are counted per section, so the growing output is never re-encoded.
        utf8 += section.toUtf8().size();
        out += section;
    }
    return out;
}

// Uses the same growth rule as guideHtml but starts from an empty string, so bytes of zero or less
// gives "". Each part uses headings, bold, italic, links, code spans, strikethrough, a nested
// bulleted list and a numbered list.
QString notesMarkdown(qsizetype bytes) {
    QString out;
    qsizetype utf8 = 0;
    for (int s = 0; utf8 < bytes; ++s) {
        const QString topic = topics.at(s % topics.size());
        QString part = QStringLiteral("## %1 – lecture %2\n\n").arg(topic).arg(s + 1);
        part += QStringLiteral("The **key idea** of %1 is that *structure follows function*; see "
                               "[the reading](https://example.edu/readings/%2) and the `summary table` "
                               "before class. ~~Old slides~~ are out of date.\n\n")
                    .arg(topic)
                    .arg(s);
        part += QStringLiteral("### Terms\n\n");
        // The one arg fills both %1 markers, the term number and the link path alike.
        for (int i = 0; i < 4; ++i)
            part += QStringLiteral("- **Term %1**: a short definition with *emphasis* and `code`\n"
                                   "  - a detail under it, with a [link](https://example.edu/t/%1)\n")
                        .arg(i + 1);
        part += QStringLiteral("\n### Steps\n\n");
        for (int i = 0; i < 3; ++i)
            part += QStringLiteral("%1. Work through step %1 of the **%2** method\n").arg(i + 1).arg(topic);
        part += QStringLiteral("\nIn summary, remember the three steps and practise them on the "
                               "exercises at the end of the chapter — they come up on the exam.\n\n");
        utf8 += part.toUtf8().size();
        out += part;
    }
    return out;
}

// Emits events in blocks of eight per week. Indices 0–3 of each block are all-day study weeks, one
// per course, running from the week's start to seven days later; indices 4–7 are 90-minute study
// blocks. lastTitle, when not null, receives the final event's title and is left untouched when
// count is 0.
QByteArray scheduleJson(qsizetype count, QString* lastTitle) {
    static const char* courses[] = {"BIO 101", "HIST 210", "STAT 200", "CHEM 110"};
    const QDateTime first(QDate(2026, 1, 5), QTime(0, 0), Qt::UTC);
    QJsonArray events;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype week = i / 8;
        const int course = int(i % 4);
        const QDateTime monday = first.addDays(7 * week);
        QJsonObject e{{"event_key", QStringLiteral("e%1").arg(i)},
                      {"course_id", QStringLiteral("c%1").arg(course)}};
        QString title;
        if (i % 8 < 4) {
            title = QStringLiteral("%1: Study week %2").arg(QLatin1String(courses[course])).arg(week + 1);
            e.insert("starts_at", monday.toString(Qt::ISODate));
            e.insert("ends_at", monday.addDays(7).toString(Qt::ISODate));
            e.insert("all_day", true);
            e.insert("kind", "study_week");
            // Chapter numbers cycle from 1 to 20 with the week.
            e.insert("description",
                     QStringLiteral("Read chapter %1 and its worked examples, then summarise the key ideas "
                                    "in your own words before the seminar; finish the flashcards and the "
                                    "practice questions at the end of the chapter.\nBring your questions.")
                         .arg(week % 20 + 1));
        } else {
            // A block for course k falls k + 1 days into the week at 17 + k hours. For example, i
            // = 13 is week 1 and course 1, so it starts two days into the second week at 18:00 UTC
            // and is titled "HIST 210: Problem set 2".
            const QDateTime start = monday.addDays(course + 1).addSecs(3600 * (17 + course));
            title = QStringLiteral("%1: Problem set %2").arg(QLatin1String(courses[course])).arg(week + 1);
            e.insert("starts_at", start.toString(Qt::ISODate));
            e.insert("ends_at", start.addSecs(5400).toString(Qt::ISODate));
            e.insert("all_day", false);
            e.insert("kind", "study_block");
        }
        e.insert("title", title);
        events.append(e);
        if (lastTitle)
            *lastTitle = title; // the last event is a group of its own, the last one
    }
    // counts.total is count / 2, rounded down, and courses is always 4, whatever count is.
    return QJsonDocument(QJsonObject{{"timezone", "Europe/London"},
                                     {"timezone_source", "default"},
                                     {"counts", QJsonObject{{"total", count / 2}, {"courses", 4}}},
                                     {"events", events}})
        .toJson(QJsonDocument::Compact);
}

} // namespace kvbench
