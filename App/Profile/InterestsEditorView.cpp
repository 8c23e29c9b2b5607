/*
 * Builds the interests screen: a scroll area holding a background section, one chip section per
 * catalog category, a failure line, and a primary button with a spinner over it, plus a Skip
 * button on the first-run form. The screen's state lives in m_selections, m_background,
 * m_errorMessage and m_isSaving, and every change goes through render, which pushes that state
 * onto the chips and buttons. A non-spontaneous show calls load, which refills the state from
 * InterestSelectionStore. save writes the store at once and then starts runSave. runSave holds the
 * session scope and SettingsRef by shared_ptr and the view only by QPointer, so it can finish
 * after the view is gone. finishSave then dismisses the screen or shows the failure text.
 */
#include "App/Profile/InterestsEditorView.h"

#include "App/Core/SessionScope.h"
#include "App/Profile/InterestCatalog.h"
#include "App/Profile/InterestChip.h"
#include "DesignKit/Accessibility.h"
#include "DesignKit/ActivitySpinner.h"
#include "DesignKit/BusyFocus.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/Color.h"
#include "DesignKit/FlowLayout.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/NavigationBar.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/PageWidth.h"
#include "DesignKit/ScrollBars.h"
#include "DesignKit/ScrollIntoView.h"
#include "DesignKit/Sheet.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"
#include "NetworkKit/UserProfileRecords.h"
#include "Platform/UserScope.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>

using DesignKit::FlowLayout;

namespace {

constexpr int kMargin = 16;
constexpr int kSectionSpacing = 16;
constexpr int kRowSpacing = 8;

// The system's red, for the failure line.
constexpr DesignKit::DynamicColor kSystemRed{1.0, 0.271, 0.227, 1, 1.0, 0.231, 0.188, 1};

// A button text with "&" kept as a character rather than a mnemonic.
QString literalButtonText(const QString& text) {
    // Without doubling, the "&" in "Save & continue" would become a mnemonic marker and disappear;
    // "&&" draws as one "&".
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

// The preferences store: the application's (watched, since a save may outlive the editor) or one of
// the editor's own, which a running save keeps alive.
struct InterestsEditorView::SettingsRef {
    // Becomes null if the application's QSettings is destroyed; get then returns null and every
    // caller skips the store.
    QPointer<QSettings> given;
    std::unique_ptr<QSettings> owned;
    // The constructor sets exactly one of the two, so owned wins only for the editor's own store.
    QSettings* get() const { return owned ? owned.get() : given.data(); }
};

// m_settings is shared so that an owned QSettings stays alive in a running save after the view is
// deleted.
InterestsEditorView::InterestsEditorView(std::shared_ptr<SessionScope> scope, bool showsSkip,
                                         std::function<void()> onFinished, QSettings* defaults,
                                         QWidget* parent)
    : QWidget(parent), m_scope(std::move(scope)), m_showsSkip(showsSkip), m_onFinished(std::move(onFinished)),
      m_settings(std::make_shared<SettingsRef>()) {
    if (defaults)
        m_settings->given = defaults;
    else
        m_settings->owned = std::make_unique<QSettings>();
    setObjectName(QStringLiteral("interestsEditor"));
    setWindowTitle(title());
    // build must come first: restyle dereferences m_intro, m_error and the header icons, and
    // render needs m_primary and m_spinner. This first render shows nothing picked; the stored
    // state arrives with load on show.
    build();
    restyle();
    render();
}

InterestsEditorView::~InterestsEditorView() = default;

QString InterestsEditorView::title() const {
    return m_showsSkip ? QStringLiteral("Your interests") : QStringLiteral("Interests");
}

QString InterestsEditorView::primaryTitle() const {
    return m_showsSkip ? QStringLiteral("Save & continue") : QStringLiteral("Save");
}

DesignKit::Sheet* InterestsEditorView::makePromptSheet(QWidget* over, std::shared_ptr<SessionScope> scope,
                                                       QSettings* defaults) {
    auto* sheet = new DesignKit::Sheet(over);
    sheet->setObjectName(QStringLiteral("interestsPrompt"));
    // The first-run form gets no onFinished, so Skip or a successful save only marks the prompt
    // and dismisses.
    auto* editor = new InterestsEditorView(std::move(scope), true, {}, defaults);
    sheet->setTitle(editor->title());
    // m_skip is a QPointer, so if the bar deletes the button it reads as null in restyle and
    // render.
    sheet->bar()->setLeadingItems({editor->skipButton()});
    // build hid the button, so it has to be shown once it sits in the bar.
    editor->skipButton()->show();
    sheet->setContent(editor);
    // Example: an 800×600 window leaves 752×552 of room, so the sheet becomes 640×552, and is then
    // raised to the sheet's minimum size if that is larger.
    const QSize room = over ? over->window()->size() - QSize(48, 48) : QSize(640, 720);
    sheet->resize(QSize(640, 720).boundedTo(room).expandedTo(sheet->minimumSize()));
    return sheet;
}

// --- Building ------------------------------------------------------------------------------------

QWidget* InterestsEditorView::makeSection(const QString& title, const QString& symbol, QWidget* parent) {
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kRowSpacing);

    auto* header = new QWidget(section);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* icon = new QLabel(header);
    icon->setFixedSize(20, 20);
    // The icon is drawn in restyle, not here, so it can be repainted in the current text colour
    // whenever the palette changes.
    m_headerIcons.append({icon, symbol});
    auto* text = new QLabel(title, header);
    text->setTextFormat(Qt::PlainText);
    text->setFont(DesignKit::AppFont::headline());
    row->addWidget(icon);
    row->addWidget(text);
    row->addStretch(1);
    DesignKit::Accessibility::markHeading(header, title);
    column->addWidget(header);
    return section;
}

void InterestsEditorView::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("interestsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A centred column like every other page, the bar at the window's edge.
    DesignKit::useKitScrollBars(scroll);
    DesignKit::centreScrollContent(scroll, DesignKit::PageWidth::standard);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("interestsContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(kSectionSpacing);

    m_intro = new QLabel(QString::fromUtf8(kIntroText), content);
    m_intro->setObjectName(QStringLiteral("intro"));
    m_intro->setTextFormat(Qt::PlainText);
    m_intro->setWordWrap(true);
    m_intro->setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::subheadline));
    column->addWidget(m_intro);

