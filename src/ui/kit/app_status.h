#pragma once

// The application's state in one line and one answer, for the foot of the settings rail: the
// first problem that applies ("Waiting on control of other windows", "<name> is also running",
// "A shortcut is not working", "3 shortcuts are not working"), else "Ready"; and whether
// everything is in order. Notices count for the answer but never appear in the line.

#include <string>
#include <vector>

namespace panefit {
class AppModel;
}

namespace panefit::ui {

// What the status reads of the model.
struct StatusInputs {
    bool trusted = true;
    std::vector<std::string> competitorNames; // in the order of the table of known managers
    std::size_t unregistered = 0;
    std::size_t notices = 0;
};

StatusInputs statusInputs(const AppModel& model);
std::string statusLine(const StatusInputs& inputs);
bool isReady(const StatusInputs& inputs);

inline std::string statusLine(const AppModel& model) { return statusLine(statusInputs(model)); }
inline bool isReady(const AppModel& model) { return isReady(statusInputs(model)); }

} // namespace panefit::ui

#include <QWidget>

namespace panefit::ui {

// The status as shown: a dot (green when ready, orange otherwise) and the line beside it, on the
// dark rail (chalk) or on a page (muted).
class StatusLineView : public QWidget {
    Q_OBJECT
public:
    explicit StatusLineView(bool onInk = true, QWidget* parent = nullptr);

    void setStatus(const StatusInputs& inputs);
    QString line() const { return m_line; }
    bool ready() const { return m_ready; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_onInk;
    QString m_line;
    bool m_ready = false;
};

} // namespace panefit::ui
