#include "App/Reading/ReadingGuideView.h"

#include "App/Core/ErrorDescription.h"
#include "App/Core/SessionScope.h"
#include "App/Flashcards/VocabFlashcardStudySheet.h"
#include "App/Reading/ReadingGuideContent.h"
#include "DesignKit/ActivitySpinner.h"
#include "DesignKit/BusyFocus.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/Color.h"
#include "DesignKit/EmptyStateView.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/InlineErrorView.h"
#include "DesignKit/PageWidth.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/Sheet.h"
#include "DesignKit/Skeleton.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"
#include "NetworkKit/Jobs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

using DesignKit::plainLabel;

using namespace DesignKit;
using namespace NetworkKit;

namespace {

double& pollInterval() {
    static double seconds = 2.0;
    return seconds;
}
double& pollTimeout() {
    static double seconds = 240.0;
    return seconds;
}

bool isCancellation(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const kv::Cancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The style menu's button: as tall and wide as the row it holds.
class StylePickerButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QToolButton::sizeHint(); }
    QSize minimumSizeHint() const override {
        return layout() ? layout()->minimumSize() : QToolButton::minimumSizeHint();
    }
};

} // namespace

void ReadingGuideView::setPollTimingForTesting(double interval, double timeout) {
    pollInterval() = interval;
    pollTimeout() = timeout;
}

ReadingGuideView::ReadingGuideView(std::shared_ptr<SessionScope> scope, DocumentItem document,
                                   QWidget* parent)
    : QWidget(parent), m_scope(std::move(scope)), m_document(std::move(document)) {
    setObjectName(QStringLiteral("readingGuideView"));
    setWindowTitle(tr("Reading guide"));
    build();
    render();
}

ReadingGuideView::~ReadingGuideView() {
    m_appearance.cancel();
}

// --- Layout ---------------------------------------------------------------------------------------

