// The interests editor against the fake backend: what it shows from the store, toggling, the PUT
// body, failures, Skip, the busy state, and a save that outlives its screen.
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Profile/InterestCatalog.h"
#include "App/Profile/InterestChip.h"
#include "App/Profile/InterestSelectionStore.h"
#include "App/Profile/InterestsEditorView.h"
#include "DesignKit/Color.h"
#include "DesignKit/Gallery.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/Sheet.h"
#include "support/ClosedPort.h"
#include "support/FakeBackend.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using DesignKit::HapticFeedback;
using kvtest::FakeBackend;
using kvtest::Reply;
using Selections = InterestSelectionStore::Selections;

namespace {

// Every save goes out as a PUT to this path; requestsTo(kProfile) counts only those requests.
const QString kProfile = QStringLiteral("/api/user/profile");

// The editor in a dialog, as the prompt presents it.
struct Host {
    // A QPointer becomes null once the dialog is deleted, which lets tests ask whether a save
    // closed and destroyed it.
    QPointer<QDialog> dialog = new QDialog;
    // The editor is a child of the dialog and is deleted along with it.
    QPointer<InterestsEditorView> editor;
    // If the editor has a skip button, it is moved to the top of the dialog's layout, above the
    // editor, and shown explicitly.
    Host(bool showsSkip, QSettings* settings, std::function<void()> onFinished = {}) {
        editor =
            new InterestsEditorView(SessionScope::make(), showsSkip, std::move(onFinished), settings, dialog);
        auto* l = new QVBoxLayout(dialog);
        l->addWidget(editor);
        if (editor->skipButton()) {
            l->insertWidget(0, editor->skipButton());
            editor->skipButton()->show();
        }
        dialog->resize(560, 700);
        dialog->show();
    }
    // Deleting through data() does nothing if the dialog is already gone; otherwise it also takes
    // the editor with it.
    ~Host() { delete dialog.data(); }
};

} // namespace

class InterestsEditorTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // A fresh settings file for each test, so stored picks and the prompted flag never leak
    // between tests.
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<FakeBackend> m_backend;
    // Every haptic played during a test, in order, collected by the hook installed in init().
    QList<HapticFeedback> m_haptics;

    // Builds a new store over the same settings on each call, so reads see whatever the editor has
    // written.
    InterestSelectionStore store() { return InterestSelectionStore(*m_settings); }
    bool prompted() {
        // Reads false when the key was never written.
        return m_settings->value(QLatin1String(InterestSelectionStore::kPromptedKey)).toBool();
    }
    // Every client made afterwards targets this base URL and uses a fixed token. The
    // transport-failure row uses it to aim at a closed port.
    void pointClientAt(const QUrl& base) {
        setClientFactoryForTesting([base] {
            return NetworkKit::APIClient(
                base, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
        });
    }

private slots:
    void initTestCase() {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(DesignKit::appPalette(false));
    }
    void init() {
        // A random 64-bit number in the file name keeps each test's ini file distinct inside the
        // shared temporary directory.
        m_settings = std::make_unique<QSettings>(
            m_dir.filePath(QStringLiteral("s-%1.ini").arg(QRandomGenerator::global()->generate64())),
            QSettings::IniFormat);
        m_backend = std::make_unique<FakeBackend>();
        pointClientAt(m_backend->baseUrl());
        m_haptics.clear();
        DesignKit::Haptics::setHook([this](const HapticFeedback& f) { m_haptics << f; });
    }
    void cleanup() {
        // The hook and the client factory are reset before the backend is destroyed, so nothing
        // later records into this test or reaches the freed backend's address.
        DesignKit::Haptics::setHook({});
        setClientFactoryForTesting({});
        m_backend.reset();
    }

    void formsDifferInTitleButtonAndSkip_data() {
        QTest::addColumn<bool>("showsSkip");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        // showsSkip true is the first-run prompt; false is the Settings form.
        QTest::newRow("first run") << true << "Your interests"
                                   << "Save & continue";
        QTest::newRow("settings") << false << "Interests"
                                  << "Save";
    }
    void formsDifferInTitleButtonAndSkip() {
        QFETCH(bool, showsSkip);
        QFETCH(QString, title);
        QFETCH(QString, button);
        // The editor is built but never shown: only its structure and texts are checked.
        InterestsEditorView editor(SessionScope::make(), showsSkip, {}, m_settings.get());
        QCOMPARE(editor.windowTitle(), title);
        QCOMPARE(editor.primaryTitle(), button);
        QAccessibleInterface* primary = QAccessible::queryAccessibleInterface(editor.primaryButton());
        // The accessible name keeps "&" as a literal character, so "Save & continue" is read out
        // whole.
        QCOMPARE(primary->text(QAccessible::Name), button); // "&" is a character, not a mnemonic
        QCOMPARE(editor.skipButton() != nullptr, showsSkip);
        if (showsSkip)
            QCOMPARE(editor.skipButton()->text(), QStringLiteral("Skip"));
        // Intro, the background section and one section per category, in catalog order.
        QStringList sections;
        // Sections are found by the "section:" object-name prefix; mid(8) drops those eight
        // characters. Their order must follow catalog order, after Background.
        for (QWidget* w : editor.findChildren<QWidget*>())
            if (w->objectName().startsWith(QLatin1String("section:")))
                sections << w->objectName().mid(8);
        QStringList expected{"Background"};
        for (const auto& c : InterestCatalog::categories())
            expected << c.name;
        QCOMPARE(sections, expected);
        QCOMPARE(editor.findChild<QLabel*>(QStringLiteral("intro"))->text(),
                 QStringLiteral(
                     "Pick a few things you're into. We'll use them to explain ideas and build mnemonics "
                     "around what you already know."));
        QCOMPARE(editor.backgroundChips().size(), 5);
        // Five background chips plus 102 interest chips from the catalog.
        QCOMPARE(editor.findChildren<InterestChip*>().size(), 5 + 102);
    }

    void showingLoadsWhatIsStored() {
        // "Retired Show" matches no chip, so it stays in the data without appearing on screen.
        store().save(
            {{"TV Shows", {"Friends", "Retired Show"}}, {"Podcasts", {"Serial"}}, {"Sports", {"Formula 1"}}});
        // No background chip can be checked, yet background() still returns the stored value.
        store().setBackground(QStringLiteral("Astronaut")); // none of the five options
        Host host(true, m_settings.get());
        InterestsEditorView& editor = *host.editor;
        QVERIFY(editor.chip("TV Shows", "Friends")->isChecked());
        QVERIFY(editor.chip("Sports", "Formula 1")->isChecked());
        // The same name under another category stays unchecked, because picks are kept per
        // category.
        QVERIFY(!editor.chip("Pop Culture", "Formula 1")->isChecked()); // picks are per category
        QVERIFY(!editor.chip("TV Shows", "Suits")->isChecked());
        for (InterestChip* chip : editor.backgroundChips())
            QVERIFY(!chip->isChecked());
        QCOMPARE(editor.background(), std::optional<QString>("Astronaut"));

        // Unknown names and the unknown background are not shown but go out again unchanged.
        m_backend->on("PUT", kProfile, Reply::json("{}"_qba));
        editor.save();
        // A successful save closes the prompt; either deletion or hiding counts.
        QTRY_VERIFY_WITH_TIMEOUT(host.dialog.isNull() || !host.dialog->isVisible(), 20000);
        const auto puts = m_backend->requestsTo(kProfile);
        QCOMPARE(puts.size(), 1);
        // JSON documents compare without regard to key order, but array order counts. Categories
        // go out in name order (Podcasts, Sports, TV Shows), and the unknown item and background
        // are included.
        QCOMPARE(puts.first().json(),
                 QJsonDocument::fromJson(R"({"interests":[{"category":"Podcasts","items":["Serial"]},)"
                                         R"({"category":"Sports","items":["Formula 1"]},)"
                                         R"({"category":"TV Shows","items":["Friends","Retired Show"]}],)"
                                         R"("background":"Astronaut"})"));
    }

    void everyShowReloadsAndDropsUnsavedPicks() {
        Host host(false, m_settings.get());
        InterestsEditorView& editor = *host.editor;
        editor.chip("Movies", "Dune")->click();
        QCOMPARE(editor.selections().value("Movies"), QList<QString>{"Dune"});
        // Hiding and showing again reloads from the store, discarding the unsaved Dune click.
        host.dialog->hide();
        store().save({{"Hobbies", {"Cooking"}}});
        host.dialog->show();
        QCOMPARE(editor.selections(), (Selections{{"Hobbies", {"Cooking"}}}));
        QVERIFY(!editor.chip("Movies", "Dune")->isChecked());
        QVERIFY(editor.chip("Hobbies", "Cooking")->isChecked());
    }

    void togglingTwiceLeavesNothingToSend() {
        m_backend->on("PUT", kProfile, Reply::json("{}"_qba));
        Host host(true, m_settings.get());
        InterestsEditorView& editor = *host.editor;
        InterestChip* friends = editor.chip("TV Shows", "Friends");
        // Each click on the chip flips its checked state. Its accessible "selected" state mirrors
        // that flip, and it plays one light impact haptic.
        QTest::mouseClick(friends, Qt::LeftButton);
        QVERIFY(friends->isChecked());
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(friends);
        QCOMPARE(a11y->role(), QAccessible::Button);
        QCOMPARE(a11y->text(QAccessible::Name), QStringLiteral("Friends"));
        QVERIFY(a11y->state().selected);
        QTest::mouseClick(friends, Qt::LeftButton);
        QVERIFY(!friends->isChecked());
        QVERIFY(!a11y->state().selected);
        // Unchecking leaves the category in place with an empty list instead of removing it.
        QCOMPARE(editor.selections(), (Selections{{"TV Shows", {}}})); // the empty set stays on screen
        QCOMPARE(m_haptics,
                 (QList<HapticFeedback>{HapticFeedback::impact(DesignKit::HapticImpactStyle::light),
                                        HapticFeedback::impact(DesignKit::HapticImpactStyle::light)}));
        // The background toggles too, one option at a time.
        editor.backgroundChips().at(1)->click();
        // Background is single-choice: index 3 replaces index 1, and clicking 3 again clears it to
        // no value.
        editor.backgroundChips().at(3)->click();
        QCOMPARE(editor.background(), std::optional<QString>("Professional"));
        editor.backgroundChips().at(3)->click();
        QVERIFY(!editor.background());

        // The test ends with its save: the answer read and its haptic played here, not in the next
        // test.
        QSignalSpy ended(&editor, &InterestsEditorView::saveFinished);
        // Waiting here keeps this save's reply and success haptic inside this test.
        editor.save();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 20000);
        QCOMPARE(ended.first().first().toBool(), true);
        QCOMPARE(m_haptics.count(HapticFeedback::notification(DesignKit::HapticNotificationType::success)),
                 1);
        // Nothing picked when it opened and nothing now: the profile's interests are left alone.
        QCOMPARE(m_backend->requestsTo(kProfile).size(), 1);
        // TV Shows is empty and there is no background, so neither key is sent and the body is
        // exactly {}.
        QCOMPARE(m_backend->requestsTo(kProfile).first().body, R"({})"_qba);
        // The stored selections likewise drop the empty category, and no background key is
        // written.
        QCOMPARE(m_settings->value(QLatin1String(InterestSelectionStore::kSelectionsKey)).toByteArray(),
                 "{}"_qba);
        QVERIFY(!m_settings->contains(QLatin1String(InterestSelectionStore::kBackgroundKey)));
    }

    void saveSendsTheBodyAndCloses() {
        m_backend->on("PUT", kProfile, Reply::json(R"({"user_id":"u1","interests":[]})"_qba));
        int finished = 0;
        // The completion callback counts how many times the editor reports it is done.
        Host host(true, m_settings.get(), [&] { ++finished; });
        InterestsEditorView& editor = *host.editor;
        QSignalSpy closed(host.dialog.data(), &QDialog::finished);
        editor.backgroundChips().at(2)->click(); // Graduate
        editor.chip("TV Shows", "Friends")->click();
        editor.chip("Hobbies", "Cooking")->click();
        // Clearing here makes the success notification the only haptic left to count.
        m_haptics.clear();
        // Return on a focused chip triggers save, with no pointer involved.
        QTest::keyClick(editor.chip("Hobbies", "Cooking"), Qt::Key_Return); // Return saves
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 20000);
        const auto puts = m_backend->requestsTo(kProfile);
        QCOMPARE(puts.size(), 1);
        QCOMPARE(puts.first().method, "PUT"_qba);
        QCOMPARE(puts.first().header("content-type"), "application/json"_qba);
        QCOMPARE(puts.first().json(),
                 QJsonDocument::fromJson(
                     R"({"interests":[{"category":"Hobbies","items":["Cooking"]},)"
                     R"({"category":"TV Shows","items":["Friends"]}],"background":"Graduate"})"));
        QCOMPARE(m_haptics.count(HapticFeedback::notification(DesignKit::HapticNotificationType::success)),
                 1);
        // Success is also the last haptic played.
        QCOMPARE(m_haptics.last(), HapticFeedback::notification(DesignKit::HapticNotificationType::success));
        QVERIFY(prompted());
        QCOMPARE(finished, 1);
        QVERIFY(!editor.isSaving());
        // Only the checked picks are stored, and the store lists them in name order.
        QCOMPARE(store().load(), (Selections{{"Hobbies", {"Cooking"}}, {"TV Shows", {"Friends"}}}));
        QCOMPARE(store().background(), std::optional<QString>("Graduate"));
    }

    void failedSaveKeepsThePicks_data() {
        // Status 0 means nothing listens, which produces a transport failure instead of an HTTP
        // reply.
        QTest::addColumn<int>("status"); // 0: nothing listens
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("server error") << 500 << "boom"_qba;
        QTest::newRow("signed out") << 401 << "{}"_qba;
        // Even a 200 reply fails the save when its body does not decode as a profile.
        QTest::newRow("undecodable answer") << 200 << R"(["not a profile"])"_qba;
        QTest::newRow("bad field") << 200 << R"({"interests":"Cooking"})"_qba;
        QTest::newRow("transport") << 0 << QByteArray();
    }
    void failedSaveKeepsThePicks() {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        // Built on every row but used only by the transport row.
        const kvtest::ClosedPort closed;
        if (status) {
            m_backend->on("PUT", kProfile, Reply::json(answer, status));
        } else {
            // A nonzero port shows that a closed port was actually obtained.
            QVERIFY(closed.port());
            pointClientAt(closed.url());
        }
        int finished = 0;
        Host host(true, m_settings.get(), [&] { ++finished; });
        InterestsEditorView& editor = *host.editor;
        QSignalSpy ended(&editor, &InterestsEditorView::saveFinished);
        editor.chip("Places", "Tokyo")->click();
        QVERIFY(!editor.errorLabel()->isVisible());
        editor.primaryButton()->click();
        QVERIFY(ended.wait(20000));
        // saveFinished carries false for every failure kind.
        QCOMPARE(ended.first().first().toBool(), false);
        QCOMPARE(editor.errorMessage(),
                 std::optional<QString>("Couldn't save your interests. Please try again."));
        QVERIFY(editor.errorLabel()->isVisible());
        QCOMPARE(editor.errorLabel()->text(),
                 QStringLiteral("Couldn't save your interests. Please try again."));
        // Plain text keeps the message from being read as rich text.
        QCOMPARE(editor.errorLabel()->textFormat(), Qt::PlainText);
        // After a failure both buttons are enabled again and the dialog stays open.
        QVERIFY(editor.primaryButton()->isEnabled());
        QVERIFY(editor.skipButton()->isEnabled());
        QVERIFY(host.dialog->isVisible());
        QVERIFY(!prompted());
        QCOMPARE(finished, 0);
        // The picks are written to local storage even though the server save failed.
        QCOMPARE(store().load(), (Selections{{"Places", {"Tokyo"}}}));
        QVERIFY(
            !m_haptics.contains(HapticFeedback::notification(DesignKit::HapticNotificationType::success)));

        // A new save clears the line first, and can succeed.
        pointClientAt(m_backend->baseUrl());
        m_backend->on("PUT", kProfile, Reply{200, "{}", {}, 200});
        editor.save();
        // save() clears the error at once, before any reply arrives.
        QVERIFY(!editor.errorMessage());
        QVERIFY(!editor.errorLabel()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(prompted(), 20000);
    }

    // In a short window the failure line sits below the visible part of the form: it is
    // scrolled into view when it appears (a save started with Return leaves the pointer nowhere).
    void aFailedSaveScrollsItsLineIntoView() {
        m_backend->on("PUT", kProfile, Reply::json("boom"_qba, 500));
        Host host(false, m_settings.get());
        // A short dialog makes the form scroll, placing the error line below the fold.
        host.dialog->resize(560, 360);
        InterestsEditorView& editor = *host.editor;
        auto* scroll = editor.findChild<QScrollArea*>();
        QVERIFY(scroll);
        // Waits for layout to give the scroll bar a range; before that, setting a value does
        // nothing.
        QTRY_VERIFY_WITH_TIMEOUT(scroll->verticalScrollBar()->maximum() > 0, 20000);
        // Starting at the top puts the error line out of view when it appears.
        scroll->verticalScrollBar()->setValue(0);
        editor.chip("Places", "Tokyo")->click();
        QSignalSpy ended(&editor, &InterestsEditorView::saveFinished);
        editor.save();
        QVERIFY(ended.wait(20000));
        QLabel* line = editor.errorLabel();
        QTRY_VERIFY_WITH_TIMEOUT(scroll->verticalScrollBar()->value() > 0, 20000);
        const QRect shown(line->mapTo(scroll->viewport(), QPoint()), line->size());
        // The label's rectangle, mapped into viewport coordinates, must lie entirely inside the
        // viewport.
        QVERIFY(scroll->viewport()->rect().contains(shown));
    }

    void skipMarksPromptedOnly() {
        int finished = 0;
        Host host(true, m_settings.get(), [&] { ++finished; });
        QSignalSpy closed(host.dialog.data(), &QDialog::finished);
        host.editor->chip("Movies", "Barbie")->click();
        QTest::mouseClick(host.editor->skipButton(), Qt::LeftButton);
        // Skip closes the dialog synchronously, so the count is checked without waiting.
        QCOMPARE(closed.size(), 1);
        QVERIFY(prompted());
        QCOMPARE(finished, 1);
        // The short wait gives any stray request time to arrive before checking that none was
        // made.
        QTest::qWait(50);
        QVERIFY(m_backend->requests().isEmpty());
        QVERIFY(
            !m_settings->contains(QLatin1String(InterestSelectionStore::kSelectionsKey))); // nothing saved
    }

    void slowSaveDisablesSkipAndTheButton() {
        m_backend->on("PUT", kProfile, Reply{200, "{}", {}, 400});
        Host host(true, m_settings.get());
        InterestsEditorView& editor = *host.editor;
        // isSavingChanged fires once when saving starts and once when it ends, so two signals mark
        // completion.
        QSignalSpy saving(&editor, &InterestsEditorView::isSavingChanged);
        editor.primaryButton()->click();
        QVERIFY(editor.isSaving());
        QVERIFY(!editor.primaryButton()->isEnabled());
        QVERIFY(!editor.skipButton()->isEnabled());
        QVERIFY(editor.primaryButton()->findChild<QWidget*>(QStringLiteral("busySpinner"))->isVisible());
        // While busy, the button's label text is empty and its busySpinner child is visible.
        QVERIFY(editor.primaryButton()->text().isEmpty()); // the spinner is the label
        // Chips stay usable; a second save or a skip cannot start.
        editor.chip("Sports", "Golf")->click();
        QVERIFY(editor.chip("Sports", "Golf")->isChecked());
        // Neither a second save nor a skip takes effect while a save is running; prompted stays
        // false.
        editor.save();
        editor.skip();
        QVERIFY(!prompted());
        QTRY_COMPARE_WITH_TIMEOUT(saving.size(), 2, 20000);
        QCOMPARE(m_backend->requestsTo(kProfile).size(), 1);
        // The body was fixed when the save started, before Golf was clicked.
        QCOMPARE(m_backend->requestsTo(kProfile).first().body,
                 R"({})"_qba); // Golf came too late, and no empty list goes out in its place
        QVERIFY(prompted());
    }

    void closingDuringASlowSave() {
        m_backend->on("PUT", kProfile, Reply{200, "{}", {}, 300});
        int finished = 0;
        {
            Host host(true, m_settings.get(), [&] { ++finished; });
            host.editor->chip("Hobbies", "Hiking")->click();
            host.editor->save();
            // Waits until the request has reached the backend before the screen is destroyed.
            QTRY_COMPARE_WITH_TIMEOUT(m_backend->requests().size(), 1, 20000);
        } // the dialog and the editor are gone while the request runs
        // The picks are stored before any reply arrives.
        QCOMPARE(store().load(), (Selections{{"Hobbies", {"Hiking"}}}));
        QVERIFY(!prompted());
        // The reply still sets prompted and plays the success haptic after the screen is gone.
        QTRY_VERIFY_WITH_TIMEOUT(prompted(), 20000);
        QCOMPARE(m_haptics.count(HapticFeedback::notification(DesignKit::HapticNotificationType::success)),
                 1);
        QCOMPARE(finished, 0); // the screen's own work ends with the screen
    }

    void settingsFormPopsItselfAfterSaving() {
        m_backend->on("PUT", kProfile, Reply::json("{}"_qba));
        DesignKit::NavigationStack stack(new QWidget);
        stack.resize(700, 700);
        stack.show();
        // false selects the Settings form; push() puts it on the stack.
        auto* editor = new InterestsEditorView(SessionScope::make(), false, {}, m_settings.get());
        stack.push(editor);
        // Waits for the push animation to finish so the title and visibility checks are
        // meaningful.
        QTRY_VERIFY_WITH_TIMEOUT(!stack.isAnimating(), 20000);
        QCOMPARE(stack.titleLabel()->text(), QStringLiteral("Interests"));
        QVERIFY(editor->isVisible());
        editor->chip("Places", "Rome")->click();
        editor->save();
        // A successful save pops the form, leaving only the root page.
        QTRY_COMPARE_WITH_TIMEOUT(stack.depth(), 1, 20000);
        QVERIFY(prompted()); // a successful save from Settings also counts as dealt with
        QCOMPARE(store().load(), (Selections{{"Places", {"Rome"}}}));
    }

    void promptSheetGallery() {
        store().save({{"Movies", {"Dune", "Barbie"}}});
        for (bool dark : {false, true}) {
            // The palette is set before the window and sheet are built, so they take the intended
            // colours.
            QApplication::setPalette(DesignKit::appPalette(dark));
            gallery::ShellHost window(QStringLiteral("For You"), dark, {1000, 760});
            DesignKit::Sheet* sheet =
                InterestsEditorView::makePromptSheet(&window, SessionScope::make(), m_settings.get());
            sheet->present();
            QVERIFY(QTest::qWaitForWindowExposed(sheet));
            // Pending events are processed so the sheet has painted before it is grabbed.
            QCoreApplication::processEvents();
            const QString path =
                gallery::outputDir() +
                QStringLiteral("/interests-prompt-sheet-%1.png").arg(dark ? "dark" : "light");
            QVERIFY(sheet->grab().save(path));
            QVERIFY(gallery::withPanel(&window, sheet)
                        .save(gallery::outputDir() +
                              QStringLiteral("/interests-prompt-window-%1.png").arg(dark ? "dark" : "light")));
            sheet->dismiss();
        }
        // Restores the light palette for the tests that follow.
        QApplication::setPalette(DesignKit::appPalette(false));
    }

    void gallery() {
        store().save(
            {{"TV Shows", {"Friends"}}, {"Hobbies", {"Cooking", "Coding"}}, {"Pop Culture", {"Formula 1"}}});
        store().setBackground(QStringLiteral("Graduate"));
        const auto images = gallery::render(
            QStringLiteral("interests-editor"),
            [this] {
                auto* editor = new InterestsEditorView(SessionScope::make(), true, {}, m_settings.get());
                editor->setFixedHeight(1500);
                return editor;
            },
            600);
        // render() is expected to return two images for this form.
        QCOMPARE(images.size(), 2);
        gallery::render(
            QStringLiteral("interests-editor-failed"),
            [this] {
                auto* editor = new InterestsEditorView(SessionScope::make(), false, {}, m_settings.get());
                editor->setFixedHeight(640);
                return editor;
            },
            420,
            [](QWidget* w) {
                auto* editor = static_cast<InterestsEditorView*>(w);
                QSignalSpy ended(editor, &InterestsEditorView::saveFinished);
                // No PUT is scripted on the fake backend, so the save fails.
                editor->save(); // nothing scripted: 404
                ended.wait(20000);
                QCoreApplication::processEvents();
                QScrollBar* bar = editor->findChild<QScrollArea*>()->verticalScrollBar();
                bar->setValue(bar->maximum());
            });
    }
};

QTEST_MAIN(InterestsEditorTest)
#include "tst_interestseditor.moc"
