/*
 * Shows the requested settings pane's name in a label, "general" until one is asked for. Each
 * request is taken from the model once: copied, cleared there, then displayed.
 */
#include "app/settings_window_stand_in.h"

#include "model/app_model.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace panefit {

namespace {

class SettingsWindowStandIn final : public QWidget {
public:
    explicit SettingsWindowStandIn(AppModel& model) : m_model(model)
    {
        setObjectName(QStringLiteral("settingsWindow"));
        auto* layout = new QVBoxLayout(this);
        m_pane = new QLabel(this);
        m_pane->setObjectName(QStringLiteral("settingsPane"));
        m_pane->setTextFormat(Qt::PlainText);
        layout->addWidget(m_pane);
        layout->addStretch();
        // Observes later requests; the direct call below picks up one made before the window
        // existed.
        m_subscription = m_model.observe(ModelField::pendingPane, [this] { consumePendingPane(); });
        consumePendingPane();
    }

private:
    void consumePendingPane()
    {
        if (const auto pane = m_model.pendingPane()) {
            m_current = *pane;
            // Cleared only after the copy, so the name survives and the next window does not open
            // on an old request.
            m_model.setPendingPane(std::nullopt);
        }
        m_pane->setText(QString::fromStdString(m_current));
    }

    // Held by reference, so the model must outlive the window.
    AppModel& m_model;
    QLabel* m_pane = nullptr;
    std::string m_current = "general";
    Subscription m_subscription;
};

} // namespace

QWidget* makeSettingsWindow(AppModel& model, QMenuBar*) { return new SettingsWindowStandIn(model); }

} // namespace panefit