void ReadingGuideView::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("readingGuideColumn"));
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(20, 20, 20, 24);
    stack->setSpacing(int(Spacing::lg));

    // Header: the document and what this screen is.
    {
        auto* header = new QWidget(column);
        auto* lines = new QVBoxLayout(header);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(int(Spacing::xs));
        m_headerTitle = plainLabel(m_document.displayName(), AppFont::title(), header);
        m_headerTitle->setObjectName(QStringLiteral("documentTitle"));
        m_headerTitle->setWordWrap(true);
        lines->addWidget(m_headerTitle);
        auto* subtitle = plainLabel(tr("Guided reading template"), AppFont::caption(), header);
        subtitle->setObjectName(QStringLiteral("secondaryText"));
        lines->addWidget(subtitle);
        stack->addWidget(header);
    }

    // The style picker: a full-width menu button.
    {
        m_picker = new StylePickerButton(column);
        m_picker->setObjectName(QStringLiteral("stylePicker"));
        m_picker->setPopupMode(QToolButton::InstantPopup);
        m_picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_picker->setFocusPolicy(Qt::StrongFocus);
        m_picker->setCursor(Qt::PointingHandCursor);
        m_menu = new QMenu(m_picker);
        m_menu->setObjectName(QStringLiteral("styleMenu"));
        m_picker->setMenu(m_menu);
        // The list opens as wide as the field it drops from.
        connect(m_menu, &QMenu::aboutToShow, m_picker,
                [this] { m_menu->setMinimumWidth(m_picker->width()); });
        auto* row = new QHBoxLayout(m_picker);
        const int pad = int(Spacing::md);
        row->setContentsMargins(pad, pad, pad, pad);
        row->setSpacing(int(Spacing::sm));
        m_pickerIcon = new QLabel(m_picker);
        m_pickerIcon->setFixedSize(18, 18);
        m_pickerTitle = plainLabel({}, AppFont::textStyle(TextStyle::body, QFont::Medium), m_picker);
        m_pickerChevron = new QLabel(m_picker);
        m_pickerChevron->setFixedSize(12, 12);
        for (QLabel* part : {m_pickerIcon, m_pickerTitle, m_pickerChevron})
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_pickerIcon, 0, Qt::AlignVCenter);
        row->addWidget(m_pickerTitle, 0, Qt::AlignVCenter);
        row->addStretch(1);
        row->addWidget(m_pickerChevron, 0, Qt::AlignVCenter);
        stack->addWidget(m_picker);
    }

    // The state region: exactly one of these shows (or none).
    m_generating = new QWidget(column);
    m_generating->setObjectName(QStringLiteral("generatingView"));
    {
        auto* lines = new QVBoxLayout(m_generating);
        lines->setContentsMargins(0, int(Spacing::xl), 0, int(Spacing::xl));
        lines->setSpacing(int(Spacing::md));
        lines->addWidget(new ActivitySpinner(m_generating, 28), 0, Qt::AlignHCenter);
        m_generatingText = plainLabel({}, AppFont::textStyle(TextStyle::subheadline), m_generating);
        m_generatingText->setObjectName(QStringLiteral("secondaryText"));
        m_generatingText->setAlignment(Qt::AlignHCenter);
        m_generatingText->setWordWrap(true);
        lines->addWidget(m_generatingText);
        auto* hint =
            plainLabel(tr("This can take up to a minute the first time."), AppFont::caption(), m_generating);
        hint->setObjectName(QStringLiteral("secondaryText"));
        hint->setAlignment(Qt::AlignHCenter);
        hint->setWordWrap(true);
        lines->addWidget(hint);
    }
    stack->addWidget(m_generating);

    m_loading = new QWidget(column);
    m_loading->setObjectName(QStringLiteral("loadingPlaceholder"));
    {
        auto* lines = new QVBoxLayout(m_loading);
        lines->setContentsMargins(0, int(Spacing::sm), 0, 0);
        lines->setSpacing(int(Spacing::md));
        auto* first = new SkeletonRow(1, m_loading);
        first->setMaximumWidth(180);
        lines->addWidget(first);
        lines->addWidget(new SkeletonRow(4, m_loading));
        lines->addWidget(new SkeletonRow(3, m_loading));
        lines->addWidget(new StillLoadingLine(m_loading));
    }
    stack->addWidget(m_loading);

    m_guide = new QWidget(column);
    m_guide->setObjectName(QStringLiteral("guide"));
    {
        auto* lines = new QVBoxLayout(m_guide);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(0);
        m_guideTemplates = new QVBoxLayout;
        m_guideTemplates->setSpacing(0);
        lines->addLayout(m_guideTemplates);
        lines->addSpacing(int(Spacing::lg + Spacing::sm));
        m_regenerate = makeSecondaryButton(tr("Regenerate guide"), true, m_guide);
        m_regenerate->setObjectName(QStringLiteral("regenerateGuide"));
        connect(m_regenerate, &QPushButton::clicked, this, [this] {
            // The button's own press feedback is the light impact.
            startLoad(true);
        });
        lines->addWidget(m_regenerate);
    }
    stack->addWidget(m_guide);

    auto* emptySlot = new QWidget(column);
    emptySlot->setObjectName(QStringLiteral("emptySlot"));
    emptySlot->setLayout(new QVBoxLayout);
    emptySlot->layout()->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(emptySlot);

    auto* errorSlot = new QWidget(column);
    m_errorSlot = new QVBoxLayout(errorSlot);
    m_errorSlot->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(errorSlot);
    stack->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(column);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(pageLayout(scroll, PageWidth::standard));

    // Return presses the focused button, else generates from the empty state.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(false); // a held key acts once
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
                button && isAncestorOf(button) && button->isEnabled()) {
                if (auto* tool = qobject_cast<QToolButton*>(button); tool && tool->menu())
                    tool->showMenu();
                else
                    button->click();
            } else if (region() == Region::empty) {
                requestGeneration();
            }
        });
    }
    refreshColours();
}

void ReadingGuideView::rebuildMenu() {
    // The entries stay; only the check mark moves (an entry may be the one being triggered).
    if (m_menu->actions().isEmpty()) {
        for (ReadingTemplateType type : ReadingTemplateTypes::allCases()) {
            QAction* action = m_menu->addAction(ReadingTemplateTypes::title(type));
            action->setData(int(type));
            connect(action, &QAction::triggered, this, [this, type] { selectType(type); });
        }
    }
    const QIcon check = Symbols::icon(QStringLiteral("checkmark"), Color::brandPrimary(this));
    for (QAction* action : m_menu->actions())
        action->setIcon(ReadingTemplateType(action->data().toInt()) == m_selectedType ? check : QIcon());
}

void ReadingGuideView::refreshColours() {
    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, Color::secondaryForeground(palette()));
    for (QLabel* label : findChildren<QLabel*>(QStringLiteral("secondaryText")))
        label->setPalette(secondary);
    const qreal dpr = devicePixelRatioF();
    m_pickerIcon->setPixmap(Symbols::pixmap(QStringLiteral("slider.horizontal.3"), QSize(18, 18),
                                            palette().color(QPalette::WindowText), dpr));
    m_pickerChevron->setPixmap(Symbols::pixmap(QStringLiteral("chevron.down"), QSize(12, 12),
                                               Color::secondaryForeground(palette()), dpr));
    m_picker->setStyleSheet(
        QStringLiteral("QToolButton#stylePicker { background: %1; border: none; border-radius: 12px; }"
                       "QToolButton#stylePicker::menu-indicator { image: none; width: 0; }"
                       "QToolButton#stylePicker QLabel { color: %2; background: transparent; }")
            .arg(Color::surfaceSecondary(this).name(), palette().color(QPalette::WindowText).name()));
    useKitFocusRing(m_picker, Color::surfaceSecondary(this), 12);
    rebuildMenu();
}

