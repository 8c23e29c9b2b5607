#pragma once
// The app's frequently asked questions, as bundled in the ":/faq.json" resource:
//     {"categories": [{"id": …, "title": …, "items": [{"id": …, "q": …, "a": …}, …]}, …]}
// Every key is required and must hold its type (null is refused); other keys are ignored. All
// texts are plain text.
#include <boost/describe.hpp>

#include <QByteArray>
#include <QList>
#include <QString>

struct FAQItem {
    QString id;
    QString q;
    QString a;
    bool operator==(const FAQItem&) const = default;
};
BOOST_DESCRIBE_STRUCT(FAQItem, (), (id, q, a))

struct FAQCategory {
    QString id;
    QString title;
    QList<FAQItem> items;
    bool operator==(const FAQCategory&) const = default;
};
BOOST_DESCRIBE_STRUCT(FAQCategory, (), (id, title, items))

struct FAQContent {
    QList<FAQCategory> categories;
    bool operator==(const FAQContent&) const = default;
};
BOOST_DESCRIBE_STRUCT(FAQContent, (), (categories))

namespace FAQResource {

inline constexpr auto kPath = ":/faq.json";

// The categories in `json`, in file order; empty when it does not decode.
QList<FAQCategory> decode(const QByteArray& json);
// Reads and decodes the resource at `path` (the bundled FAQ by default); empty when it is missing,
// unreadable or does not decode. Read afresh on every call; answers come in the desktop's words.
QList<FAQCategory> read(const QString& path = QString::fromLatin1(kPath));

} // namespace FAQResource
