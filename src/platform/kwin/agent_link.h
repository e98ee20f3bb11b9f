#pragma once

// The session-bus side of the window agent (agent-protocol.md): our own bus connection, the
// object the agent polls and reports to, loading and reloading the agent script, and the queue of
// commands waiting for the agent. No thread: the owner pumps the connection when its descriptor is
// readable, and `waitFor` pumps it while it waits for one command's result (the start's hello and
// a read's sync, which the agent answers at once; nobody waits for a command that waits for a
// window).

#include "platform/time/clock.h"
#include "platform/time/scheduler.h"

#include <nlohmann/json.hpp>
#include <systemd/sd-bus.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace panefit::kwin {

class AgentLink {
public:
    struct Options {
        std::string busAddress;  // the session bus when empty
        std::string agentFolder; // $XDG_RUNTIME_DIR/panefit when empty
    };
    // Connects and exports the agent's object; nothing (with `error`) when the bus is not there.
    // The agent is not loaded yet: call `start`.
    static std::unique_ptr<AgentLink> connect(Scheduler& scheduler, Clock& clock, const Options& options,
                                              std::string* error = nullptr);
    ~AgentLink();
    AgentLink(const AgentLink&) = delete;
    AgentLink& operator=(const AgentLink&) = delete;

    // Each array of events the agent sends, as text; called while pumping (also inside `waitFor`).
    std::function<void(const std::string&)> onEvents;
    // Lines for the diagnostics log.
    std::function<void(const std::string&)> onDiagnostic;

    // Writes, loads and runs the agent, and waits (bounded) until it has answered a hello.
    bool start(Duration limit, std::string* error = nullptr);
    // Whether the agent is loaded and polling.
    bool alive() const;

    // Queues a command (the sequence number is filled in) and returns its sequence number.
    std::uint64_t send(nlohmann::json command);
    // Pumps the bus until the command's result arrives or `limit` passes. A command unanswered
    // in time makes the link check that the agent is still loaded, reload it if not and wait once
    // more. True when the result arrived (its events have gone through onEvents).
    bool waitFor(std::uint64_t seq, Duration limit);
    // Marks a result as seen; called by whoever reads results from the events.
    void resultArrived(std::uint64_t seq);
    // For a command whose result did not come in time: asks the compositor (one call) whether it
    // still has the agent, and loads the agent again when it does not; the new agent gets every
    // command not yet carried out. True when it was loaded again.
    bool reloadIfDropped();

    int fileDescriptor() const;
    // Handles everything that has arrived on the bus; never blocks.
    void process();
    // Has `process` run on the next turn: a synchronous call of someone else on this connection
    // may have queued incoming messages, which the descriptor no longer signals.
    void scheduleProcess();

    sd_bus* bus() const { return m_bus; }
    // The agent script's name in the compositor.
    const std::string& scriptName() const { return m_scriptName; }

private:
    AgentLink(Scheduler& scheduler, Clock& clock, Options options);

    static int onPoll(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onEventsCall(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onOwnerChanged(sd_bus_message* m, void* self, sd_bus_error* error);

    bool loadAgent(std::string* error);
    void unloadAgent();
    // Unloads the agents that earlier runs left loaded (a run that was killed unloads nothing):
    // every script file of ours in the agent folder whose process is not a live Panefit of this
    // user.
    void unloadLeftovers();
    // Whether a call comes from the compositor (the agent runs there); asks the bus again once
    // when it seems not to, in case the compositor's name changed hands unnoticed.
    bool fromCompositor(sd_bus_message* call);
    void refreshCompositorOwner();
    // Answers a call that does not come from the compositor with an error, and says so once per
    // caller.
    int refuse(sd_bus_message* call, const char* method);
    bool scriptLoaded();
    void answerPoll();
    // Whether the agent's poll has outlived the bus's call timeout (or none came for as long).
    bool pollLost() const;
    void heartbeat();
    void watchdog();
    bool pumpOnce(Duration maxWait);

    Scheduler& m_scheduler;
    Clock& m_clock;
    Options m_options;
    sd_bus* m_bus = nullptr;
    sd_bus_slot* m_objectSlot = nullptr;
    sd_bus_slot* m_ownerSlot = nullptr;
    std::string m_scriptName;
    std::string m_scriptPath;
    std::string m_compositorOwner;       // the unique bus name that owns org.kde.KWin
    std::set<std::string> m_refusedCallers; // told in the diagnostics already

    std::uint64_t m_nextSeq = 1;
    std::deque<nlohmann::json> m_unacknowledged; // sent or waiting, oldest first
    sd_bus_message* m_heldPoll = nullptr;        // the agent's poll we have not answered yet
    MonotonicTime m_heldSince{};
    MonotonicTime m_lastHeard{};
    std::set<std::uint64_t> m_results;           // sequence numbers whose results arrived
    bool m_loaded = false;
    bool m_processScheduled = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    ScheduledCall m_heartbeat;
    ScheduledCall m_watchdog;
};

// Whether `pid` is a run of ours that still goes on: a process of this user named `ourName`, our
// own program's name (a pid of a killed run may since have been given to another program), that
// has not ended. A run that was killed and that its parent has not collected yet (a zombie) has
// ended: nothing is left of it to serve its agent.
bool liveRunOfOurs(pid_t pid, const std::string& ourName);

} // namespace panefit::kwin
