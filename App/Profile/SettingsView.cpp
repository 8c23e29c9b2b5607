/*
 * Builds the Settings page as a scrolling column of sections and runs sign-out and account
 * deletion from it. Busy and error state lives in m_isSigningOut, m_isDeleting and m_errorMessage.
 * Every change to that state goes through render(), which enables or disables the two account
 * buttons, swaps the inline error view and emits stateChanged(). Deletion moves from confirmation
 * to the backend call to the sign-in record, with a full-window cover shown meanwhile. The profile
 * rows are refreshed on each show and on SettingsAccount::changed.
 */
#include "App/Profile/SettingsView.h"

#include "App/Planning/CalendarFeedSection.h"

#include "App/Core/AccountToolbarItem.h"
#include "App/Core/MakerWebsite.h"
#include "App/Core/SessionScope.h"
#include "App/Profile/FAQContent.h"
#include "App/Profile/FAQView.h"
#include "App/Profile/InterestsEditorView.h"
#include "App/Profile/SchoolDiscoverabilitySection.h"
#include "App/Profile/SettingsAccount.h"
#include "App/Profile/StudyRemindersSection.h"
#include "App/Profile/UniversityPickerView.h"
#include "App/Rewards/InviteFriendsView.h"
#include "DesignKit/ActivitySpinner.h"
#include "DesignKit/BusyFocus.h"
#include "DesignKit/Color.h"
#include "DesignKit/Confirmation.h"
#include "DesignKit/FormSection.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/InlineErrorView.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/PageWidth.h"
#include "DesignKit/ScrollBars.h"
#include "DesignKit/ScrollIntoView.h"
#include "DesignKit/Tokens.h"
#include "NetworkKit/APIError.h"
#include "NetworkKit/UserProfileRecords.h"

#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using DesignKit::Haptics;

namespace {

// An empty opener means open() falls back to QDesktopServices.
SettingsView::URLOpener& urlOpener() {
    static SettingsView::URLOpener opener;
    return opener;
}

// An empty path means openFAQ() reads the default FAQ resource.
QString& faqPath() {
    static QString path;
    return path;
}

// "Deleting account…" over the whole window: a dimmed backdrop with a rounded card holding a
// spinner and the text. It follows the window's size and takes every click.
class DeletingCover : public QWidget {
public:
    explicit DeletingCover(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("deletingCover"));
        // Mouse events that reach the cover stop here instead of propagating to the window
        // underneath.
        setAttribute(Qt::WA_NoMousePropagation);
        auto* outer = new QVBoxLayout(this);
        outer->setAlignment(Qt::AlignCenter);
        m_card = new QWidget(this);
        auto* column = new QVBoxLayout(m_card);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(12);
        column->addWidget(new ActivitySpinner(m_card), 0, Qt::AlignHCenter);
        auto* text = new QLabel(SettingsView::tr("Deleting account…"), m_card);
        text->setObjectName(QStringLiteral("deletingText"));
        text->setTextFormat(Qt::PlainText);
        text->setAlignment(Qt::AlignCenter);
        text->setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::subheadline));
        column->addWidget(text);
        outer->addWidget(m_card);
        // The filter on the window keeps the cover the window's size whenever the window is
        // resized.
        window->installEventFilter(this);
        setGeometry(window->rect());
        setAccessibleName(text->text());
        // The cover is raised above the window's other children and takes focus, so clicks and
        // keys go to it.
        raise();
        show();
        setFocus();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // Returning false lets the window handle its own resize as usual.
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The backdrop is black at alpha 64 of 255.
        p.fillRect(rect(), QColor(0, 0, 0, 64));
        QPainterPath card;
        // The card's rounded background is painted here at the card widget's geometry, with a
        // 12-pixel radius and the surface colour at 94% opacity.
        card.addRoundedRect(QRectF(m_card->geometry()), 12, 12);
        QColor material = DesignKit::Color::surface(this);
        material.setAlphaF(0.94);
        p.fillPath(card, material);
    }

private:
    QWidget* m_card;
};

} // namespace