    // Background: at most one option.
    {
        QWidget* section =
            makeSection(QStringLiteral("Background"), QStringLiteral("graduationcap"), content);
        section->setObjectName(QStringLiteral("section:Background"));
        auto* chips = new QWidget(section);
        auto* flow = new FlowLayout(kRowSpacing, chips);
        for (const QString& option : InterestCatalog::backgrounds()) {
            auto* chip = new InterestChip(option, chips);
            flow->addWidget(chip);
            m_backgroundChips.append(chip);
            // option is captured by value, so each chip's lambda keeps its own text.
            connect(chip, &InterestChip::clicked, this, [this, option] { toggleBackground(option); });
        }
        section->layout()->addWidget(chips);
        column->addWidget(section);
    }
    for (const InterestCatalog::Category& category : InterestCatalog::categories()) {
        QWidget* section = makeSection(category.name, category.systemImage, content);
        section->setObjectName(QStringLiteral("section:") + category.name);
        auto* chips = new QWidget(section);
        auto* flow = new FlowLayout(kRowSpacing, chips);
        for (const QString& item : category.items) {
            auto* chip = new InterestChip(item, chips);
            flow->addWidget(chip);
            // The same item text may appear under several categories, so the chip is paired with
            // its category; render and chip both match on the pair.
            m_itemChips.append({category.name, chip});
            // A copy, so the lambda holds the name itself rather than a reference into the catalog
            // loop.
            const QString name = category.name;
            connect(chip, &InterestChip::clicked, this, [this, item, name] { toggleItem(item, name); });
        }
        section->layout()->addWidget(chips);
        column->addWidget(section);
    }

