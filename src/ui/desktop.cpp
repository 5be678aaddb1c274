/*
 * Decides whether an address may be opened and passes it on if so. OpenAddress asks
 * IsAddressAllowed first and only then calls OpenUrl, which a derived class supplies. A refusal is
 * just logged; a failure to open is logged and also shown in a box, provided SetOpenFailureMessage
 * has been given a text beforehand.
 */
#include "ui/desktop.h"

#include "platform/app_util.h"
#include "platform/simple_logger.h"
#include "ui/text_format.h"

#include <QFileInfo>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace {

// Canonical paths have links and ".." resolved and are empty for a file that does not exist. The
// added slash keeps neighbours apart: for /opt/app, /opt/app/help.html passes and
// /opt/application/help.html does not.
bool IsInsideFolder(const QString& localPath, const std::string& folder) {
    const QFileInfo page(localPath);
    const QString pagePath = page.canonicalFilePath();
    const QString folderPath = QFileInfo(QString::fromStdString(folder)).canonicalFilePath();
    return page.isFile() && !pagePath.isEmpty() && !folderPath.isEmpty() &&
           pagePath.startsWith(folderPath + "/");
}

// A mail address may fill in the message, but not attach files: some mail programs honour
// "attach=" and would send a file of the user's to whoever the address names.
bool HasOnlyMessageFields(const QUrl& url) {
    const QList<QPair<QString, QString>> fields = QUrlQuery(url).queryItems();
    // One other field refuses the whole address, while an address without a query passes, as
    // all_of is true for an empty list.
    return std::all_of(fields.begin(), fields.end(), [](const QPair<QString, QString>& field) {
        const QString key = field.first.toLower();
        return key == "subject" || key == "body" || key == "cc" || key == "bcc";
    });
}

} // namespace

bool CDesktop::OpenAddress(const std::string& address) {
    if (!IsAddressAllowed(address, CAppUtil::GetAppPath())) {
        CSimpleLogger::GetInstance()->Logger("Refused to open the address: " + address,
                                             LOG_LEVEL_WARN, false, false);
        return false;
    }
    if (!OpenUrl(address)) {
        CSimpleLogger::GetInstance()->Logger("No program opened the address: " + address,
                                             LOG_LEVEL_WARN, false, false);
        if (!m_strOpenFailureText.empty()) {
            ShowMessageBox(nullptr, CTextFormat::Fill(m_strOpenFailureText, std::nullopt, address),
                           m_strOpenFailureCaption, MessageIcon::Information);
        }
        return false;
    }
    return true;
}

void CDesktop::SetOpenFailureMessage(const std::string& caption, const std::string& text) {
    m_strOpenFailureCaption = caption;
    m_strOpenFailureText = text;
}

bool CDesktop::IsAddressAllowed(const std::string& address, const std::string& appFolder) {
    // Strict mode makes a malformed address invalid, where Qt's default mode would try to correct
    // it.
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == "http" || scheme == "https") {
        return !url.host().isEmpty();
    }
    if (scheme == "mailto") {
        // The path of a mailto address is its recipient, so "mailto:?subject=x" is refused.
        return !url.path().isEmpty() && HasOnlyMessageFields(url);
    }
    if (scheme == "file") {
        const QString host = url.host().toLower();
        return (host.isEmpty() || host == "localhost") &&
               IsInsideFolder(url.toLocalFile(), appFolder);
    }
    return false;
}
