// A GSettings backend for the tests' fake desktops, loaded by GIO as a module
// (GIO_EXTRA_MODULES, GSETTINGS_BACKEND=zimtest-log). It keeps the values in the process and
// appends every write to the log of the fake desktop tools (ZIMTEST_SETTINGS_LOG) as
// "gsettings|set|<schema path with dots>|<key>|<value as GVariant text>", so the tests read
// GSettings writes as they read the calls of the fake tools.

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Holds GSettings values in memory and logs each stored value to the file named by
// ZIMTEST_SETTINGS_LOG. GIO calls g_io_module_load, which registers this dynamic type at the
// settings-backend extension point under zimtest-log. Write and WriteTree both go through Store,
// which logs first, then updates the table; change notifications follow. Read answers only from
// the table, Reset drops a key without logging, and every key reports writable.
struct LogBackend {
    GSettingsBackend parent;
    GHashTable* values;
};
struct LogBackendClass {
    GSettingsBackendClass parent;
};

GType log_backend_get_type();
G_DEFINE_DYNAMIC_TYPE(LogBackend, log_backend, G_TYPE_SETTINGS_BACKEND)

// "/org/gnome/desktop/background/picture-uri" as schema "org.gnome.desktop.background" and key.
void Log(const gchar* path, GVariant* value) {
    const char* file = std::getenv("ZIMTEST_SETTINGS_LOG");
    if (file == nullptr || *file == '\0')
        return;
    // Drops the leading slash and splits at the last slash: the tail becomes the key, resize cuts
    // it off the schema, and the remaining slashes become dots.
    std::string schema(path + 1);
    const size_t slash = schema.rfind('/');
    const std::string key = schema.substr(slash + 1);
    schema.resize(slash);
    for (char& c : schema) {
        if (c == '/')
            c = '.';
    }
    gchar* text = g_variant_print(value, FALSE);
    // Opens in append mode for each write, so entries follow the fake tools' earlier lines; if the
    // file cannot be opened, this write goes unlogged.
    if (FILE* out = std::fopen(file, "a")) {
        std::fprintf(out, "gsettings|set|%s|%s|%s\n", schema.c_str(), key.c_str(), text);
        std::fclose(out);
    }
    g_free(text);
}

GVariant* Read(GSettingsBackend* backend, const gchar* key, const GVariantType*, gboolean defaultValue) {
    // Returning null for a default request lets GSettings use the schema default.
    if (defaultValue)
        return nullptr;
    auto* value = static_cast<GVariant*>(g_hash_table_lookup(((LogBackend*)backend)->values, key));
    return value ? g_variant_ref(value) : nullptr;
}

void Store(LogBackend* self, const gchar* key, GVariant* value) {
    Log(key, value);
    // ref_sink takes ownership of a floating value; the table's destroy functions free any
    // replaced key and value.
    g_hash_table_replace(self->values, g_strdup(key), g_variant_ref_sink(value));
}

gboolean Write(GSettingsBackend* backend, const gchar* key, GVariant* value, gpointer tag) {
    Store((LogBackend*)backend, key, value);
    g_settings_backend_changed(backend, key, tag);
    return TRUE;
}

gboolean WriteTree(GSettingsBackend* backend, GTree* tree, gpointer tag) {
    g_tree_foreach(
        tree,
        [](gpointer key, gpointer value, gpointer self) -> gboolean {
            // Null entries in the tree are neither stored nor logged, but changed_tree below still
            // announces them; FALSE keeps the traversal going.
            if (value)
                Store(static_cast<LogBackend*>(self), static_cast<const gchar*>(key),
                      static_cast<GVariant*>(value));
            return FALSE;
        },
        backend);
    g_settings_backend_changed_tree(backend, tree, tag);
    return TRUE;
}

void Reset(GSettingsBackend* backend, const gchar* key, gpointer tag) {
    g_hash_table_remove(((LogBackend*)backend)->values, key);
    g_settings_backend_changed(backend, key, tag);
}

gboolean Writable(GSettingsBackend*, const gchar*) {
    return TRUE;
}

void Finalize(GObject* object) {
    g_hash_table_unref(((LogBackend*)object)->values);
    G_OBJECT_CLASS(log_backend_parent_class)->finalize(object);
}

void log_backend_init(LogBackend* self) {
    self->values = g_hash_table_new_full(g_str_hash, g_str_equal, g_free,
                                         reinterpret_cast<GDestroyNotify>(g_variant_unref));
}

void log_backend_class_init(LogBackendClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = Finalize;
    GSettingsBackendClass* backend = G_SETTINGS_BACKEND_CLASS(klass);
    backend->read = Read;
    backend->write = Write;
    backend->write_tree = WriteTree;
    backend->reset = Reset;
    backend->get_writable = Writable;
}

void log_backend_class_finalize(LogBackendClass*) {}

}  // namespace

extern "C" {

G_MODULE_EXPORT void g_io_module_load(GIOModule* module) {
    g_type_module_use(G_TYPE_MODULE(module));
    log_backend_register_type(G_TYPE_MODULE(module));
    // The negative priority keeps this backend from being picked unless GSETTINGS_BACKEND names
    // it.
    g_io_extension_point_implement(G_SETTINGS_BACKEND_EXTENSION_POINT_NAME, log_backend_get_type(),
                                   "zimtest-log", -100);
}

G_MODULE_EXPORT void g_io_module_unload(GIOModule*) {}

G_MODULE_EXPORT char** g_io_module_query() {
    // Lets GIO see which extension point the module implements before loading it.
    char* names[] = {const_cast<char*>(G_SETTINGS_BACKEND_EXTENSION_POINT_NAME), nullptr};
    return g_strdupv(names);
}
}
