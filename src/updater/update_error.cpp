/*
 * Turns an error code into a sentence for a person, and the finished error into one line for the
 * diagnostics. The sentence is put together once, when the error is made, from a fixed text for
 * the code and the caller's own reason. The diagnostics line is built from that stored message and
 * never looks the code up again.
 */
#include "updater/update_error.h"

namespace panefit {

namespace {

const char* standardMessage(int code)
{
    switch (code) {
    case UpdateError::feedUnreadable:
        return "The update information could not be read.";
    case UpdateError::noUpdate:
        return "You have the newest version of Panefit.";
    case UpdateError::feedNotLoaded:
        return "The update information could not be loaded.";
    case UpdateError::downloadFailed:
        return "The update could not be downloaded.";
    case UpdateError::downloadWrongLength:
        return "The downloaded update does not have the announced size.";
    case UpdateError::badSignature:
        return "The downloaded update is not signed by Panefit's makers, so it was not installed.";
    case UpdateError::unsafeArchive:
        return "The downloaded update holds files that cannot be installed safely, so it was not installed.";
    case UpdateError::wrongVersionInside:
        return "The downloaded update does not hold the version that was offered, so it was not installed.";
    case UpdateError::notSelfManaged:
        return "This copy of Panefit cannot update itself.";
    case UpdateError::installFailed:
        return "The update could not be installed.";
    case UpdateError::busy:
        return "An update check is already under way.";
    // Code 0 and codes without a case above end here, so an error built by make has some text even
    // for an unknown code.
    default:
        return "The update did not complete.";
    }
}

} // namespace

UpdateError UpdateError::make(int code, const std::string& detail)
{
    std::string message = standardMessage(code);
    if (!detail.empty())
        message += " " + detail;
    return {code, std::move(message)};
}

std::string UpdateError::diagnosticsDetail() const
{
    std::string detail = std::string(domain) + " " + std::to_string(code);
    // An error that was default-constructed has no message; its account then ends after the code,
    // with no dangling colon.
    if (!message.empty())
        detail += ": " + message;
    return detail;
}

} // namespace panefit
