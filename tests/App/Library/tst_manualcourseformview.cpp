// "Add a course" against the fake backend, shown over a real window: when Create is offered, the
// two request bodies the fields make, what each answer leads to (an unusable course id, a failing
// study plan, a failing class-info request), one creation at a time with the sheet held open while
// it runs, and the library's add menu opening it, closing it on creation and reloading.
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Library/DocumentsView.h"
#include "App/Library/ManualCourseFormView.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/NavigationStack.h"
#include "support/FakeBackend.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using kvtest::FakeBackend;
using kvtest::Reply;

namespace {
const QString kClassInfo = QStringLiteral("/api/class-info");
const QString kStudyPlan = QStringLiteral("/api/generate-study-plan");

// Returns a copy of the reply with its delay set. A creation then stays in progress long enough to
// press Create again and try to close the sheet.
Reply delayed(Reply r, int ms) {
    r.delayMs = ms;
    return r;
}
} // namespace

// init and cleanup give each test a new fake backend and a new window. Haptics are recorded
// through a hook installed once and cleared before each test.
class ManualCourseFormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> backend;
    // Every form is parented to this window, so resetting it in cleanup also disposes of any form
    // a test left open.
    std::unique_ptr<QMainWindow> window;
    QList<DesignKit::HapticFeedback> haptics;

    // The QPointer lets a test see the view deleted after closing. created collects each id the
    // form passes to its creation callback.
    struct Form {
        QPointer<ManualCourseFormView> view;
        QStringList created;
    };
    // The Form lives on the heap so the raw pointer captured by the callback stays valid after the
    // unique_ptr is moved to the caller.
    std::unique_ptr<Form> present() {
        auto form = std::make_unique<Form>();
        Form* f = form.get();
        form->view = new ManualCourseFormView(window.get(), SessionScope::make(),
                                              [f](const QString& id) { f->created << id; });
        form->view->present();
        // QTRY_VERIFY_WITH_TIMEOUT returns from the enclosing function on failure, which needs a
        // void function. The immediately called lambda provides one inside this function, which
        // returns a value.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(form->view->isVisible(), 20000); }();
        return form;
    }

