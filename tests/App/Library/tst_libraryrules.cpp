// The library's pure rules: course options and their order, which documents a search and a course
// filter keep, the section header, the row symbol and accessibility texts, and the content types
// of uploads.
#include "App/Core/DocumentPickerSheet.h"
#include "App/Library/DocumentsView.h"

#include <QMimeDatabase>
#include <QtTest>

using NetworkKit::CourseSummary;
using NetworkKit::DocumentItem;
using Filter = DocumentsView::CourseFilter;
using Option = DocumentsView::CourseOption;

// These declarations let QTest::addColumn and QFETCH carry CourseFilter and DocumentItem values in
// data-driven rows.
Q_DECLARE_METATYPE(DocumentsView::CourseFilter)
Q_DECLARE_METATYPE(NetworkKit::DocumentItem)

namespace {

// Arguments follow the aggregate's field order: id, optional name, optional source document id.
CourseSummary course(QString id, std::optional<QString> name = std::nullopt,
                     std::optional<QString> documentId = std::nullopt) {
    return CourseSummary{std::move(id), std::move(name), std::move(documentId)};
}

// Builds a document whose id comes from its title, for example "Cells" gives "id-Cells". Filename
// stays unset unless a row sets it.
DocumentItem doc(QString title, std::optional<QString> courseId = std::nullopt,
                 std::optional<QString> documentType = std::nullopt,
                 std::optional<QString> fileType = std::nullopt,
                 std::optional<QString> status = std::nullopt) {
    DocumentItem d;
    d.id = QStringLiteral("id-") + title;
    d.title = std::move(title);
    d.courseId = std::move(courseId);
    d.documentType = std::move(documentType);
    d.fileType = std::move(fileType);
    d.status = std::move(status);
    return d;
}

} // namespace

// Exercises only static members of DocumentsView, so no backend, session or window is needed.
class TestLibraryRules : public QObject {
    Q_OBJECT
private slots:
    void courseOptions_data() {
        QTest::addColumn<QList<CourseSummary>>("courses");
        QTest::addColumn<QList<Option>>("expected");
        QTest::newRow("none") << QList<CourseSummary>{} << QList<Option>{};
        // When two courses share id "c1", the first one seen is kept, so "Zoology" survives even
        // though "Algebra" would sort first.
        QTest::newRow("duplicate id: the first wins")
            << QList<CourseSummary>{course("c1", QStringLiteral("Zoology")),
                                    course("c1", QStringLiteral("Algebra"))}
            << QList<Option>{{"c1", "Zoology"}};
        // A course with an empty id is dropped entirely, whatever its name.
        QTest::newRow("empty id is not offered")
            << QList<CourseSummary>{course("", QStringLiteral("Ghost")), course("c2", QStringLiteral("Art"))}
            << QList<Option>{{"c2", "Art"}};
        // A missing name and an empty name both fall back to the id. The sort then puts course_a
        // before course_b, reversing the input order.
        QTest::newRow("missing or empty name: the id")
            << QList<CourseSummary>{course("course_b"), course("course_a", QStringLiteral(""))}
            << QList<Option>{{"course_a", "course_a"}, {"course_b", "course_b"}};
        // Sorting ignores case and compares numbers by value. "Biology" comes first, then "chem 9"
        // before "Chem 10", although comparing the text character by character would put "Chem 10"
        // first.
        QTest::newRow("case ignored, numbers by value")
            << QList<CourseSummary>{course("x", QStringLiteral("Chem 10")),
                                    course("y", QStringLiteral("chem 9")),
                                    course("z", QStringLiteral("Biology"))}
            << QList<Option>{{"z", "Biology"}, {"y", "chem 9"}, {"x", "Chem 10"}};
        // Names are neither trimmed nor escaped, so the surrounding spaces and the ampersand
        // survive.
        QTest::newRow("names verbatim")
            << QList<CourseSummary>{course("h", QStringLiteral(" History & Art "))}
            << QList<Option>{{"h", " History & Art "}};
    }
    void courseOptions() {
        QFETCH(QList<CourseSummary>, courses);
        QFETCH(QList<Option>, expected);
        QCOMPARE(DocumentsView::courseOptions(courses), expected);
    }

