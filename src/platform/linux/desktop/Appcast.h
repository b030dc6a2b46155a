#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// An update feed in the appcast format: an RSS 2.0 channel whose items are the
// published releases, with the version numbers in the appcast namespace:
//
//   <rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
//     <channel>
//       <link>https://example.com/rorev</link>
//       <item>
//         <link>https://example.com/rorev/releases/2.4</link>
//         <sparkle:version>2.4</sparkle:version>
//         <sparkle:shortVersionString>2.4</sparkle:shortVersionString>
//       </item>
//     </channel>
//   </rss>
//
// An item may give its versions as attributes of its <enclosure> instead.
struct Appcast
{
    struct Item
    {
        // Compared with the running version; empty when the item has none.
        QString version;
        // Shown to the user; the version when the item has no short version.
        QString displayVersion;
        // The item's page, where the release can be downloaded.
        QUrl link;
    };

    QUrl link;
    QList<Item> items;

    // None when `document` is not an RSS document with a channel.
    static std::optional<Appcast> parse(const QByteArray& document);
};
