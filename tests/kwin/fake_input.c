/* Presses and releases keys in a KWin Wayland session through org_kde_kwin_fake_input.
 *
 *   fake_input +CODE -CODE ...
 *
 * +CODE presses, -CODE releases the Linux evdev key CODE (linux/input-event-codes.h), in order.
 * Returns once the compositor has handled every request (a round trip after the last), 0 when it
 * did. KWin offers the interface only to an executable that a desktop entry names with
 * X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input; without it the exit status is 3. */
#include "fake-input-client-protocol.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

static struct org_kde_kwin_fake_input* fake_input;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        char* end = NULL;
        long code = strtol(argv[i] + 1, &end, 10);
        if ((argv[i][0] != '+' && argv[i][0] != '-') || end == argv[i] + 1 || *end != '\0' || code < 0 || code > 767) {
            fprintf(stderr, "fake_input: not a key action: %s (+CODE presses, -CODE releases)\n", argv[i]);
            return 2;
        }
    }
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "fake_input: no Wayland display (WAYLAND_DISPLAY=%s)\n",
                getenv("WAYLAND_DISPLAY") ? getenv("WAYLAND_DISPLAY") : "");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!fake_input) {
        fprintf(stderr, "fake_input: the compositor offers no org_kde_kwin_fake_input (version 4) to this program\n");
        wl_display_disconnect(display);
        return 3;
    }
    org_kde_kwin_fake_input_authenticate(fake_input, "Panefit tests", "synthetic key presses");
    for (int i = 1; i < argc; ++i) {
        uint32_t code = (uint32_t)strtol(argv[i] + 1, NULL, 10);
        org_kde_kwin_fake_input_keyboard_key(fake_input, code, argv[i][0] == '+' ? 1 : 0);
    }
    int ok = wl_display_roundtrip(display) >= 0;
    org_kde_kwin_fake_input_destroy(fake_input);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return ok ? 0 : 1;
}