void ReadingGuideView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_picker)
        refreshColours();
}

QWidget* ReadingGuideView::templateContent(const GuidedReadingTemplate& guide) {
    QPointer<ReadingGuideView> self(this);
    auto* content = new ReadingGuideContent(guide, m_document, [self](VocabFlashcardDeck deck) {
        if (self)
            self->setVocabDeck(std::move(deck));
    });
    m_contents << content;
    return content;
}

void ReadingGuideView::rebuildGuide() {
    m_guideStale = false;
    m_contents.clear();
    while (QLayoutItem* item = m_guideTemplates->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    if (!m_plan)
        return;
    bool first = true;
    for (const GuidedReadingTemplate& guide : m_plan->allTemplates()) {
        if (!first) {
            m_guideTemplates->addSpacing(int(Spacing::lg + Spacing::sm));
            auto* divider = new QFrame(m_guide);
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Plain);
            divider->setObjectName(QStringLiteral("templateDivider"));
            m_guideTemplates->addWidget(divider);
            m_guideTemplates->addSpacing(int(Spacing::lg + Spacing::sm));
        }
        first = false;
        m_guideTemplates->addWidget(templateContent(guide));
    }
}

// --- State ------------------------------------------------------------------------------------------

ReadingGuideView::Region ReadingGuideView::region(bool generating, bool loading,
                                                  const std::optional<GuidedReadingPlan>& plan,
                                                  const std::optional<QString>& errorMessage) {
    if (generating)
        return Region::generating;
    if (loading)
        return Region::loading;
    if (plan && !plan->allTemplates().isEmpty())
        return Region::guide;
    if (!errorMessage)
        return Region::empty;
    return Region::nothing;
}

ReadingGuideView::Region ReadingGuideView::region() const {
    return region(m_isGenerating, m_isLoading, m_plan, m_errorMessage);
}

void ReadingGuideView::render() {
    const Region shown = region();
    const QString title = ReadingTemplateTypes::title(m_selectedType);
    const QString lower = ReadingTemplateTypes::lowercaseTitle(m_selectedType);

    if (m_pickerTitle->text() != title) {
        m_pickerTitle->setText(title);
        rebuildMenu();
    }
    m_picker->setAccessibleName(tr("Reading guide style: %1").arg(title));
    m_picker->setToolTip(m_picker->accessibleName());

    m_generatingText->setText(tr("Building your %1 guide…").arg(lower));
    if (shown == Region::guide && m_guideStale)
        rebuildGuide();

    // The empty state names the selected style; it is made anew when that changes.
    const QString emptyMessage =
        tr("Generate a %1 reading guide for this course — Cornell notes, key concepts, "
           "vocabulary, and comprehension questions.")
            .arg(lower);
    if (shown == Region::empty && (!m_empty || m_empty->message() != emptyMessage)) {
        // Later: a press of its own button may be what brought us here.
        if (m_empty) {
            m_empty->hide();
            m_empty->deleteLater();
        }
        m_generate = makePrimaryButton(tr("Generate reading guide"), true);
        m_generate->setObjectName(QStringLiteral("generateGuide"));
        connect(m_generate, &QPushButton::clicked, this, [this] {
            // The button's own press feedback is the light impact.
            startLoad(true);
        });
        m_empty = new EmptyStateView(QStringLiteral("book.pages"), tr("No reading guide yet"), emptyMessage,
                                     m_generate);
        m_empty->setObjectName(QStringLiteral("emptyState"));
        findChild<QWidget*>(QStringLiteral("emptySlot"))->layout()->addWidget(m_empty);
    }

    // One region shows at a time. The one shown first, then the others hidden: the focus one of
    // them held ("Generate reading guide" clicked) goes to the region that takes its place, not
    // along the chain past the screen.
    QWidget* const shownRegion = shown == Region::generating ? m_generating
                                 : shown == Region::loading  ? m_loading
                                 : shown == Region::guide    ? m_guide
                                 : shown == Region::empty    ? static_cast<QWidget*>(m_empty)
                                                             : nullptr;
    if (shownRegion)
        shownRegion->setVisible(true);
    for (QWidget* region : {m_generating, m_loading, m_guide, static_cast<QWidget*>(m_empty)})
        if (region && region != shownRegion)
            DesignKit::setVisibleKeepingFocus(region, false, shownRegion);

    // The error row, below the region.
    if (m_errorView && (!m_errorMessage || m_errorView->message() != *m_errorMessage)) {
        // Later: Retry itself may be what cleared the message.
        m_errorView->hide();
        m_errorView->deleteLater();
        m_errorView = nullptr;
    }
    if (m_errorMessage && !m_errorView) {
        QPointer<ReadingGuideView> self(this);
        m_errorView = new InlineErrorView(*m_errorMessage, [self] {
            if (self)
                self->retryLoad();
        });
        m_errorView->setObjectName(QStringLiteral("readingGuideError"));
        m_errorSlot->addWidget(m_errorView);
        m_errorView->setVisible(true);
    }
    Q_EMIT stateChanged();
}