    void documentMatches_data() {
        QTest::addColumn<DocumentItem>("document");
        QTest::addColumn<QString>("query");
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<bool>("shown");
        // One shared document: titled "The Congress of Vienna", assigned to course "hist", type
        // "reading".
        const DocumentItem vienna =
            doc(QStringLiteral("The Congress of Vienna"), QStringLiteral("hist"), QStringLiteral("reading"));
        QTest::newRow("blank query") << vienna << QString() << Filter::all() << true;
        // The row trims the query itself, so this checks only that matching ignores case.
        QTest::newRow("trimmed, other case")
            << vienna << QStringLiteral(" VIENNA ").trimmed() << Filter::all() << true;
        QTest::newRow("absent word") << vienna << QStringLiteral("Paris") << Filter::all() << false;
        // Case folds but accents do not: "cafe" misses "Café", while "CAFÉ" finds it.
        QTest::newRow("accents significant")
            << doc(QStringLiteral("Café culture")) << QStringLiteral("cafe") << Filter::all() << false;
        QTest::newRow("accented query finds accented title")
            << doc(QStringLiteral("Café culture")) << QStringLiteral("CAFÉ") << Filter::all() << true;
        // The title "Week 3" has no "pdf" in it, so the match can only come from the label built
        // from the file type.
        QTest::newRow("pdf via the type label")
            << doc(QStringLiteral("Week 3"), std::nullopt, std::nullopt, QStringLiteral("pdf"))
            << QStringLiteral("pdf") << Filter::all() << true;
        // Neither the course id nor the status takes part in the search, so "processing" finds
        // nothing.
        QTest::newRow("course and status are not searched")
            << doc(QStringLiteral("Week 3"), QStringLiteral("hist"), std::nullopt, std::nullopt,
                   QStringLiteral("processing"))
            << QStringLiteral("processing") << Filter::all() << false;
        // A title of only whitespace counts as blank, and the search then uses the file name
        // "enzymes.pdf".
        DocumentItem blankTitle = doc(QStringLiteral(" "));
        blankTitle.filename = QStringLiteral("enzymes.pdf");
        QTest::newRow("blank title found by file name")
            << blankTitle << QStringLiteral("enzymes") << Filter::all() << true;

        // Unassigned covers both a missing course id and an empty one.
        QTest::newRow("unassigned: no course id")
            << doc(QStringLiteral("a")) << QString() << Filter::unassigned() << true;
        QTest::newRow("unassigned: empty course id")
            << doc(QStringLiteral("a"), QStringLiteral("")) << QString() << Filter::unassigned() << true;
        QTest::newRow("unassigned: has a course") << vienna << QString() << Filter::unassigned() << false;
        QTest::newRow("course by id")
            << vienna << QString() << Filter::course(QStringLiteral("hist")) << true;
        QTest::newRow("other course")
            << vienna << QString() << Filter::course(QStringLiteral("bio")) << false;
        QTest::newRow("course through its source document")
            << doc(QStringLiteral("a"), QStringLiteral("doc_bio_syllabus")) << QString()
            << Filter::course(QStringLiteral("bio")) << true;
        // "gone" is not in the course list, yet an exact course id match still counts.
        QTest::newRow("course missing from courses: exact id")
            << doc(QStringLiteral("a"), QStringLiteral("gone")) << QString()
            << Filter::course(QStringLiteral("gone")) << true;
        // "doc_gone" matches no listed course's source document, so without an exact id match the
        // document is dropped.
        QTest::newRow("course missing from courses: no source-document match")
            << doc(QStringLiteral("a"), QStringLiteral("doc_gone")) << QString()
            << Filter::course(QStringLiteral("gone")) << false;
        QTest::newRow("empty course id never matches a course")
            << doc(QStringLiteral("a"), QStringLiteral("")) << QString()
            << Filter::course(QStringLiteral("bio")) << false;
        // The query matches but the course does not, and the document is dropped: both conditions
        // must hold.
        QTest::newRow("search and filter both hold")
            << vienna << QStringLiteral("vienna") << Filter::course(QStringLiteral("bio")) << false;
    }
    void documentMatches() {
        QFETCH(DocumentItem, document);
        QFETCH(QString, query);
        QFETCH(Filter, filter);
        QFETCH(bool, shown);
        // Every row uses this list. Only "bio" carries a source document id, which is what the
        // source-document rows depend on.
        const QList<CourseSummary> courses{
            course("hist", QStringLiteral("History")),
            course("bio", QStringLiteral("Biology"), QStringLiteral("doc_bio_syllabus"))};
        QCOMPARE(DocumentsView::documentMatches(document, query, filter, courses), shown);
    }

