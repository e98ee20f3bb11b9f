#pragma once

// The model's notices as Qt signals. The model tells its observers synchronously, inside its own
// operations (a button's click may be the one that changed the field); the bridge delivers on the
// next turn of the event loop, each changed field once, so a view that rebuilds itself never
// deletes a widget inside that widget's own signal.

#include "model/model_field.h"
#include "platform/subscription.h"

#include <QObject>

#include <vector>

namespace panefit {
class AppModel;
}

namespace panefit::ui {

class ModelBridge final : public QObject {
    Q_OBJECT
public:
    explicit ModelBridge(AppModel& model, QObject* parent = nullptr);

    AppModel& model() const { return m_model; }

signals:
    // One field changed; emitted on the loop turn after the model's operation ended.
    void changed(panefit::ModelField field);

private:
    void deliver();

    AppModel& m_model;
    Subscription m_subscription;
    std::vector<ModelField> m_pending;
    bool m_scheduled = false;
};

} // namespace panefit::ui
