/*
 * An exclusive picker made of SegmentButton children laid side by side inside a rounded track. The
 * control owns the selection: select() checks one button, moves it into the tab order, notifies
 * accessibility and emits signals. paintEvent draws the track and a pill under the buttons, which
 * paint only their symbol and text. The pill slides from the old segment's rect to the new one
 * through a QVariantAnimation that drives m_slideProgress. Arrow and Home/End keys reach
 * moveSelection through the focused button. A process-wide accessibility factory exposes each
 * button as a radio button inside a grouping.
 */
#include "DesignKit/SegmentedControl.h"

#include "DesignKit/Color.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace DesignKit {

namespace {
// Track height, gap between track and segments, and pill corner radius. The track's corners use
// kRadius + kInset so the pill sits concentric inside it.
constexpr int kHeight = 32;
constexpr int kInset = 2;
constexpr double kRadius = 8;
// Pill fill for dark palettes; light palettes use white.
QColor selectedDark() {
    return QColor(99, 99, 102);
}
} // namespace

// Each segment is a checkable button whose checked state is set by the control. The pill and focus
// ring belong to the control's paintEvent.
class SegmentButton : public QAbstractButton {
    Q_OBJECT
public:
    SegmentButton(SegmentedControl* control, const QString& text, const QString& symbol)
        : QAbstractButton(control), m_control(control), m_symbol(symbol) {
        setText(text);
        setCheckable(true);
        setAutoExclusive(false); // the control keeps the selection exclusive
        // ClickFocus until selected; select() gives the selected segment StrongFocus.
        setFocusPolicy(Qt::ClickFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(AppFont::textStyle(TextStyle::subheadline));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QString symbol() const { return m_symbol; }
    // True only when focus arrived by Tab, Backtab or shortcut, so a mouse click shows no ring.
    bool keyboardFocus() const { return hasFocus() && m_keyboardFocus; }

    // Measured in DemiBold, the weight used when selected, so the hint does not grow on selection.
    // For example, 60 px of text plus a symbol gives max(44, 60 + 22 + 24) = 106 wide and 32 − 4 =
    // 28 high.
    QSize sizeHint() const override {
        QFont bold = font();
        bold.setWeight(QFont::DemiBold);
        const int textWidth = text().isEmpty() ? 0 : QFontMetrics(bold).horizontalAdvance(text());
        const int iconWidth = m_symbol.isEmpty() ? 0 : 16 + (text().isEmpty() ? 0 : 6);
        return {std::max(44, textWidth + iconWidth + 24), kHeight - 2 * kInset};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool selected = isChecked();
        QColor ink = palette().color(QPalette::WindowText);
        if (!isEnabled())
            ink = Color::secondaryForeground(palette());
        QFont f = font();
        if (selected)
            f.setWeight(QFont::DemiBold);
        p.setFont(f);
        const int textWidth = text().isEmpty() ? 0 : QFontMetrics(f).horizontalAdvance(text());
        const int iconWidth = m_symbol.isEmpty() ? 0 : 16;
        const int gap = (iconWidth && textWidth) ? 6 : 0;
        // Clamped to leave 4 px on each side; x then centres the content.
        const int total = std::min(width() - 8, iconWidth + gap + textWidth);
        int x = (width() - total) / 2;
        if (iconWidth) {
            Symbols::paint(p, m_symbol, QRectF(x, (height() - 16) / 2.0, 16, 16), ink);
            x += iconWidth + gap;
        }
        if (textWidth) {
            p.setPen(ink);
            const QString shown =
                QFontMetrics(f).elidedText(text(), Qt::ElideRight, width() - 8 - iconWidth - gap);
            p.drawText(QRect(x, 0, width() - x - 4, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        // m_segments and moveSelection are private; SegmentedControl declares this class a friend.
        const int index = m_control->m_segments.indexOf(this);
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            m_control->moveSelection(
                index, layoutDirection() == Qt::RightToLeft && event->key() == Qt::Key_Left ? 1 : -1);
            return;
        case Qt::Key_Right:
        case Qt::Key_Down:
            m_control->moveSelection(
                index, layoutDirection() == Qt::RightToLeft && event->key() == Qt::Key_Right ? -1 : 1);
            return;
        case Qt::Key_Home:
            // The out-of-range starts (−1 forward, count backward) make the scan begin at the
            // first or last segment and skip disabled ones.
            m_control->moveSelection(-1, 1);
            return;
        case Qt::Key_End:
            m_control->moveSelection(m_control->count(), -1);
            return;
        default:
            QAbstractButton::keyPressEvent(event);
        }
    }
    void focusInEvent(QFocusEvent* event) override {
        m_keyboardFocus = event->reason() == Qt::TabFocusReason ||
                          event->reason() == Qt::BacktabFocusReason ||
                          event->reason() == Qt::ShortcutFocusReason;
        QAbstractButton::focusInEvent(event);
        // Repaints the control, because the ring that depends on m_keyboardFocus is drawn there.
        m_control->update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        m_keyboardFocus = false;
        QAbstractButton::focusOutEvent(event);
        m_control->update();
    }
    // Left empty so a click never unchecks a segment; the clicked signal drives select().
    void nextCheckState() override {
        // Clicking the selected segment keeps it selected; the control does the rest.
    }
    // The pill follows the checked state, so the control must repaint.
    void checkStateSet() override { m_control->update(); }

private:
    SegmentedControl* m_control;
    QString m_symbol;
    bool m_keyboardFocus = false;
    friend class SegmentedControl;
};

namespace {

// One accessible radio button per segment.
class SegmentAccessible : public QAccessibleWidget {
public:
    explicit SegmentAccessible(SegmentButton* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}
    SegmentButton* button() const { return static_cast<SegmentButton*>(widget()); }

    // Falls back to the visible text; symbol-only segments get their name from addSegment.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString name = button()->accessibleName();
            return name.isEmpty() ? button()->text() : name;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        return s;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            // A disabled segment ignores the press; click() leads to select() with byUser true.
            if (button()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

// Qt passes the object's class name as the key. Any other object gets null, declining it.
QAccessibleInterface* accessibleFactory(const QString& key, QObject* object) {
    if (key == QLatin1String("DesignKit::SegmentButton"))
        if (auto* b = qobject_cast<SegmentButton*>(object))
            return new SegmentAccessible(b);
    if (key == QLatin1String("DesignKit::SegmentedControl"))
        if (auto* w = qobject_cast<SegmentedControl*>(object))
            return new QAccessibleWidget(w, QAccessible::Grouping);
    return nullptr;
}

void installAccessibleFactory() {
    // A function-local static runs its initialiser once, so many controls install the factory only
    // once.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

SegmentedControl::SegmentedControl(QWidget* parent) : QWidget(parent) {
    installAccessibleFactory();
    setObjectName(QStringLiteral("segmentedControl"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Focus lives on the segment buttons, never the control.
    setFocusPolicy(Qt::NoFocus);
}

SegmentedControl::SegmentedControl(const QStringList& segments, QWidget* parent) : SegmentedControl(parent) {
    for (const QString& s : segments)
        addSegment(s);
}

int SegmentedControl::addSegment(const QString& text, const QString& symbol, const QString& accessibleName) {
    auto* button = new SegmentButton(this, text, symbol);
    // The new index is the size before appending.
    const int index = int(m_segments.size());
    button->setObjectName(QStringLiteral("segment%1").arg(index));
    if (!accessibleName.isEmpty())
        button->setAccessibleName(accessibleName);
    // The tooltip is set only for symbol-only segments.
    if (text.isEmpty() && !accessibleName.isEmpty())
        button->setToolTip(accessibleName);
    connect(button, &QAbstractButton::clicked, this,
            [this, button] { select(int(m_segments.indexOf(button)), true); });
    m_segments.append(button);
    button->show();
    // The button is appended before this point because select() bounds-checks against count(). The
    // first segment is selected without emitting activated; later ones start unchecked.
    if (m_current < 0)
        select(0, false);
    else
        button->setChecked(false);
    // The hint depends on the widest segment times the count, and the width is re-divided among
    // all segments.
    updateGeometry();
    layoutSegments();
    return index;
}

void SegmentedControl::setCurrentIndex(int index) {
    // Out-of-range indices are ignored; a valid one emits currentIndexChanged but never activated.
    if (index >= 0 && index < count())
        select(index, false);
}

QString SegmentedControl::segmentText(int index) const {
    return index >= 0 && index < count() ? m_segments.at(index)->text() : QString();
}

void SegmentedControl::setSegmentEnabled(int index, bool enabled) {
    if (index >= 0 && index < count())
        m_segments.at(index)->setEnabled(enabled);
}

bool SegmentedControl::isSegmentEnabled(int index) const {
    return index >= 0 && index < count() && m_segments.at(index)->isEnabled();
}

QAbstractButton* SegmentedControl::segmentButton(int index) const {
    return index >= 0 && index < count() ? m_segments.at(index) : nullptr;
}

void SegmentedControl::select(int index, bool byUser) {
    if (index < 0 || index >= count())
        return;
    // Reselecting re-asserts the check and returns before any signal.
    if (index == m_current) {
        m_segments.at(index)->setChecked(true);
        return;
    }
    // Captured before m_current changes, so the slide starts from the previous segment's geometry.
    const QRectF from = pillRect();
    const int previous = m_current;
    m_current = index;
    for (int i = 0; i < count(); ++i) {
        SegmentButton* b = m_segments.at(i);
        const bool selected = i == index;
        b->setChecked(selected);
        // Only the selected segment is in the tab order; arrows move within the control.
        b->setFocusPolicy(selected ? Qt::StrongFocus : Qt::ClickFocus);
        // Only the newly checked and previously checked segments report a state change.
        if (QAccessible::isActive() && (selected || i == previous)) {
            QAccessible::State changed;
            changed.checked = true;
            QAccessibleStateChangeEvent event(b, changed);
            QAccessible::updateAccessibility(&event);
        }
    }
    // The pill slides only when there was a previous selection, the control is visible and motion
    // is not disabled; otherwise it jumps.
    if (previous >= 0 && isVisible() && Motion::quick().durationMs() > 0) {
        m_pillFrom = from;
        // m_slide is a QPointer and the animation deletes itself when stopped, so the pointer
        // clears.
        if (m_slide)
            m_slide->stop();
        auto* slide = new QVariantAnimation(this);
        slide->setStartValue(0.0);
        slide->setEndValue(1.0);
        Motion::apply(slide, Motion::quick());
        connect(slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_slideProgress = v.toDouble();
            update();
        });
        // Starting at 0 makes the next paint show the pill at its old place.
        m_slideProgress = 0;
        m_slide = slide;
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        m_slideProgress = 1;
    }
    update();
    Q_EMIT currentIndexChanged(index);
    if (byUser)
        Q_EMIT activated(index);
}

void SegmentedControl::moveSelection(int from, int step) {
    // Scans outward without wrapping and selects the first enabled segment. With 4 segments, from
    // = 1 and segment 2 disabled, it selects 3; if none is enabled, nothing changes.
    for (int i = from + step; i >= 0 && i < count(); i += step) {
        if (m_segments.at(i)->isEnabled()) {
            const bool hadFocus = from >= 0 && from < count() && m_segments.at(from)->hasFocus();
            select(i, true);
            // Focus follows when the starting segment had it, or for Home/End. TabFocusReason
            // makes the ring show.
            if (hadFocus || from < 0 || from >= count())
                m_segments.at(i)->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

QSize SegmentedControl::sizeHint() const {
    int widest = 0;
    for (const SegmentButton* b : m_segments)
        widest = std::max(widest, b->sizeHint().width());
    // Every segment gets the widest width: widest 106 with 3 segments gives 322. With none, the
    // width is 2 × kInset.
    return {widest * int(std::max<qsizetype>(1, m_segments.size())) + 2 * kInset, kHeight};
}

QSize SegmentedControl::minimumSizeHint() const {
    return sizeHint();
}

void SegmentedControl::layoutSegments() {
    if (m_segments.isEmpty())
        return;
    // A fractional width with rounded edges avoids accumulating gaps. Width 104 with 3 segments
    // gives edges 2, 35, 69, 102, so segments are 33, 34 and 33 wide.
    const double w = double(width() - 2 * kInset) / m_segments.size();
    for (int i = 0; i < m_segments.size(); ++i) {
        const int left = kInset + int(std::round(i * w));
        const int right = kInset + int(std::round((i + 1) * w));
        m_segments.at(i)->setGeometry(left, kInset, right - left, height() - 2 * kInset);
    }
}

QRectF SegmentedControl::pillRect() const {
    // A null rect means nothing is selected; paintEvent then draws only the track.
    if (m_current < 0 || m_current >= count())
        return {};
    return QRectF(m_segments.at(m_current)->geometry());
}

void SegmentedControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Segment geometry is set by hand, so every resize must re-divide the width.
    layoutSegments();
}

void SegmentedControl::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The track and pill colours depend on the palette, and enablement changes also trigger a
    // repaint.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange)
        update();
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDark(palette());
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), kRadius + kInset, kRadius + kInset);
    p.fillPath(track, Color::surfaceTertiary(palette()));

    QRectF pill = pillRect();
    if (pill.isNull())
        return;
    // Interpolates x and width; y and height come from the target. From x = 2 to x = 69 at t = 0.5
    // gives x = 35.5.
    if (m_slideProgress < 1 && !m_pillFrom.isNull()) {
        const double t = m_slideProgress;
        pill = QRectF(m_pillFrom.x() + (pill.x() - m_pillFrom.x()) * t, pill.y(),
                      m_pillFrom.width() + (pill.width() - m_pillFrom.width()) * t, pill.height());
    }
    QPainterPath shape;
    shape.addRoundedRect(pill, kRadius, kRadius);
    // The one-pixel drop shadow is drawn only in light palettes.
    if (!dark) {
        // A soft drop under the raised segment.
        QPainterPath shadow;
        shadow.addRoundedRect(pill.translated(0, 1), kRadius, kRadius);
        p.fillPath(shadow, QColor(0, 0, 0, 22));
    }
    p.fillPath(shape, dark ? selectedDark() : QColor(Qt::white));

    const SegmentButton* selected = m_segments.at(m_current);
    // m_current is valid here because a null pill returned earlier.
    if (selected->keyboardFocus()) {
        QPen ring(Color::brandPrimary(palette()), 2);
        p.setPen(ring);
        p.setBrush(Qt::NoBrush);
        // Inset by one so the 2-pixel ring stays inside the pill, with the radius reduced to
        // match.
        p.drawRoundedRect(pill.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    }
}

} // namespace DesignKit

#include "SegmentedControl.moc"