    void filterEqualityAndHash() {
        QCOMPARE(Filter::course("a"), Filter::course("a"));
        QVERIFY(Filter::course("a") != Filter::course("b"));
        QVERIFY(Filter::all() != Filter::unassigned());
        // course("") is a course filter with an empty id, distinct from all().
        QVERIFY(Filter::all() != Filter::course(""));
        // Four insertions with one duplicate leave three entries, so equal filters must hash
        // alike.
        const QSet<Filter> set{Filter::all(), Filter::unassigned(), Filter::course("a"), Filter::course("a")};
        QCOMPARE(set.size(), 3);
    }

    void sectionHeader_data() {
        QTest::addColumn<bool>("searching");
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<QString>("header");
        // With 1200 documents and 3 shown, the header gives only the total when neither search nor
        // filter is active. Any search, unassigned filter or course filter switches it to "3 of
        // 1200".
        QTest::newRow("everything") << false << Filter::all() << QStringLiteral("Your documents (1200)");
        QTest::newRow("searching") << true << Filter::all() << QStringLiteral("Your documents (3 of 1200)");
        QTest::newRow("unassigned") << false << Filter::unassigned()
                                    << QStringLiteral("Your documents (3 of 1200)");
        QTest::newRow("a course") << false << Filter::course("c")
                                  << QStringLiteral("Your documents (3 of 1200)");
    }
    void sectionHeader() {
        QFETCH(bool, searching);
        QFETCH(Filter, filter);
        QFETCH(QString, header);
        QCOMPARE(DocumentsView::sectionHeader(1200, 3, searching, filter), header);
    }

    void documentSymbolName_data() {
        QTest::addColumn<std::optional<QString>>("documentType");
        QTest::addColumn<std::optional<QString>>("fileType");
        QTest::addColumn<QString>("symbol");
        using O = std::optional<QString>;
        // The document type decides the symbol, ignoring case and allowing the keyword inside a
        // longer value: "assigned reading" gives "book".
        QTest::newRow("syllabus") << O("Syllabus") << O("pdf") << "list.bullet.rectangle";
        QTest::newRow("lecture, any case") << O("LECTURE_NOTES") << O() << "rectangle.on.rectangle";
        QTest::newRow("reading") << O("assigned reading") << O() << "book";
        // The file type is consulted only when there is no document type at all. "PDF" in any case
        // gives "doc.richtext".
        QTest::newRow("pdf from the file type") << O() << O("PDF") << "doc.richtext";
        // An empty document type is still present, so it overrides pdf and gives the plain
        // "doc.text".
        QTest::newRow("empty document type wins over pdf") << O("") << O("pdf") << "doc.text";
        QTest::newRow("nothing") << O() << O() << "doc.text";
    }
    void documentSymbolName() {
        QFETCH(std::optional<QString>, documentType);
        QFETCH(std::optional<QString>, fileType);
        QFETCH(QString, symbol);
        QCOMPARE(DocumentsView::documentSymbolName(doc("t", std::nullopt, documentType, fileType)), symbol);
    }

    void rowAccessibility_data() {
        QTest::addColumn<DocumentItem>("document");
        QTest::addColumn<bool>("slow");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("hint");
        // A ready document's label is its title plus a readable type. "lecture_notes" becomes
        // "Lecture Notes", and without a type the label is the title alone.
        QTest::newRow("ready with type")
            << doc("Cells", std::nullopt, QStringLiteral("lecture_notes")) << false << "Cells, Lecture Notes"
            << "Opens notes for this document. Press the Delete key or use the row's menu to delete.";
        QTest::newRow("ready without type") << doc("Cells") << false << "Cells"
                                            << "Opens notes for this document. Press the Delete key or use the row's menu to delete.";
        // "queued" counts as processing too. The slow flag changes only the label to "still
        // processing"; the hint does not take it.
        QTest::newRow("processing") << doc("Cells", {}, {}, {}, QStringLiteral("queued")) << false
                                    << "Cells, processing"
                                    << "Still processing. Press the Delete key or use the row's menu to delete.";
        QTest::newRow("slow") << doc("Cells", {}, {}, {}, QStringLiteral("processing")) << true
                              << "Cells, still processing"
                              << "Still processing. Press the Delete key or use the row's menu to delete.";
        // The status "error" is treated as failed, and the hint adds the retry advice.
        QTest::newRow("failed") << doc("Cells", {}, {}, {}, QStringLiteral("error")) << false
                                << "Cells, failed to process"
                                << "Processing failed. Press the Delete key or use the row's menu to delete it, then try uploading again.";
    }
    void rowAccessibility() {
        QFETCH(DocumentItem, document);
        QFETCH(bool, slow);
        QFETCH(QString, label);
        QFETCH(QString, hint);
        QCOMPARE(DocumentsView::rowAccessibilityLabel(document, slow), label);
        QCOMPARE(DocumentsView::rowAccessibilityHint(document), hint);
    }