    m_error = new QLabel(content);
    m_error->setObjectName(QStringLiteral("errorMessage"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(DesignKit::AppFont::footnote());
    column->addWidget(m_error);

    column->addSpacing(8);
    m_primary = new QPushButton(literalButtonText(primaryTitle()), content);
    m_primary->setObjectName(QStringLiteral("primaryButton"));
    DesignKit::PrimaryButtonStyle{.fullWidth = true}.apply(m_primary);
    // The filter recentres the spinner each time the button is resized.
    m_primary->installEventFilter(this);
    // The spinner is a child of the button, so it sits over it; being transparent to the mouse
    // lets clicks reach the button beneath.
    auto* spinner = new ActivitySpinner(m_primary, 20);
    spinner->setObjectName(QStringLiteral("busySpinner"));
    spinner->setColor(Qt::white);
    spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    spinner->hide();
    m_spinner = spinner;
    connect(m_primary, &QPushButton::clicked, this, &InterestsEditorView::save);
    column->addWidget(m_primary);
    column->addStretch(1);
    scroll->setWidget(content);

    if (m_showsSkip) {
        m_skip = new QPushButton(QStringLiteral("Skip"), this);
        m_skip->setObjectName(QStringLiteral("skipInterests"));
        m_skip->setFlat(true);
        m_skip->setAutoDefault(false);
        m_skip->setCursor(Qt::PointingHandCursor);
        m_skip->setFont(DesignKit::AppFont::body());
        m_skip->hide(); // shown by the bar that takes it
        connect(m_skip, &QPushButton::clicked, this, &InterestsEditorView::skip);
    }
    // value(0) is null when the catalog has no background options, and then no focus proxy is set.
    setFocusProxy(m_backgroundChips.value(0));
}

void InterestsEditorView::restyle() {
    if (m_skip) {
        // A text button in the brand colour, as the bar's other buttons.
        QPalette p = m_skip->palette();
        p.setColor(QPalette::ButtonText, DesignKit::Color::brandPrimary(this));
        p.setColor(QPalette::Disabled, QPalette::ButtonText,
                   DesignKit::Color::secondaryForeground(palette()));
        m_skip->setPalette(p);
    }
    QPalette intro = m_intro->palette();
    intro.setColor(QPalette::WindowText, DesignKit::Color::secondaryForeground(palette()));
    m_intro->setPalette(intro);
    QPalette error = m_error->palette();
    error.setColor(QPalette::WindowText, kSystemRed(this));
    m_error->setPalette(error);
    // Icons take the widget's text colour; changeEvent reruns this on PaletteChange, so a theme
    // switch repaints them.
    const QColor iconColor = palette().color(QPalette::WindowText);
    for (const auto& [label, symbol] : m_headerIcons)
        label->setPixmap(DesignKit::Symbols::pixmap(symbol, label->size(), iconColor, devicePixelRatioF()));
}

void InterestsEditorView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

bool InterestsEditorView::eventFilter(QObject* watched, QEvent* event) {
    // The filter is installed before m_spinner is assigned, so a resize in between must not touch
    // a null spinner.
    if (watched == m_primary && event->type() == QEvent::Resize && m_spinner)
        m_spinner->move((m_primary->width() - m_spinner->width()) / 2,
                        (m_primary->height() - m_spinner->height()) / 2);
    return QWidget::eventFilter(watched, event);
}

// --- State ---------------------------------------------------------------------------------------

InterestChip* InterestsEditorView::chip(const QString& category, const QString& item) const {
    for (const auto& [name, chip] : m_itemChips)
        if (name == category && chip->label() == item)
            return chip;
    return nullptr;
}

void InterestsEditorView::render() {
    // A stored background that is not a catalog option leaves every chip unchecked, yet it is kept
    // and saved again.
    for (InterestChip* chip : m_backgroundChips)
        chip->setChecked(m_background == chip->label());
    for (const auto& [category, chip] : m_itemChips) {
        const auto it = m_selections.constFind(category);
        chip->setChecked(it != m_selections.constEnd() && it->contains(chip->label()));
    }
    // The view scrolls only when the line newly appears, so later renders with the line still
    // shown leave the scroll position alone.
    const bool errorWasShown = !m_error->isHidden();
    m_error->setVisible(m_errorMessage.has_value());
    m_error->setText(m_errorMessage.value_or(QString()));
    if (m_errorMessage && !errorWasShown)
        DesignKit::scrollIntoView(m_error);
    DesignKit::setEnabledKeepingFocus(m_primary, !m_isSaving);
    // While saving, the text is cleared for the spinner, and the accessible name "Saving" stands
    // in for it; the empty name afterwards falls back to the button text.
    m_primary->setText(m_isSaving ? QString() : literalButtonText(primaryTitle()));
    m_primary->setAccessibleName(m_isSaving ? QStringLiteral("Saving") : QString());
    // Also placed here because the filter runs only on resize, and the button may already have its
    // final size when saving starts.
    m_spinner->move((m_primary->width() - m_spinner->width()) / 2,
                    (m_primary->height() - m_spinner->height()) / 2);
    m_spinner->setVisible(m_isSaving);
    if (m_skip)
        DesignKit::setEnabledKeepingFocus(m_skip, !m_isSaving);
}

void InterestsEditorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Every appearance starts from what the device has stored (not a window being restored).
    if (!event->spontaneous())
        load();
}

void InterestsEditorView::keyPressEvent(QKeyEvent* event) {
    // Plain Return or Enter presses Save; while saving the button is disabled and the key is
    // swallowed, so one save cannot be started twice. Keys with modifiers pass on.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        if (m_primary->isEnabled())
            m_primary->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace {
// A map holding only empty lists counts as no picks.
bool hasPicks(const InterestSelectionStore::Selections& selections) {
    for (const QList<QString>& items : selections)
        if (!items.isEmpty())
            return true;
    return false;
}
} // namespace

void InterestsEditorView::load() {
    m_selections.clear();
    m_background.reset();
    // Null only when the application's settings were destroyed; the screen then opens with nothing
    // picked.
    if (QSettings* defaults = m_settings->get()) {
        const InterestSelectionStore store(*defaults);
        const Selections stored = store.load();
        // Each list becomes a set that keeps the stored order.
        for (auto it = stored.begin(); it != stored.end(); ++it) {
            // Duplicates are dropped, keeping the first: ["Jazz","Rock","Jazz"] becomes
            // ["Jazz","Rock"].
            QList<QString>& items = m_selections[it.key()];
            for (const QString& item : *it)
                if (!items.contains(item))
                    items.append(item);
        }
        m_background = store.background();
    }
    // Taken after each reload, so save compares against what this appearance of the screen started
    // with.
    m_openedWithPicks = hasPicks(m_selections);
    render();
}

void InterestsEditorView::toggleItem(const QString& item, const QString& category) {
    DesignKit::Haptics::impact(DesignKit::HapticImpactStyle::light);
    // The category keeps its entry even when it becomes empty; the store drops empty ones.
    QList<QString>& items = m_selections[category];
    // removeOne returns true when it removed the item; otherwise the item is appended, so items
    // keep the order they were picked in.
    if (!items.removeOne(item))
        items.append(item);
    render();
}

void InterestsEditorView::toggleBackground(const QString& option) {
    DesignKit::Haptics::impact(DesignKit::HapticImpactStyle::light);
    // Tapping the chosen option clears it, and any other option replaces it, so at most one is
    // ever set.
    if (m_background == option)
        m_background.reset();
    else
        m_background = option;
    render();
}

void InterestsEditorView::skip() {
    // Skip is disabled while saving; this guard also blocks direct calls during a save.
    if (m_isSaving)
        return;
    // Only the prompt flag is written; toggles made on screen are not stored.
    if (QSettings* defaults = m_settings->get())
        InterestSelectionStore(*defaults).markPrompted();
    if (m_onFinished)
        m_onFinished();
    dismiss();
}

void InterestsEditorView::dismiss() {
    if (m_dismiss) {
        m_dismiss();
        return;
    }
    // Pops the page from Settings' stack, or dismisses the sheet it is presented in.
    if (DesignKit::NavigationStack::dismiss(this))
        return;
    // Tried after the navigation stack, so a page inside a stack is popped rather than its
    // enclosing dialog being closed.
    if (auto* dialog = qobject_cast<QDialog*>(window())) {
        dialog->accept();
        return;
    }
    if (isWindow())
        close();
}

void InterestsEditorView::setSaving(bool saving) {
    // Returns early when nothing changes, so isSavingChanged fires only on a real transition.
    if (m_isSaving == saving)
        return;
    m_isSaving = saving;
    render();
    Q_EMIT isSavingChanged(saving);
}

// --- Saving --------------------------------------------------------------------------------------

void InterestsEditorView::save() {
    if (m_isSaving)
        return;
    // Cleared before setSaving renders, so the old failure line hides while the request runs.
    m_errorMessage.reset();
    setSaving(true);
    // The local save comes first and stands whatever the backend answers.
    NetworkKit::UserProfileUpdateDTO body;
    // Read once and passed to the store and to runSave, so the prompt flag lands under the same
    // student even if the signed-in student changes before the request ends.
    const std::optional<QString> userId = kv::UserScope::userId();
    if (QSettings* defaults = m_settings->get()) {
        InterestSelectionStore store(*defaults, userId);
        store.save(m_selections);
        store.setBackground(m_background);
        // Built from the store after writing, so the body matches what was just saved.
        body = store.profileUpdate();
    }
    // No picks now and none when the screen opened: the student cleared nothing, and the profile
    // may hold interests this device never stored (another computer, an earlier install).
    if (!m_openedWithPicks && !hasPicks(m_selections))
        body.interests.reset();
    // The task is not awaited: save returns at once, and the coroutine runs on its own copies of
    // the scope, settings and user id.
    runSave(QPointer<InterestsEditorView>(this), m_scope, m_settings, userId, std::move(body));
}

QCoro::Task<> InterestsEditorView::runSave(QPointer<InterestsEditorView> self,
                                           std::shared_ptr<SessionScope> scope,
                                           std::shared_ptr<SettingsRef> settings,
                                           std::optional<QString> userId,
                                           NetworkKit::UserProfileUpdateDTO body) {
    bool succeeded = false;
    try {
        // The client comes from the shared scope, which the coroutine keeps alive while it waits.
        NetworkKit::APIClient client = scope->makeClient();
        auto request = NetworkKit::updateUserProfile(std::move(client), std::move(body));
        // Any exception from building or awaiting the request leaves succeeded false.
        co_await std::move(request); // the returned profile is not needed
        succeeded = true;
    } catch (...) {
        // Any failure (status, transport, an undecodable answer, 401) reads the same to the student.
    }
    if (succeeded) {
        DesignKit::Haptics::success();
        // Marked even when the screen was closed meanwhile: the picks did reach the profile.
        if (QSettings* defaults = settings->get())
            InterestSelectionStore(*defaults, userId).markPrompted();
    }
    // self is null when the view was deleted during the await; only the stored picks and the
    // prompt flag remain.
    if (!self)
        co_return;
    self->finishSave(succeeded);
}

void InterestsEditorView::finishSave(bool succeeded) {
    if (succeeded) {
        if (m_onFinished)
            m_onFinished();
        dismiss();
    } else {
        // The failure text stays until the next save clears it; the picks are already stored on
        // the device.
        m_errorMessage = QString::fromUtf8(kSaveFailedText);
    }
    // Runs after onFinished and dismiss, so the view renders and signals with saving switched off
    // even while it is closing.
    setSaving(false);
    // Emitted last, so listeners already see isSaving false.
    Q_EMIT saveFinished(succeeded);
}
