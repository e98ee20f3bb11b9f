// Panefit's window agent, run inside KWin (5.27 and 6). It reports the compositor's windows and
// screens to Panefit and carries out Panefit's commands; the protocol is agent-protocol.md.
// Panefit fills in its bus name below when it writes this file out.

var SERVICE = "__PANEFIT_SERVICE__";
var PATH = "/agent";
var INTERFACE = "org.panefit.Agent1";
// A poll unanswered for this long is taken as lost (the bus gives up on calls after 25 s).
var POLL_LOST_MS = 30000;

var v6 = typeof workspace.windowList === "function";
var lastDone = 0;          // the last command carried out
var pollGeneration = 0;    // answers to older polls are ignored
var pollStarted = 0;       // when the poll in flight was sent
var queue = [];            // events not sent yet
var dirty = {};            // windows whose state is to be sent, by id
var flushTimer = new QTimer();
flushTimer.singleShot = true;
flushTimer.interval = 0;
var watched = {};          // windows whose signals are connected, by id
var following = {};        // each window's move that waits for the window's answer, by id

function allWindows() { return v6 ? workspace.windowList() : workspace.clientList(); }
function activeWindow() { return v6 ? workspace.activeWindow : workspace.activeClient; }
function idOf(w) { return String(w.internalId); }

function findWindow(id) {
    var list = allWindows();
    for (var i = 0; i < list.length; ++i)
        if (idOf(list[i]) === id)
            return list[i];
    return null;
}

function rect(g) { return { x: g.x, y: g.y, width: g.width, height: g.height }; }
function size(s) { return s ? { width: s.width, height: s.height } : { width: 0, height: 0 }; }
function sameRect(a, b) { return a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height; }

function desktopNumber(d) {
    if (typeof d === "number")
        return d;
    var all = workspace.desktops || [];
    for (var i = 0; i < all.length; ++i)
        if (all[i] === d || (all[i].id !== undefined && d && all[i].id === d.id))
            return i + 1;
    return 1;
}

function windowDesktop(w) {
    if (w.onAllDesktops)
        return -1;
    if (typeof w.desktop === "number")
        return w.desktop;
    if (w.desktops && w.desktops.length > 0)
        return desktopNumber(w.desktops[0]);
    return -1;
}

function windowType(w) {
    if (w.desktopWindow) return "desktop";
    if (w.dock) return "dock";
    if (w.dialog) return "dialog";
    if (w.utility) return "utility";
    if (w.toolbar) return "toolbar";
    if (w.menu || w.dropdownMenu || w.popupMenu) return "menu";
    if (w.splash) return "splash";
    if (w.notification || w.criticalNotification || w.onScreenDisplay) return "notification";
    if (w.normalWindow) return "normal";
    return "other";
}

function describe(w) {
    return {
        id: idOf(w),
        pid: w.pid > 0 ? w.pid : 0,
        resourceClass: String(w.resourceClass || ""),
        resourceName: String(w.resourceName || ""),
        desktopFileName: String(w.desktopFileName || ""),
        caption: String(w.caption || ""),
        frame: rect(w.frameGeometry),
        minSize: size(w.minSize),
        maxSize: size(w.maxSize),
        // The bounds above are the client's; with its size the decoration around it is known.
        clientSize: w.clientGeometry ? size(w.clientGeometry) : undefined,
        // An X11 client's size steps (a terminal's character cells); Wayland has none to give.
        sizeSteps: typeof w.windowId === "number" && w.windowId > 0 && w.basicUnit ? size(w.basicUnit) : undefined,
        stacking: w.stackingOrder | 0,
        desktop: windowDesktop(w),
        type: windowType(w),
        transient: !!w.transient,
        minimized: !!w.minimized,
        fullScreen: !!w.fullScreen,
        skipTaskbar: !!w.skipTaskbar,
        keepAbove: !!w.keepAbove,
        keepBelow: !!w.keepBelow,
        managed: w.managed !== false && !w.popupWindow,
        x11: typeof w.windowId === "number" && w.windowId > 0
    };
}

function screens() {
    var out = [];
    var desktop = v6 ? workspace.currentDesktop : workspace.currentDesktop;
    if (v6) {
        var outputs = workspace.screens;
        for (var i = 0; i < outputs.length; ++i)
            out.push({ index: i, name: String(outputs[i].name || ""),
                       frame: rect(workspace.clientArea(KWin.ScreenArea, outputs[i], desktop)),
                       workArea: rect(workspace.clientArea(KWin.MaximizeArea, outputs[i], desktop)) });
    } else {
        for (var s = 0; s < workspace.numScreens; ++s)
            out.push({ index: s, name: "",
                       frame: rect(workspace.clientArea(KWin.ScreenArea, s, desktop)),
                       workArea: rect(workspace.clientArea(KWin.MaximizeArea, s, desktop)) });
    }
    return out;
}

