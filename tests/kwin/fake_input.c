/* Presses and releases keys in a KWin Wayland session through org_kde_kwin_fake_input.
 *
 *   fake_input +CODE -CODE ...
 *   fake_input --stream          (lines of such actions on descriptor 3, until it closes)
 *
 * +CODE presses, -CODE releases the Linux evdev key CODE (linux/input-event-codes.h), in order.
 * Returns once the compositor has handled every request (a round trip after the last), 0 when it
 * did. With --stream each line's actions are sent as soon as the line is read, so a program that
 * times from the press pays for no process start. KWin offers the interface only to an executable that a desktop entry names with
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

/* Whether `action` is +CODE or -CODE with a key code in range; the code in `code`. */
static int parse_action(const char* action, uint32_t* code)
{
    char* end = NULL;
    long value = strtol(action + 1, &end, 10);
    if ((action[0] != '+' && action[0] != '-') || end == action + 1 || *end != '\0' || value < 0 || value > 767)
        return 0;
    *code = (uint32_t)value;
    return 1;
}

/* Sends the actions of each line on descriptor 3 at once; 0 at its end, 1 when the compositor went. */
static int stream(struct wl_display* display)
{
    FILE* in = fdopen(3, "r");
    if (!in) {
        fprintf(stderr, "fake_input: --stream needs descriptor 3\n");
        return 2;
    }
    char line[1024];
    while (fgets(line, sizeof line, in)) {
        for (char* token = strtok(line, " \t\n"); token; token = strtok(NULL, " \t\n")) {
            uint32_t code = 0;
            if (parse_action(token, &code))
                org_kde_kwin_fake_input_keyboard_key(fake_input, code, token[0] == '+' ? 1 : 0);
            else
                fprintf(stderr, "fake_input: not a key action: %s\n", token);
        }
        if (wl_display_flush(display) < 0 || wl_display_roundtrip(display) < 0)
            return 1;
    }
    fclose(in);
    return 0;
}

int main(int argc, char** argv)
{
    const int streaming = argc == 2 && strcmp(argv[1], "--stream") == 0;
    for (int i = 1; i < argc && !streaming; ++i) {
        uint32_t code = 0;
        if (!parse_action(argv[i], &code)) {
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
    int status = 0;
    if (streaming) {
        status = stream(display);
    } else {
        for (int i = 1; i < argc; ++i) {
            uint32_t code = 0;
            parse_action(argv[i], &code);
            org_kde_kwin_fake_input_keyboard_key(fake_input, code, argv[i][0] == '+' ? 1 : 0);
        }
        status = wl_display_roundtrip(display) >= 0 ? 0 : 1;
    }
    org_kde_kwin_fake_input_destroy(fake_input);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status;
}