    void contentType_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("type");
        // The type comes from the extension, ignoring case: ".RTF" still gives application/rtf. No
        // extension and an unknown one both give application/octet-stream.
        QTest::newRow("pdf") << "/tmp/Week 1.pdf"
                             << "application/pdf";
        QTest::newRow("docx") << "/tmp/essay.docx"
                              << "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
        QTest::newRow("rtf") << "/tmp/notes.RTF"
                             << "application/rtf";
        QTest::newRow("no extension") << "/tmp/README"
                                      << "application/octet-stream";
        QTest::newRow("unknown extension") << "/tmp/data.xyz"
                                           << "application/octet-stream";
    }
    void contentType() {
        QFETCH(QString, file);
        QFETCH(QString, type);
        QCOMPARE(DocumentsView::contentType(QUrl::fromLocalFile(file)), type);
    }

    void supportedUploadTypes() {
        QStringList names;
        // Exactly six MIME types, in this order. The picker's filters below keep that order.
        for (const QMimeType& t : DocumentsView::supportedUploadTypes())
            names << t.name();
        QCOMPARE(names,
                 (QStringList{"application/pdf", "text/plain", "application/rtf", "application/msword",
                              "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
                              "application/vnd.openxmlformats-officedocument.presentationml.presentation"}));
        const QMimeDatabase db;
        // The text family comes in through text/plain; images and spreadsheets do not.
        QVERIFY(DocumentsView::isSupportedUploadType(db.mimeTypeForName("text/markdown")));
        QVERIFY(DocumentsView::isSupportedUploadType(db.mimeTypeForName("text/csv")));
        QVERIFY(!DocumentsView::isSupportedUploadType(db.mimeTypeForName("image/jpeg")));
        // The other Office Open XML types are accepted, but the spreadsheet type is rejected.
        QVERIFY(!DocumentsView::isSupportedUploadType(
            db.mimeTypeForName("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")));

        // The picker offers exactly these, the text family included.
        // A readable first filter of the everyday extensions, then the whole list.
        const QStringList filters = DocumentPickerSheet::nameFilters(DocumentsView::supportedUploadTypes());
        // The first filter is a fixed readable list. The second, "Supported files", also carries
        // extensions from the text family such as *.md, and no filter anywhere offers *.jpg.
        QCOMPARE(filters.first(), QStringLiteral("Documents (*.pdf *.doc *.docx *.pptx *.rtf *.txt)"));
        QVERIFY(filters.at(1).startsWith(QStringLiteral("Supported files (")));
        QVERIFY(filters.at(1).contains(QStringLiteral("*.pdf")));
        QVERIFY(filters.at(1).contains(QStringLiteral("*.md")));
        QVERIFY(filters.at(1).contains(QStringLiteral("*.pptx")));
        QVERIFY(!filters.join(u' ').contains(QStringLiteral("*.jpg")));
        // The picker shows them in this order.
        DocumentPickerSheet picker(nullptr, DocumentsView::supportedUploadTypes(), {});
        // The cast compiles only because the picker is a QFileDialog. Its filters must equal
        // nameFilters' output in the same order.
        QCOMPARE(static_cast<QFileDialog&>(picker).nameFilters(), filters);
    }

    void pickerHandsOnTheFirstURLOnly() {
        QList<QUrl> picked;
        DocumentPickerSheet picker(nullptr, DocumentsView::supportedUploadTypes(),
                                   [&](const QUrl& url) { picked << url; });
        // ExistingFile lets the user choose only one existing file.
        QCOMPARE(picker.fileMode(), QFileDialog::ExistingFile);
        // An empty selection never reaches the callback. With two URLs, only the first is passed
        // on.
        picker.pick({});
        QVERIFY(picked.isEmpty());
        picker.pick({QUrl::fromLocalFile("/tmp/a.pdf"), QUrl::fromLocalFile("/tmp/b.pdf")});
        QCOMPARE(picked, QList<QUrl>{QUrl::fromLocalFile("/tmp/a.pdf")});
    }
};

QTEST_MAIN(TestLibraryRules)
#include "tst_libraryrules.moc"