function snapshot() {
    var list = allWindows();
    var windows = [];
    for (var i = 0; i < list.length; ++i) {
        watch(list[i]);
        windows.push(describe(list[i]));
    }
    var a = activeWindow();
    dirty = {};
    return { event: "snapshot", windows: windows, screens: screens(), active: a ? idOf(a) : null,
             desktop: desktopNumber(workspace.currentDesktop) };
}

// --- sending events ---

function post(event) {
    queue.push(event);
    flushTimer.start();
}

function flush() {
    for (var id in dirty) {
        var w = dirty[id];
        queue.push({ event: "window", window: describe(w) });
    }
    dirty = {};
    if (queue.length === 0)
        return;
    var text = JSON.stringify(queue);
    queue = [];
    callDBus(SERVICE, PATH, INTERFACE, "Events", text);
}
flushTimer.timeout.connect(flush);

function changed(w) {
    dirty[idOf(w)] = w;
    flushTimer.start();
}

function watch(w) {
    var id = idOf(w);
    if (watched[id])
        return;
    watched[id] = true;
    var names = ["frameGeometryChanged", "minimizedChanged", "fullScreenChanged", "captionChanged",
                 "desktopChanged", "desktopsChanged", "stackingOrderChanged", "skipTaskbarChanged",
                 "keepAboveChanged", "keepBelowChanged", "desktopFileNameChanged", "windowClassChanged"];
    for (var i = 0; i < names.length; ++i) {
        var signal = w[names[i]];
        if (signal && typeof signal.connect === "function")
            signal.connect(function () { changed(w); });
    }
}

function added(w) {
    watch(w);
    changed(w);
}

function removed(w) {
    var id = idOf(w);
    delete dirty[id];
    delete watched[id];
    post({ event: "removed", id: id });
}

function activated(w) {
    post({ event: "active", id: w ? idOf(w) : null });
}

function screensChanged() {
    post(snapshot());
}

// --- commands ---

function done(seq) { post({ event: "done", seq: seq }); }
function failed(seq, error) { post({ event: "failed", seq: seq, error: error }); }

function setFrame(command) {
    var w = findWindow(command.id);
    if (!w)
        return failed(command.seq, "no such window");
    var f = command.frame;
    if (!f || !isFinite(f.x) || !isFinite(f.y) || !(f.width > 0) || !(f.height > 0))
        return failed(command.seq, "no frame");
    var want = { x: f.x, y: f.y, width: f.width, height: f.height };
    var settle = command.settleMs > 0 ? command.settleMs : 15;
    // An X11 client with size steps (a terminal's cells) would round a new size down itself, some
    // time after KWin's change; asking for a size it takes as it is spares that second change.
    // Its current size is whole steps, so whole steps from it are sizes it takes.
    var unit = w.basicUnit;
    if (typeof w.windowId === "number" && w.windowId > 0 && unit) {
        var now = rect(w.frameGeometry);
        if (unit.width > 1)
            want.width = now.width + Math.floor((want.width - now.width) / unit.width) * unit.width;
        if (unit.height > 1)
            want.height = now.height + Math.floor((want.height - now.height) / unit.height) * unit.height;
    }
    var wayland = !(typeof w.windowId === "number" && w.windowId > 0);
    // Panefit sends a window's next move without waiting for the answer to the one before: that
    // one is overtaken, and reported as the window is now. A Wayland client may still answer it
    // (KWin still has its size asked of the client): this move is then not done without a
    // change of its own.
    var earlier = following[command.id];
    var overtaken = earlier ? earlier.overtaken.concat([earlier.asked]) : [];
    if (earlier)
        earlier.finish();
    if ((!earlier || !wayland) && sameRect(rect(w.frameGeometry), want)) {
        post({ event: "frame", seq: command.seq, id: command.id, frame: want });
        return;
    }
    // The window answers later (a Wayland client acknowledges, an X11 client may round to its size
    // steps after a first change): report once its frame has been still for `settle`.
    var timer = new QTimer();
    timer.singleShot = true;
    var finished = false;
    // A Wayland client answers a new size once, with the size it takes: that change ends the
    // wait. An Xwayland client (and a move that keeps the size) may change again: those settle.
    // KWin may move a Wayland window before its client has answered the new size: until the
    // size changes, such a move is not the answer.
    var before = rect(w.frameGeometry);
    var sizeAsked = want.width !== before.width || want.height !== before.height;
    // A window that never changes (it refused, or keeps its size) is reported after this.
    timer.interval = settle * (wayland && sizeAsked ? 20 : 10);
    // However it goes on changing, it is reported by Panefit's limit.
    var deadline = null;
    if (command.limitMs > 0) {
        deadline = new QTimer();
        deadline.singleShot = true;
        deadline.interval = command.limitMs;
    }
    var onChange = function () {
        var now = rect(w.frameGeometry);
        if (wayland) {
            var answered = now.width !== before.width || now.height !== before.height;
            // A client answers the sizes asked of it in order, and may skip to the newest: a size
            // nearer one an overtaken move asked for is the late answer to that move.
            if (answered && overtaken.some(function (asked) { return nearer(now, asked, want); })) {
                before = now;
                return;
            }
            if (answered || (!sizeAsked && sameRect(now, want))) {
                finish();
                return;
            }
            if (sizeAsked)
                return;
        }
        timer.interval = settle;
        timer.start();
    };
    var finish = function () {
        if (finished)
            return;
        finished = true;
        if (following[command.id] && following[command.id].finish === finish)
            delete following[command.id];
        timer.stop();
        if (deadline)
            deadline.stop();
        try { w.frameGeometryChanged.disconnect(onChange); } catch (e) {}
        reportFrame(command);
    };
    timer.timeout.connect(finish);
    if (deadline) {
        deadline.timeout.connect(finish);
        deadline.start();
    }
    w.frameGeometryChanged.connect(onChange);
    following[command.id] = { asked: want, overtaken: overtaken, finish: finish };
    timer.start();
    w.frameGeometry = want;
}