SettingsView::SettingsView(std::shared_ptr<SessionScope> scope, QSettings* defaults, QWidget* parent)
    : QWidget(parent), m_scope(std::move(scope)), m_defaults(defaults) {
    setWindowTitle(tr("Settings"));
    setObjectName(QStringLiteral("settingsView"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto* form = new QWidget;
    m_form = new QVBoxLayout(form);
    m_form->setContentsMargins(16, 16, 16, 32);
    m_form->setSpacing(24);

    // Each row is named "row:" plus its title and recorded in m_rows, which is what row(title)
    // searches.
    auto makeRow = [this](const QString& symbol, const QString& title, FormButtonRow::Trailing trailing,
                          bool destructive = false) {
        auto* row = new FormButtonRow(symbol, title, trailing, destructive);
        row->setObjectName(QStringLiteral("row:") + title);
        m_rows << row;
        return row;
    };

    // 1. Profile.
    m_profile = new FormSection(tr("Profile"));
    m_profile->setObjectName(QStringLiteral("section:Profile"));
    m_form->addWidget(m_profile);
    buildProfileRows();

    // 2. Study reminders.
    m_reminders = new StudyRemindersSection(m_defaults);
    m_form->addWidget(m_reminders);

    // 3. The calendar feed.
    if (QWidget* calendar = makeCalendarFeedSection())
        m_form->addWidget(calendar);

    // 4. Classmates: hidden until its status has loaded (the first showing of the list starts that).
    m_classmates = new SchoolDiscoverabilitySection(m_scope);
    m_form->addWidget(m_classmates);

    // 5. Account.
    auto* account = new FormSection(tr("Account"));
    account->setObjectName(QStringLiteral("section:Account"));
    m_signOut = makeRow(QStringLiteral("rectangle.portrait.and.arrow.right"), tr("Sign Out"),
                        FormButtonRow::Trailing::none);
    m_signOut->setAccessibleName(tr("Sign out of your account"));
    m_signOut->setAccessibleDescription(tr("You'll need to sign in again next time."));
    connect(m_signOut, &QAbstractButton::clicked, this, &SettingsView::signOut);
    account->addRow(m_signOut);
    m_form->addWidget(account);

    // 6. Support & Legal.
    auto* support = new FormSection(tr("Support & Legal"));
    support->setObjectName(QStringLiteral("section:Support & Legal"));
    FormButtonRow* faq =
        makeRow(QStringLiteral("questionmark.bubble"), tr("FAQ"), FormButtonRow::Trailing::chevron);
    faq->setAccessibleDescription(tr("Answers to common questions about how the app works."));
    connect(faq, &QAbstractButton::clicked, this, &SettingsView::openFAQ);
    support->addRow(faq);
    struct Link {
        const char* symbol;
        QString title;
        QString hint;
        // The url member refers to what each URL function returns; the loop copies it at 527 so
        // each click handler holds its own value.
        const QUrl& url;
    };
    const Link links[] = {
        {"questionmark.circle", tr("Contact Support"), tr("Opens our support page in your browser."),
         supportPageURL()},
        {"envelope", tr("Email Us"), tr("Opens Mail to email ") + supportEmailAddress() + QStringLiteral("."),
         supportMailURL()},
        {"doc.text", tr("Terms of Use"), {}, termsOfUseURL()},
        {"hand.raised", tr("Privacy Policy"), {}, privacyPolicyURL()},
    };
    for (const Link& link : links) {
        FormButtonRow* row =
            makeRow(QString::fromLatin1(link.symbol), link.title, FormButtonRow::Trailing::external);
        row->setAccessibleDescription(link.hint);
        // The tooltip shows the address the row will open.
        row->setToolTip(link.url.toString());
        const QUrl url = link.url;
        connect(row, &QAbstractButton::clicked, this, [this, url] { open(url); });
        support->addRow(row);
    }
    m_form->addWidget(support);

    // 7. Danger Zone.
    auto* danger = new FormSection(tr("Danger Zone"), tr(kDangerFooter));
    danger->setObjectName(QStringLiteral("section:Danger Zone"));
    m_delete = makeRow(QStringLiteral("trash"), tr("Delete Account"), FormButtonRow::Trailing::none, true);
    m_delete->setAccessibleName(tr("Delete your account"));
    m_delete->setAccessibleDescription(tr("Permanently erases your data. Cannot be undone."));
    connect(m_delete, &QAbstractButton::clicked, this, &SettingsView::requestDeleteAccount);
    danger->addRow(m_delete);
    m_form->addWidget(danger);

    // 8. The last deletion failure goes here (render()).
    m_form->addStretch(1);

    scroll->setWidget(DesignKit::pageLayout(form, DesignKit::PageWidth::standard));

    DesignKit::useKitScrollBars(scroll);

    // A change of user or session refreshes the profile rows in place, or rebuilds them.
    connect(SettingsAccount::shared(), &SettingsAccount::changed, this, &SettingsView::buildProfileRows);
    render();
}

SettingsView::~SettingsView() {
    // The cover is a child of the window, not of this view, so it has to be deleted here or it
    // would stay over the window.
    delete m_cover.data();
}

void SettingsView::setURLOpenerForTesting(URLOpener opener) {
    urlOpener() = std::move(opener);
}

void SettingsView::setFAQResourcePathForTesting(const QString& path) {
    faqPath() = path;
}

QWidget* SettingsView::makeCalendarFeedSection() {
    // The private calendar subscription, a section of its own between the study reminders and the
    // account section; its "Study schedule" row pushes onto this section's stack.
    auto* section = new CalendarFeedSection(m_scope, m_defaults);
    section->setObjectName(QStringLiteral("section:Calendar"));
    return section;
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The profile rows are refreshed on every show, while the classmates status loads only on the
    // first.
    buildProfileRows();
    m_classmates->loadIfNeeded();
}

void SettingsView::buildProfileRows() {
    SettingsAccount* account = SettingsAccount::shared();
    const AccountIdentity identity = accountIdentity(account ? account->user() : std::nullopt);
    // Shown again with the same rows: only their values follow the current user. (Making the rows
    // anew on every show moved widgets in and out of the window and laid the section out once per
    // row.)
    auto* nameRow = m_profile->findChild<QWidget*>(QStringLiteral("row:Name"));
    auto* emailRow = m_profile->findChild<QWidget*>(QStringLiteral("row:Email"));
    // The fast path applies only when the name row exists and an e-mail row exists exactly when
    // the identity has an e-mail. For example, a user who now has an e-mail, shown by a section
    // without an e-mail row, goes through the rebuild below.
    if (nameRow && bool(emailRow) == identity.email.has_value()) {
        const auto setValue = [](QWidget* row, const QString& title, const QString& value) {
            if (auto* label = row->findChild<QLabel*>(QStringLiteral("rowValue"));
                label && label->text() != value) {
                label->setText(value);
                row->setAccessibleName(title + QStringLiteral(": ") + value);
            }
        };
        setValue(nameRow, tr("Name"), identity.displayName);
        if (emailRow)
            setValue(emailRow, tr("Email"), *identity.email);
        return;
    }
    // The link rows stay; the name and e-mail rows are made anew from the current user.
    QList<FormButtonRow*> links;
    for (QWidget* row : m_profile->rows())
        if (auto* button = qobject_cast<FormButtonRow*>(row))
            links << button;
    if (!links.isEmpty()) {
        // Taking the link rows out of the section before clearRows() keeps them out of its reach,
        // so they can be added back below.
        for (FormButtonRow* link : std::as_const(links))
            link->setParent(nullptr);
        m_profile->clearRows();
    } else {
        // This branch runs only on the first build, when the section has no link rows; the rows
        // made here are reused on every rebuild after it.
        struct Link {
            const char* symbol;
            QString title;
            QString hint;
            void (SettingsView::*open)();
        };
        const Link made[] = {
            {"sparkles", tr("Interests"),
             tr("Pick interests we use to personalize explanations and mnemonics."),
             &SettingsView::openInterests},
            {"graduationcap", tr("University"), tr("Set your school so classmates can find you."),
             &SettingsView::openUniversityPicker},
            {"person.2", tr("Invite friends"), tr("Share your referral code with friends."),
             &SettingsView::openInviteFriends},
        };
        for (const Link& link : made) {
            auto* row = new FormButtonRow(QString::fromLatin1(link.symbol), link.title,
                                          FormButtonRow::Trailing::chevron);
            row->setObjectName(QStringLiteral("row:") + link.title);
            row->setAccessibleDescription(link.hint);
            connect(row, &QAbstractButton::clicked, this, link.open);
            m_rows << row;
            links << row;
        }
    }
    // The rows go in a fixed order: name, then e-mail if there is one, then the link rows.
    QWidget* name = FormSection::makeValueRow(tr("Name"), identity.displayName);
    name->setObjectName(QStringLiteral("row:Name"));
    m_profile->addRow(name);
    if (identity.email) {
        QWidget* email = FormSection::makeValueRow(tr("Email"), *identity.email);
        email->setObjectName(QStringLiteral("row:Email"));
        m_profile->addRow(email);
    }
    for (FormButtonRow* link : std::as_const(links))
        m_profile->addRow(link);
}

// The lookup matches the visible text, not the object name, and returns the first match among the
// rows in m_rows.
FormButtonRow* SettingsView::row(const QString& title) const {
    for (FormButtonRow* r : m_rows)
        if (r->text() == title)
            return r;
    return nullptr;
}

// The label is null when no name row exists or it has no "rowValue" label.
QLabel* SettingsView::nameValue() const {
    auto* row = m_profile->findChild<QWidget*>(QStringLiteral("row:Name"));
    return row ? row->findChild<QLabel*>(QStringLiteral("rowValue")) : nullptr;
}

QLabel* SettingsView::emailValue() const {
    auto* row = m_profile->findChild<QWidget*>(QStringLiteral("row:Email"));
    return row ? row->findChild<QLabel*>(QStringLiteral("rowValue")) : nullptr;
}

void SettingsView::open(const QUrl& url) {
    if (urlOpener())
        urlOpener()(url);
    else
        QDesktopServices::openUrl(url);
}

void SettingsView::openInterests() {
    if (auto* stack = DesignKit::NavigationStack::of(this))
        stack->push(new InterestsEditorView(m_scope, false, {}, m_defaults));
}

void SettingsView::openUniversityPicker() {
    if (auto* stack = DesignKit::NavigationStack::of(this))
        stack->push(new UniversityPickerView(m_scope));
}

void SettingsView::openInviteFriends() {
    if (auto* stack = DesignKit::NavigationStack::of(this))
        stack->push(new InviteFriendsView(m_scope));
}

void SettingsView::openFAQ() {
    // The FAQ is read again each time it is opened, from the test path when one is set.
    const QList<FAQCategory> categories =
        faqPath().isEmpty() ? FAQResource::read() : FAQResource::read(faqPath());
    if (auto* stack = DesignKit::NavigationStack::of(this))
        stack->push([&categories](QWidget* parent) { return new FAQView(categories, parent); });
}

void SettingsView::signOut() {
    Haptics::impact(DesignKit::HapticImpactStyle::light);
    // Both the view and the account are passed as QPointers, so the coroutine can tell whether
    // either is gone after the await.
    runSignOut(QPointer<SettingsView>(this), QPointer<SettingsAccount>(SettingsAccount::shared()));
}

QCoro::Task<> SettingsView::runSignOut(QPointer<SettingsView> self, QPointer<SettingsAccount> account) {
    // The error is cleared and the buttons are disabled before the await.
    self->m_isSigningOut = true;
    self->m_errorMessage.reset();
    self->render();
    // With no account, the busy flag is cleared straight away.
    if (account)
        co_await account->signOut();
    if (!self)
        co_return;
    self->m_isSigningOut = false;
    self->render();
}

void SettingsView::requestDeleteAccount() {
    // No new confirmation opens while an account action is busy or while one is already showing.
    if (m_isDeleting || m_isSigningOut || m_confirm)
        return;
    Haptics::warning();
    m_confirm = DesignKit::makeDestructiveConfirmation(this, tr(kConfirmTitle), tr(kConfirmMessage),
                                                       tr("Delete"), tr("Cancel"));
    QPointer<QMessageBox> box = m_confirm;
    QPushButton* destructive = DesignKit::destructiveButton(box);
    // Only a click on the destructive button deletes; cancelling or dismissing the dialog plays
    // the selection haptic instead.
    connect(box, &QMessageBox::finished, this, [this, box, destructive] {
        if (box && box->clickedButton() == destructive) {
            Haptics::error();
            deleteAccount();
        } else {
            Haptics::selection();
        }
        // Clearing m_confirm after the dialog finishes lets a later request open a new one.
        m_confirm.clear();
        render();
    });
    box->open();
    render();
}

void SettingsView::deleteAccount() {
    runDelete(QPointer<SettingsView>(this), QPointer<SettingsAccount>(SettingsAccount::shared()));
}

void SettingsView::setDeleting(bool deleting) {
    m_isDeleting = deleting;
    if (deleting && !m_cover)
        m_cover = new DeletingCover(window());
    else if (!deleting && m_cover)
        m_cover->deleteLater(), m_cover.clear();
    render();
}

QCoro::Task<> SettingsView::runDelete(QPointer<SettingsView> self, QPointer<SettingsAccount> account) {
    // The view is used here before the first suspension, while the caller still holds it.
    self->m_errorMessage.reset();
    self->setDeleting(true);
    std::optional<QString> failure;
    try {
        NetworkKit::APIClient client = self->m_scope->makeClient();
        co_await NetworkKit::deleteAccount(std::move(client));
    } catch (const NetworkKit::APIError& e) {
        // An unauthorized error shows the session-expired text. Any other API error shows the
        // failure prefix plus its description, and other standard exceptions show the prefix plus
        // what().
        failure = e.kind() == NetworkKit::APIError::Kind::unauthorized
                      ? tr(kSessionExpired)
                      : tr(kServerFailurePrefix) + e.errorDescription();
    } catch (const std::exception& e) {
        failure = tr(kServerFailurePrefix) + QString::fromUtf8(e.what());
    }
    // A backend failure stops before the sign-in record is touched.
    if (failure) {
        if (self) {
            self->m_errorMessage = failure;
            self->setDeleting(false);
        }
        co_return;
    }

    // The backend has forgotten the account; now the sign-in record.
    if (!account || !account->user()) {
        if (self)
            self->setDeleting(false);
        co_return;
    }
    bool deleted = true;
    try {
        co_await account->deleteUser();
    } catch (const std::exception&) {
        deleted = false;
    }
    // If the sign-in record could not be deleted, the session is still signed out, and any failure
    // of that is ignored.
    if (!deleted && account) {
        try {
            co_await account->signOut();
        } catch (const std::exception&) {
        }
    }
    // The account steps above run whether or not the view survives; only the display depends on
    // it.
    if (!self)
        co_return;
    if (!deleted)
        self->m_errorMessage = tr(kAuthRecordMayPersist);
    self->setDeleting(false);
}

void SettingsView::render() {
    const bool busy = m_isDeleting || m_isSigningOut;
    DesignKit::setEnabledKeepingFocus(m_signOut, !busy);
    DesignKit::setEnabledKeepingFocus(m_delete, !busy);

    const QString shown = m_errorView ? m_errorView->message() : QString();
    // The error view is deleted when the message is cleared or has changed; an identical message
    // keeps the view, so the page does not scroll to it again.
    if (m_errorView && (!m_errorMessage || *m_errorMessage != shown)) {
        delete m_errorView.data();
        m_errorView.clear();
    }
    if (m_errorMessage && !m_errorView) {
        m_errorView = new DesignKit::InlineErrorView(*m_errorMessage);
        m_errorView->setObjectName(QStringLiteral("settingsError"));
        // The view goes before the final stretch, below the danger zone, and is scrolled into
        // sight.
        m_form->insertWidget(m_form->count() - 1, m_errorView);
        DesignKit::scrollIntoView(m_errorView);
    }
    Q_EMIT stateChanged();
}
