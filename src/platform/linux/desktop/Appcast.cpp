/*
 * Reads an appcast in one forward pass over the XML stream. parse() walks the rss element and its
 * first channel, hands each item to readItem() and skips elements it does not know. Each step must
 * leave the stream at the end of the element it entered, or the enclosing loops would lose their
 * place.
 */
#include "platform/linux/desktop/Appcast.h"

#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

// Matched by namespace URI, so a feed may bind any prefix to it.
constexpr QStringView appcastNamespace = u"http://www.andymatuschak.org/xml-namespaces/sparkle";

bool isAppcast(const QXmlStreamReader& xml, QStringView name)
{
    return xml.namespaceUri() == appcastNamespace && xml.name() == name;
}

bool isPlain(const QXmlStreamReader& xml, QStringView name)
{
    return xml.namespaceUri().isEmpty() && xml.name() == name;
}

QUrl linkFrom(const QString& text)
{
    return QUrl(text.trimmed(), QUrl::StrictMode);
}

// Expects the stream on the item's start tag and returns at its end tag. Versions from child
// elements win over those of the enclosure, wherever each stands: with <sparkle:version> 2.4 and
// an enclosure version of 2.3, the result is 2.4.
Appcast::Item readItem(QXmlStreamReader& xml)
{
    Appcast::Item item;
    QString shortVersion;
    QString enclosureVersion;
    QString enclosureShortVersion;
    while (xml.readNextStartElement()) {
        if (isAppcast(xml, u"version")) {
            item.version = xml.readElementText().trimmed();
        } else if (isAppcast(xml, u"shortVersionString")) {
            shortVersion = xml.readElementText().trimmed();
        } else if (isPlain(xml, u"link")) {
            item.link = linkFrom(xml.readElementText());
        } else if (isPlain(xml, u"enclosure")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            enclosureVersion = attributes.value(appcastNamespace.toString(), u"version"_s).trimmed().toString();
            enclosureShortVersion =
                attributes.value(appcastNamespace.toString(), u"shortVersionString"_s).trimmed().toString();
            // Attributes do not move the stream, so the enclosure still has to be skipped.
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
    if (item.version.isEmpty())
        item.version = enclosureVersion;
    if (shortVersion.isEmpty())
        shortVersion = enclosureShortVersion;
    item.displayVersion = shortVersion.isEmpty() ? item.version : shortVersion;
    return item;
}

} // namespace

std::optional<Appcast> Appcast::parse(const QByteArray& document)
{
    QXmlStreamReader xml(document);
    if (!xml.readNextStartElement() || !isPlain(xml, u"rss"))
        return std::nullopt;

    std::optional<Appcast> appcast;
    while (xml.readNextStartElement()) {
        // Once a channel has been read, later ones are skipped.
        if (!isPlain(xml, u"channel") || appcast) {
            xml.skipCurrentElement();
            continue;
        }
        appcast.emplace();
        while (xml.readNextStartElement()) {
            if (isPlain(xml, u"item"))
                appcast->items.append(readItem(xml));
            else if (isPlain(xml, u"link"))
                appcast->link = linkFrom(xml.readElementText());
            else
                xml.skipCurrentElement();
        }
    }
    // Read to the end, so that a document cut short is refused whole.
    while (!xml.atEnd())
        xml.readNext();
    // Also catches an error raised inside readItem(), such as markup within a version's text: one
    // bad item refuses the whole feed.
    if (xml.hasError())
        return std::nullopt;
    return appcast;
}
