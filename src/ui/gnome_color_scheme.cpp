/*
 * Looks up the desktop's colour preference in guarded steps (source, schema, key) and opens the
 * settings only when all three are there, so an empty result means "unknown" and not "light".
 */
#include "ui/gnome_color_scheme.h"

#include <gio/gio.h>

#include <cstring>

namespace panefit::ui {

std::optional<bool> gnomePrefersDark()
{
    // GLib keeps ownership of the default source, so it is not released here, unlike the schema,
    // value and settings.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return std::nullopt;
    // A schema that is not installed would abort the process inside g_settings_new.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
    if (!schema)
        return std::nullopt;
    // Reading a key that the schema lacks would abort as well.
    const bool hasKey = g_settings_schema_has_key(schema, "color-scheme");
    g_settings_schema_unref(schema);
    if (!hasKey)
        return std::nullopt;
    GSettings* settings = g_settings_new("org.gnome.desktop.interface");
    gchar* value = g_settings_get_string(settings, "color-scheme");
    const bool dark = value && std::strcmp(value, "prefer-dark") == 0;
    g_free(value);
    g_object_unref(settings);
    return dark;
}

} // namespace panefit::ui
