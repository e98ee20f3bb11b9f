/*
 * Reads an update feed in one forward pass and collects the items that can be offered.
 * parseAppcast() opens an ItemReader at each item's start tag, fills it from the elements and
 * enclosure attributes that follow, and at the end tag lets finish() settle the fallbacks and
 * accept or drop the item. A dropped item does not fail the feed, but an XML error anywhere does,
 * and the items read before it are lost too.
 */
#include "updater/appcast.h"

#include <QDateTime>
#include <QXmlStreamReader>

#include <charconv>

namespace panefit {

namespace {

std::string text(QStringView view) { return view.toString().trimmed().toStdString(); }

// from_chars() takes no leading space or sign and stops at the first character that is not a
// digit, so the whole string counts only if it stopped at the end: "12 MB" gives nothing, not 12.
// A number past 64 bits gives nothing as well.
std::optional<std::uint64_t> wholeNumber(const std::string& digits)
{
    std::uint64_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

std::optional<WallTime> rfc822(const std::string& value)
{
    const QDateTime date = QDateTime::fromString(QString::fromStdString(value), Qt::RFC2822Date);
    // Dates are kept in nanoseconds, which reach to 2262: a date outside 1970-2200 is no date.
    if (!date.isValid() || date.date().year() < 1970 || date.date().year() > 2200)
        return std::nullopt;
    return WallTime{std::chrono::milliseconds{date.toMSecsSinceEpoch()}};
}

// One item while its elements are being read. The version strings that have a fallback are held
// apart until finish(), because elements and enclosure may come in any order in the feed.
struct ItemReader {
    AppcastItem item;
    // Starts true so that an enclosure without a length is accepted, with archiveLength left at 0;
    // only a length that is present and unreadable drops the item.
    bool lengthValid = true;
    std::string enclosureVersion;
    std::string enclosureShortVersion;
    std::string shortVersion;

    void enclosure(const QXmlStreamAttributes& attributes)
    {
        for (const QXmlStreamAttribute& a : attributes) {
            const QStringView name = a.name();
            if (name == u"url")
                item.archiveURL = text(a.value());
            else if (name == u"length") {
                const auto length = wholeNumber(text(a.value()));
                lengthValid = length.has_value();
                item.archiveLength = length.value_or(0);
            } else if (name == u"edSignature")
                item.edSignature = text(a.value());
            else if (name == u"version")
                enclosureVersion = text(a.value());
            else if (name == u"shortVersionString")
                enclosureShortVersion = text(a.value());
        }
    }

    // The version element wins over the enclosure's attribute, and likewise for the short version.
    // The build must be settled first, since it is the last resort for the shown version: an
    // enclosure with version "412" and no short version anywhere gives "412" for both.
    std::optional<AppcastItem> finish()
    {
        if (item.versionString.empty())
            item.versionString = enclosureVersion;
        item.displayVersionString = !shortVersion.empty() ? shortVersion : enclosureShortVersion;
        if (item.displayVersionString.empty())
            item.displayVersionString = item.versionString;
        if (item.versionString.empty() || item.archiveURL.empty() || !lengthValid)
            return std::nullopt;
        return item;
    }
};

} // namespace

std::optional<Appcast> parseAppcast(std::string_view xml, std::string* error)
{
    QXmlStreamReader reader(QByteArray(xml.data(), static_cast<qsizetype>(xml.size())));
    Appcast appcast;
    // Holds a value only between an item's start and end tags, so a title or link of the channel
    // itself is passed over.
    std::optional<ItemReader> item;
    bool sawRss = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = reader.name();
            // The first start tag must be the root "rss". The raised error outlasts the break and
            // is what the check after the loop reports.
            if (!sawRss) {
                if (name != u"rss") {
                    reader.raiseError(QStringLiteral("the document is not an RSS feed"));
                    break;
                }
                sawRss = true;
            } else if (name == u"item") {
                item.emplace();
            } else if (item) {
                if (name == u"enclosure") {
                    item->enclosure(reader.attributes());
                } else if (name == u"title" || name == u"version" || name == u"shortVersionString" ||
                           name == u"pubDate" || name == u"releaseNotesLink" || name == u"fullReleaseNotesLink" ||
                           name == u"minimumSystemVersion" || name == u"maximumSystemVersion") {
                    // Reads on through the element's end tag, so the loop does not meet that tag
                    // itself. Text inside child elements is skipped; by default a child element
                    // would be an error and cost the whole feed.
                    const std::string value = text(reader.readElementText(QXmlStreamReader::SkipChildElements));
                    if (name == u"title")
                        item->item.title = value;
                    else if (name == u"version")
                        item->item.versionString = value;
                    else if (name == u"shortVersionString")
                        item->shortVersion = value;
                    else if (name == u"pubDate")
                        item->item.date = rfc822(value);
                    else if (name == u"releaseNotesLink")
                        item->item.releaseNotesURL = value;
                    else if (name == u"fullReleaseNotesLink")
                        item->item.fullReleaseNotesURL = value;
                    else if (name == u"minimumSystemVersion")
                        item->item.minimumSystemVersion = value;
                    else
                        item->item.maximumSystemVersion = value;
                }
            }
        } else if (token == QXmlStreamReader::EndElement && reader.name() == u"item" && item) {
            if (auto finished = item->finish())
                appcast.items.push_back(std::move(*finished));
            item.reset();
        }
    }
    if (reader.hasError() || !sawRss) {
        if (error)
            *error = reader.hasError() ? reader.errorString().toStdString() : "the document is empty";
        return std::nullopt;
    }
    return appcast;
}

} // namespace panefit