// Whether `now`'s size is nearer `a`'s than `b`'s.
function nearer(now, a, b) {
    var toA = Math.abs(now.width - a.width) + Math.abs(now.height - a.height);
    var toB = Math.abs(now.width - b.width) + Math.abs(now.height - b.height);
    return toA < toB;
}

// The `frame` result of a command about one window: its frame now.
function reportFrame(command) {
    var w = findWindow(command.id);
    if (w)
        post({ event: "frame", seq: command.seq, id: command.id, frame: rect(w.frameGeometry) });
    else
        failed(command.seq, "the window went");
}

function activate(command) {
    var w = findWindow(command.id);
    if (!w)
        return failed(command.seq, "no such window");
    if (w.minimized)
        w.minimized = false;
    if (v6)
        workspace.activeWindow = w;
    else
        workspace.activeClient = w;
    done(command.seq);
}

function raise(command) {
    var w = findWindow(command.id);
    if (!w)
        return failed(command.seq, "no such window");
    if (typeof workspace.raiseWindow === "function")
        workspace.raiseWindow(w);
    else if (v6)
        workspace.activeWindow = w;
    else
        workspace.activeClient = w;
    done(command.seq);
}

function close(command) {
    var w = findWindow(command.id);
    if (!w)
        return failed(command.seq, "no such window");
    w.closeWindow();
    done(command.seq);
}

function carryOut(command) {
    if (!command || typeof command.seq !== "number" || command.seq <= lastDone)
        return;
    lastDone = command.seq;
    try {
        if (command.op === "hello") {
            post(snapshot());
            done(command.seq);
        } else if (command.op === "sync") {
            // Every change so far goes out with the answer (flush sends the changed windows).
            done(command.seq);
        } else if (command.op === "setFrame") {
            setFrame(command);
        } else if (command.op === "activate") {
            activate(command);
        } else if (command.op === "raise") {
            raise(command);
        } else if (command.op === "close") {
            close(command);
        } else {
            failed(command.seq, "unknown command " + command.op);
        }
    } catch (e) {
        failed(command.seq, String(e));
    }
}

// --- the long poll ---

function poll() {
    var generation = ++pollGeneration;
    pollStarted = Date.now();
    callDBus(SERVICE, PATH, INTERFACE, "Poll", String(lastDone), function (text) {
        if (generation !== pollGeneration)
            return;
        var commands = [];
        try { commands = JSON.parse(text); } catch (e) { commands = []; }
        if (Array.isArray(commands))
            for (var i = 0; i < commands.length; ++i)
                carryOut(commands[i]);
        flush();
        poll();
    });
}

var watchdog = new QTimer();
watchdog.interval = 5000;
watchdog.timeout.connect(function () {
    if (Date.now() - pollStarted > POLL_LOST_MS)
        poll();
});
watchdog.start();

if (v6) {
    workspace.windowAdded.connect(added);
    workspace.windowRemoved.connect(removed);
    workspace.windowActivated.connect(activated);
    workspace.screensChanged.connect(screensChanged);
} else {
    workspace.clientAdded.connect(added);
    workspace.clientRemoved.connect(removed);
    workspace.clientActivated.connect(activated);
    workspace.numberScreensChanged.connect(screensChanged);
    workspace.screenResized.connect(screensChanged);
}
workspace.currentDesktopChanged.connect(screensChanged);
if (workspace.virtualScreenGeometryChanged)
    workspace.virtualScreenGeometryChanged.connect(screensChanged);

post(snapshot());
poll();
