#pragma once

// Tells observers which fields of the model changed. An operation that changes several fields
// opens a batch first; its notices are held until the outermost batch closes, so an observer
// never sees the model half way through (an undo has changed the layouts and both undo titles
// before anyone hears of it). Each field is announced once per batch, in the order in which the
// fields first changed.

#include "model/model_field.h"
#include "platform/subscription.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace panefit {

class ChangeNotifier {
public:
    ChangeNotifier();
    ChangeNotifier(const ChangeNotifier&) = delete;
    ChangeNotifier& operator=(const ChangeNotifier&) = delete;

    // Calls `observer` for every change of any field, until the subscription is dropped.
    Subscription observe(std::function<void(ModelField)> observer);
    // Calls `observer` for every change of one field.
    Subscription observe(ModelField field, std::function<void()> observer);

    // Holds notices back while it lives; batches nest.
    class Batch {
    public:
        explicit Batch(ChangeNotifier& notifier);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        ChangeNotifier& m_notifier;
    };

    // Records that `field` has a new value; tells observers at once when no batch is open.
    void changed(ModelField field);

private:
    struct Entry {
        std::uint64_t id;
        std::optional<ModelField> field; // nothing: every field
        std::function<void(ModelField)> observer;
    };
    struct State {
        std::vector<Entry> entries;
        std::uint64_t nextID = 1;
    };

    Subscription add(Entry entry);
    void flush();

    std::shared_ptr<State> m_state;
    int m_depth = 0;
    std::vector<ModelField> m_pending;
};

} // namespace panefit
