/*
 * Gathers the model's field notices into a pending list and emits them together from one
 * zero-delay timer.
 */
#include "ui/model_bridge.h"

#include "model/app_model.h"

#include <QTimer>

#include <algorithm>

namespace panefit::ui {

ModelBridge::ModelBridge(AppModel& model, QObject* parent) : QObject(parent), m_model(model)
{
    m_subscription = model.observe([this](ModelField field) {
        if (std::find(m_pending.begin(), m_pending.end(), field) == m_pending.end())
            m_pending.push_back(field);
        if (!m_scheduled) {
            m_scheduled = true;
            QTimer::singleShot(0, this, &ModelBridge::deliver);
        }
    });
}

void ModelBridge::deliver()
{
    // Flag and list are reset before the first emit, so a notice raised by a slot starts a new
    // list and schedules its own delivery.
    m_scheduled = false;
    const std::vector<ModelField> fields = std::move(m_pending);
    m_pending.clear();
    for (ModelField field : fields)
        emit changed(field);
}

} // namespace panefit::ui