// --- Operations -----------------------------------------------------------------------------------

void ReadingGuideView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    QPointer<ReadingGuideView> self(this);
    m_appearance.start([self](std::stop_token st) -> QCoro::Task<> {
        if (self)
            co_await self->loadIfNeeded(st);
    });
}

void ReadingGuideView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_appearance.cancel();
}

QCoro::Task<> ReadingGuideView::loadIfNeeded(std::stop_token st) {
    if (!m_plan)
        co_await loadPlan(false, st);
}

void ReadingGuideView::selectType(ReadingTemplateType type) {
    if (type == m_selectedType)
        return;
    Haptics::impact(HapticImpactStyle::light);
    m_selectedType = type;
    render();
    startLoad(false);
}

void ReadingGuideView::requestGeneration() {
    Haptics::impact(HapticImpactStyle::light);
    startLoad(true);
}

void ReadingGuideView::retryLoad() {
    startLoad(false);
}

void ReadingGuideView::startLoad(bool regenerate) {
    // Runs to its end (not kept, not cancelled); it touches the screen only while it exists.
    loadPlan(regenerate);
}

QCoro::Task<> ReadingGuideView::loadPlan(bool regenerate, std::stop_token st) {
    if (m_isLoading || m_isGenerating)
        co_return;
    if (!regenerate && m_plan && m_loadedType == m_selectedType)
        co_return;

    QPointer<ReadingGuideView> self(this);
    const ReadingTemplateType type = m_selectedType;
    const DocumentItem document = m_document;
    m_errorMessage.reset();
    if (regenerate)
        m_isGenerating = true;
    else
        m_isLoading = true;
    render();

    // A job is followed until the caller stops or the student's session ends, whichever is first.
    const kv::JointStop stop(st, m_scope->stopToken());
    std::optional<GuidedReadingPlan> loaded;
    std::exception_ptr failure;
    try {
        // The paths are built here: an id that cannot be a path segment fails like a request.
        QString path = regenerate ? ReadingGuidePaths::regenerate(document, type)
                                  : ReadingGuidePaths::plan(document, type);
        const APIClient client = m_scope->makeClient();
        InlineOrEnqueued<GuidedReadingPlan> answer;
        if (regenerate) {
            EmptyBody body;
            answer = co_await client.post<InlineOrEnqueued<GuidedReadingPlan>>(std::move(path), body, st);
        } else {
            answer = co_await client.get<InlineOrEnqueued<GuidedReadingPlan>>(std::move(path), st);
        }
        if (!self)
            co_return;
        if (const GuidedReadingPlan* inlinePlan = answer.inlineResult()) {
            loaded = *inlinePlan;
        } else {
            m_isGenerating = true;
            render();
            QString jobId = answer.enqueued()->jobId;
            const JobsAPI jobs(m_scope->makeClient());
            JobsAPI::StatusCallback noStatus;
            const double interval = pollInterval();
            const double timeout = pollTimeout();
            GuidedReadingPlan polled = co_await jobs.poll<GuidedReadingPlan>(
                std::move(jobId), interval, timeout, std::move(noStatus), stop.token());
            if (!self)
                co_return;
            loaded = std::move(polled);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;

    if (loaded) {
        applyPlan(std::move(*loaded), type);
    } else if (failure && !isCancellation(failure) && !stop.token().stop_requested()) {
        m_errorMessage =
            tr("Couldn't load the reading guide: %1").arg(QuizErrors::localizedDescription(failure));
    }
    // A cancelled load shows nothing and leaves the screen free to load again.
    m_isLoading = false;
    m_isGenerating = false;
    render();
}

void ReadingGuideView::applyPlan(GuidedReadingPlan plan, ReadingTemplateType type) {
    m_plan = std::move(plan);
    m_loadedType = type;
    m_guideStale = true;
}

void ReadingGuideView::setVocabDeck(VocabFlashcardDeck deck) {
    m_vocabDeck = std::move(deck);
    const QUuid id = m_vocabDeck->id;
    QPointer<ReadingGuideView> self(this);
    m_vocabSheet = VocabFlashcardStudySheet::present(this, m_scope, *m_vocabDeck, [self, id] {
        if (!self || !self->m_vocabDeck || self->m_vocabDeck->id != id)
            return;
        self->m_vocabDeck.reset();
        self->render();
    });
    render();
}

DesignKit::Sheet* ReadingGuideView::vocabSheet() const {
    return m_vocabSheet.data();
}
