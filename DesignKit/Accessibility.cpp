#include "DesignKit/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace DesignKit::Accessibility {

namespace {
constexpr auto kRoleProperty = "_kv_a11y";

class AdjustedInterface : public QAccessibleWidget {
public:
    AdjustedInterface(QWidget* w, bool heading)
        : QAccessibleWidget(w, heading ? QAccessible::Heading : QAccessible::NoRole), m_heading(heading) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (!m_heading)
            s.invisible = true;
        return s;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return m_heading ? widget()->property("_kv_a11y_name").toString() : QString();
        return m_heading ? QAccessibleWidget::text(t) : QString();
    }
    // Children are combined into this one element (heading) or left out with it (hidden).
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

private:
    bool m_heading;
};

// A composite widget read as one element; its name follows the widget's accessibleName.
class CombinedInterface : public QAccessibleWidget {
public:
    CombinedInterface(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (role() == QAccessible::Button && widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& name) override {
        if (name == pressAction() && role() == QAccessible::Button && widget()->isEnabled()) {
            QMetaObject::invokeMethod(widget(), "click");
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

// Asked for each class of every object that gains focus, web engine items included. Those come
// from a library built without type information, so they are left alone by their class names (a
// widget is always asked about under its own classes before QObject).
QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (className == QLatin1String("QObject") || className.startsWith(QLatin1String("QQuick")) ||
        className.startsWith(QLatin1String("QtWebEngine")))
        return nullptr;
    auto* w = qobject_cast<QWidget*>(object);
    if (!w)
        return nullptr;
    const QString role = w->property(kRoleProperty).toString();
    if (role == QLatin1String("hidden"))
        return new AdjustedInterface(w, false);
    if (role == QLatin1String("heading"))
        return new AdjustedInterface(w, true);
    if (role == QLatin1String("combined"))
        return new CombinedInterface(w, QAccessible::Role(w->property("_kv_a11y_role").toInt()));
    return nullptr;
}

// A widget may already have an interface (Qt builds one for every accessibility event, e.g. while
// a label's text is set, even with no assistive technology listening); drop it so the next query
// goes through our factory.
void dropCachedInterface(QWidget* widget) {
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

void ensureFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}
} // namespace

void hide(QWidget* widget) {
    ensureFactory();
    widget->setProperty(kRoleProperty, QStringLiteral("hidden"));
    dropCachedInterface(widget);
}

void markHeading(QWidget* widget, const QString& name) {
    ensureFactory();
    widget->setProperty(kRoleProperty, QStringLiteral("heading"));
    widget->setProperty("_kv_a11y_name", name);
    widget->setAccessibleName(name);
    dropCachedInterface(widget);
}

QWidget* headingContainer(QWidget* content, const QString& name) {
    auto* box = new QWidget(content->parentWidget());
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    box->setSizePolicy(content->sizePolicy());
    markHeading(box, name);
    return box;
}

void combine(QWidget* widget, QAccessible::Role role) {
    ensureFactory();
    widget->setProperty(kRoleProperty, QStringLiteral("combined"));
    widget->setProperty("_kv_a11y_role", int(role));
    dropCachedInterface(widget);
}

bool isCombined(const QWidget* widget) {
    return widget->property(kRoleProperty).toString() == QLatin1String("combined");
}

bool isHidden(const QWidget* widget) {
    return widget->property(kRoleProperty).toString() == QLatin1String("hidden");
}
bool isHeading(const QWidget* widget) {
    return widget->property(kRoleProperty).toString() == QLatin1String("heading");
}

} // namespace DesignKit::Accessibility