private slots:
    void initTestCase() {
        // Each haptic the app asks for is appended to haptics, so tests can check that a success
        // notification was played.
        DesignKit::Haptics::setHook([this](const DesignKit::HapticFeedback& f) { haptics.append(f); });
    }
    void cleanupTestCase() {
        DesignKit::Haptics::setHook({});
        setClientFactoryForTesting({});
    }
    void init() {
        haptics.clear();
        backend = std::make_unique<FakeBackend>();
        const QUrl base = backend->baseUrl();
        // base is captured by value, since the backend is replaced before every test and the
        // factory is set again each time.
        setClientFactoryForTesting([base] { return NetworkKit::APIClient(base, {}); });
        window = std::make_unique<QMainWindow>();
        window->resize(1000, 800);
        window->show();
        // Waiting for the window to be exposed lets the later focus and visibility checks be
        // meaningful.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() { window.reset(); }

    void createNeedsAName() {
        auto form = present();
        QCOMPARE(form->view->windowTitle(), QStringLiteral("Add a course"));
        // The name field takes focus on presenting. Create stays disabled while the name is empty
        // or only whitespace, and " x " is enough to enable it.
        QTRY_VERIFY_WITH_TIMEOUT(form->view->nameField()->hasFocus(), 20000);
        QVERIFY(!form->view->createButton()->isEnabled());
        form->view->nameField()->setText(QStringLiteral(" \t "));
        QVERIFY(!form->view->createButton()->isEnabled());
        form->view->nameField()->setText(QStringLiteral(" x "));
        QVERIFY(form->view->createButton()->isEnabled());
        QVERIFY(!form->view->overlay()->isVisible());
        QVERIFY(!form->view->errorLabel()->isVisible());
    }

    void requestBodies_data() {
        QTest::addColumn<QStringList>("fields"); // name, code, instructor, meets, topics
        QTest::addColumn<QByteArray>("classInfo");
        QTest::addColumn<QByteArray>("studyPlan");
        // Each field is trimmed. Topics are split into lines with blank lines dropped, so "A\n\n
        // B  " gives ["A","B"]. The course code appears only in the study plan body, and the study
        // plan carries the course_id "c9" returned by class-info.
        QTest::newRow("everything")
            << QStringList{" \nCHEM 110 ", " chem110 ", " Dr. Ada ", " Mon/Wed 10am ", "A\n\n  B  "}
            << QByteArray(
                   R"({"class_instructor":"Dr. Ada","class_time":"Mon/Wed 10am","class_title":"CHEM 110"})")
            << QByteArray(
                   R"({"course_id":"c9","syllabus_info":{"course_code":"chem110","course_name":"CHEM 110",)"
                   R"("instructor":"Dr. Ada","learning_objectives":["A","B"],"meeting_times":"Mon/Wed 10am"}})");
        // Fields that are blank after trimming are left out of both bodies, leaving only the title
        // and the course name.
        QTest::newRow("blanks left out")
            << QStringList{"Bio", "  ", "\t", "", "\n \n"} << QByteArray(R"({"class_title":"Bio"})")
            << QByteArray(R"({"course_id":"c9","syllabus_info":{"course_name":"Bio"}})");
    }
    void requestBodies() {
        QFETCH(QStringList, fields);
        backend->on("POST", kClassInfo, Reply::json(QByteArray(R"({"status":"success","course_id":"c9"})")));
        backend->on("POST", kStudyPlan, Reply::json(QByteArray(R"({"status":"success"})")));
        auto form = present();
        form->view->nameField()->setText(fields.at(0));
        form->view->codeField()->setText(fields.at(1));
        form->view->instructorField()->setText(fields.at(2));
        form->view->meetsField()->setText(fields.at(3));
        form->view->topicsField()->setPlainText(fields.at(4));
        form->view->createButton()->click();
        // The status wraps the trimmed name in Unicode isolate marks (U+2068, U+2069) while the
        // request is running.
        QCOMPARE(form->view->statusMessage(),
                 QStringLiteral("Creating “\u2068%1\u2069”…").arg(fields.at(0).trimmed()));
        QVERIFY(form->view->overlay()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(form->created, QStringList{"c9"}, 20000);
        QFETCH(QByteArray, classInfo);
        QFETCH(QByteArray, studyPlan);
        // Both bodies are compared as parsed JSON, so the order of keys in the reply does not
        // matter.
        QCOMPARE(backend->requestsTo(kClassInfo).first().json(), QJsonDocument::fromJson(classInfo));
        QCOMPARE(backend->requestsTo(kStudyPlan).first().json(), QJsonDocument::fromJson(studyPlan));
        QVERIFY(haptics.contains(
            DesignKit::HapticFeedback::notification(DesignKit::HapticNotificationType::success)));
        // The form stays as it is until its owner closes it.
        QVERIFY(form->view->isVisible());
        QVERIFY(!form->view->isSubmitting());
        QCOMPARE(form->view->nameField()->text(), fields.at(0));
    }

    // What each answer leads to.
    void outcomes_data() {
        QTest::addColumn<Reply>("classInfo");
        QTest::addColumn<Reply>("studyPlan");
        QTest::addColumn<QStringList>("created");
        QTest::addColumn<QString>("error"); // start of the error row; empty for none
        QTest::addColumn<int>("plans");
        // An empty course_id is not replaced by document_id. No study plan is requested, nothing
        // is reported as created, and the error row shows the saved-but-no-plan message.
        QTest::newRow("empty course id does not fall back")
            << Reply::json(QByteArray(R"({"course_id":"","document_id":"d1"})"))
            << Reply::json(QByteArray("{}")) << QStringList{}
            << QStringLiteral(
                   "Your course was saved, but we couldn't start its study plan. Refresh (Ctrl+R) in a "
                   "moment — it may already be there.")
            << 0;
        // When course_id is absent, document_id "d1" is used instead, and one study plan request
        // follows.
        QTest::newRow("document id when the course id is missing")
            << Reply::json(QByteArray(R"({"document_id":"d1"})")) << Reply::json(QByteArray("{}"))
            << QStringList{"d1"} << QString() << 1;
        // A 500 from the study plan still reports "c1" as created, and no error row appears.
        QTest::newRow("failing study plan still creates")
            << Reply::json(QByteArray(R"({"course_id":"c1"})"))
            << Reply::json(QByteArray(R"({"detail":"x"})"), 500) << QStringList{"c1"} << QString() << 1;
        // A 503 from class-info stops before the study plan. The error starts with the status
        // code, and the reply's detail is not checked.
        QTest::newRow("class info fails")
            << Reply::json(QByteArray(R"({"detail":"Server busy"})"), 503) << Reply::json(QByteArray("{}"))
            << QStringList{} << QStringLiteral("Couldn't create your course: Request failed (503)") << 0;
    }
    void outcomes() {
        QFETCH(Reply, classInfo);
        QFETCH(Reply, studyPlan);
        backend->on("POST", kClassInfo, classInfo);
        backend->on("POST", kStudyPlan, studyPlan);
        auto form = present();
        form->view->nameField()->setText(QStringLiteral("Bio"));
        form->view->topicsField()->setPlainText(QStringLiteral("Cells"));
        // Runs create() directly rather than clicking, so the test continues only after the whole
        // creation has finished.
        kvtest::runTask([&] { return form->view->create(); });
        QTEST(form->created, "created");
        QTEST(int(backend->requestsTo(kStudyPlan).size()), "plans");
        QFETCH(QString, error);
        QCOMPARE(form->view->errorLabel()->isVisible(), !error.isEmpty());
        // An empty expected error is a prefix of any text, so rows with no error rely on the
        // visibility check above.
        QVERIFY2(form->view->errorLabel()->text().startsWith(error),
                 qPrintable(form->view->errorLabel()->text()));
        // Typed values stay, and Create is offered again.
        QCOMPARE(form->view->nameField()->text(), QStringLiteral("Bio"));
        QCOMPARE(form->view->topicsText(), QStringLiteral("Cells"));
        QVERIFY(form->view->createButton()->isVisible() && form->view->createButton()->isEnabled());
        QVERIFY(!form->view->overlay()->isVisible());
    }

    void oneCreationAtATimeAndNoWayOut() {
        backend->on("POST", kClassInfo, delayed(Reply::json(QByteArray(R"({"course_id":"c1"})")), 200));
        backend->on("POST", kStudyPlan, delayed(Reply::json(QByteArray("{}")), 200));
        auto form = present();
        form->view->nameField()->setText(QStringLiteral("Bio"));
        QPushButton* create = form->view->createButton();
        create->click();
        create->click();
        QTest::keyClick(form->view->nameField(), Qt::Key_Return);
        QVERIFY(form->view->isSubmitting());
        QVERIFY(!create->isVisible());
        QVERIFY(!form->view->cancelButton()->isEnabled());
        // Escape and the window's close button are refused.
        form->view->reject();
        QVERIFY(form->view->isVisible());
        // After class-info answers, the status moves on to the study plan step before the callback
        // fires.
        QTRY_COMPARE_WITH_TIMEOUT(form->view->statusLabel()->text(), QStringLiteral("Building your study plan…"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(form->created.size(), 1, 20000);
        QCOMPARE(backend->requestsTo(kClassInfo).size(), 1);
        QVERIFY(form->view->cancelButton()->isEnabled());
        // Once creation has finished, Cancel is enabled again and reject() closes the sheet. The
        // QPointer going null shows the view is deleted, not just hidden.
        form->view->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!form->view, 20000);
    }

    // The library's add menu opens the form; a created course closes it and reloads the library.
    void libraryAddsACourse() {
        // The library starts with one course, "c0".
        QJsonObject library{{"courses", QJsonArray{QJsonObject{{"course_id", "c0"}, {"course_name", "Old"}}}},
                            {"documents", QJsonArray()}};
        backend->on("GET", QStringLiteral("/api/bootstrap"), Reply::json(QJsonDocument(library)));
        backend->on("POST", kClassInfo, Reply::json(QByteArray(R"({"course_id":"c1"})")));
        backend->on("POST", kStudyPlan, Reply::json(QByteArray("{}")));
        auto* view = new DocumentsView(SessionScope::make());
        auto* stack = new DesignKit::NavigationStack(view);
        window->setCentralWidget(stack);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading(), 20000);

        QStringList labels;
        for (const DocumentsView::AddMenuEntry& entry : view->addMenuEntries())
            labels << entry.label;
        QVERIFY(labels.contains(QStringLiteral("Add a course")));
        // "Add a course" must come before the upload entry in the add menu.
        QVERIFY(labels.indexOf(QStringLiteral("Add a course")) <
                labels.indexOf(QStringLiteral("Upload reading or notes")));
        // aboutToShow is emitted directly, as the menu would do before opening, so the menu builds
        // its actions.
        view->addMenu()->aboutToShow();
        QAction* add = nullptr;
        for (QAction* action : view->addMenu()->actions())
            if (action->text() == u"Add a course")
                add = action;
        QVERIFY(add);
        add->trigger();
        QPointer<ManualCourseFormView> form = view->courseForm();
        QVERIFY(form);
        QTRY_VERIFY_WITH_TIMEOUT(form->isVisible(), 20000);
        // Triggering the action again while the form is open reuses the same form instead of
        // making a second one.
        add->trigger(); // already open: no second form
        QCOMPARE(view->courseForm(), form);

        // The bootstrap route is replaced before creating, so the reload that follows creation
        // returns both courses.
        library["courses"] = QJsonArray{QJsonObject{{"course_id", "c0"}, {"course_name", "Old"}},
                                        QJsonObject{{"course_id", "c1"}, {"course_name", "CHEM 110"}}};
        backend->on("GET", QStringLiteral("/api/bootstrap"), Reply::json(QJsonDocument(library)));
        form->nameField()->setText(QStringLiteral("CHEM 110"));
        form->createButton()->click();
        // A successful creation from the library deletes the form. The reload then makes courses
        // and course options both show two entries.
        QTRY_VERIFY_WITH_TIMEOUT(!form, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(view->courses().size(), 2, 20000);
        QCOMPARE(view->courseOptions().size(), 2);
    }
};

QTEST_MAIN(ManualCourseFormTest)
#include "tst_manualcourseformview.moc"
