#include "meetings/detection/MeetingLinks.h"

#include <QByteArray>
#include <QList>

#include <string_view>

using namespace Qt::StringLiterals;

namespace {

struct Link
{
    std::string_view host;
    QString service;
};

// The text lower-cased as QString::toLower does, kept to what a host can
// match: every character whose lower case is not ASCII becomes a byte no host
// holds. Two characters outside ASCII lower-case into it: the Kelvin sign
// into "k", and the capital I with a dot into "i" and a combining dot.
QByteArray foldedForHosts(QStringView text)
{
    constexpr char none = '\x80';
    // The capital I with a dot is the one character that grows.
    const bool growing = text.contains(QChar(0x0130));
    QByteArray folded(growing ? text.size() * 2 : text.size(), Qt::Uninitialized);
    char* out = folded.data();
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        if (code < 0x80) {
            *out++ = char(code >= u'A' && code <= u'Z' ? code + (u'a' - u'A') : code);
        } else if (code == 0x212A) {
            *out++ = 'k';
        } else if (code == 0x0130) {
            *out++ = 'i';
            *out++ = none;
        } else {
            *out++ = none;
        }
    }
    folded.truncate(out - folded.constData());
    return folded;
}

} // namespace

std::optional<QString> MeetingLinks::service(const QString& text)
{
    static const QList<Link> table {
        {"meet.google.com", u"Google Meet"_s}, {"zoom.us", u"Zoom"_s},        {"teams.microsoft.com", u"Teams"_s},
        {"teams.live.com", u"Teams"_s},        {"whereby.com", u"Whereby"_s}, {"webex.com", u"Webex"_s},
        {"facetime.apple.com", u"FaceTime"_s}, {"meet.jit.si", u"Jitsi"_s},   {"gotomeeting.com", u"GoToMeeting"_s},
    };
    // Every host ends in one of these: the text is searched once for each,
    // and the hosts that end so are compared where one is found, so the cost
    // stays linear in the text whatever it holds.
    static constexpr std::string_view endings[] {".com", ".us", ".si"};
    const QByteArray folded = foldedForHosts(text);
    const std::string_view haystack(folded.constData(), size_t(folded.size()));
    std::optional<qsizetype> earliestRow;
    for (const std::string_view ending : endings) {
        for (size_t found = haystack.find(ending); found != std::string_view::npos;
             found = haystack.find(ending, found + 1)) {
            const size_t end = found + ending.size();
            for (qsizetype row = 0; row < (earliestRow ? *earliestRow : table.size()); ++row) {
                const std::string_view host = table[row].host;
                if (host.ends_with(ending) && end >= host.size()
                    && haystack.substr(end - host.size(), host.size()) == host) {
                    earliestRow = row;
                    break;
                }
            }
            if (earliestRow == 0) {
                return table.front().service;
            }
        }
    }
    return earliestRow ? std::optional(table[*earliestRow].service) : std::nullopt;
}
