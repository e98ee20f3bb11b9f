#pragma once

// The warnings Qt gives about a font ("QFont::setPixelSize: Pixel size <= 0 (-5979)") while a
// test draws: a size asked for came out wrong. Every message still reaches the handler before.

#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

namespace panefit::testing {

class FontWarnings {
public:
    FontWarnings() : m_before(qInstallMessageHandler(&FontWarnings::handle)) { s_current = this; }
    ~FontWarnings()
    {
        qInstallMessageHandler(m_before);
        s_current = nullptr;
    }
    FontWarnings(const FontWarnings&) = delete;
    FontWarnings& operator=(const FontWarnings&) = delete;

    const std::vector<std::string>& recorded() const { return m_recorded; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (s_current && message.startsWith(QLatin1String("QFont::")))
            s_current->m_recorded.push_back(message.toStdString());
        if (s_current && s_current->m_before)
            s_current->m_before(type, context, message);
    }

    QtMessageHandler m_before;
    std::vector<std::string> m_recorded;
    static inline FontWarnings* s_current = nullptr;
};

} // namespace panefit::testing
