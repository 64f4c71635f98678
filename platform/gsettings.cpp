/*
 * Writes string keys of a GSettings schema from this process, bounded by a time limit.
 * WriteGSettings runs Write on a worker thread and waits on a condition variable until the worker
 * finishes or the limit passes. If time runs out, the thread is detached and left to finish alone.
 * Write stages every writable key in one delayed change, applies and syncs it, then reads checkKey
 * back. The two threads share one heap block that each holds a reference to.
 */
#include "platform/gsettings.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace zim {

namespace {

template <class T>
struct GObjectUnref {
    // Used through unique_ptr, which never calls its deleter on a null pointer.
    void operator()(T* object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

struct GFreeString {
    void operator()(gchar* s) const { g_free(s); }
};

SettingsOutcome Write(const std::string& schemaId,
                      const std::vector<std::pair<std::string, std::string>>& keys,
                      const std::string& checkKey) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr)
        return SettingsOutcome::Failed;
    std::unique_ptr<GSettingsSchema, decltype(&g_settings_schema_unref)> schema(
        g_settings_schema_source_lookup(source, schemaId.c_str(), TRUE), &g_settings_schema_unref);
    // Without checkKey in the schema there is nothing to compare after the sync.
    if (!schema || !g_settings_schema_has_key(schema.get(), checkKey.c_str()))
        return SettingsOutcome::Failed;
    // Without a settings service GIO keeps the values in memory and answers as if all was well.
    GObjectPtr<GSettingsBackend> backend(g_settings_backend_get_default());
    if (!backend || std::strcmp(G_OBJECT_TYPE_NAME(backend.get()), "GMemorySettingsBackend") == 0)
        return SettingsOutcome::Failed;
    GObjectPtr<GSettings> settings(g_settings_new_full(schema.get(), backend.get(), nullptr));
    // From here on, each set is held locally and sent together by g_settings_apply.
    g_settings_delay(settings.get());
    std::string expected;
    for (const auto& [key, value] : keys) {
        if (!g_settings_schema_has_key(schema.get(), key.c_str()) ||
            !g_settings_is_writable(settings.get(), key.c_str()))
            continue;
        // This return comes before apply, so none of the staged values are sent.
        if (!g_settings_set_string(settings.get(), key.c_str(), value.c_str()))
            return SettingsOutcome::Failed;
        if (key == checkKey)
            expected = value;
    }
    g_settings_apply(settings.get());
    // Waits until the service has answered; a refused change is then undone in this process,
    // so the key read next shows what the service holds.
    g_settings_sync();
    std::unique_ptr<gchar, GFreeString> read(g_settings_get_string(settings.get(), checkKey.c_str()));
    return read && expected == read.get() ? SettingsOutcome::Written : SettingsOutcome::Failed;
}

}  // namespace

SettingsOutcome WriteGSettings(const std::string& schema,
                               const std::vector<std::pair<std::string, std::string>>& keys,
                               const std::string& checkKey, std::chrono::milliseconds limit) {
    // The thread may outlive this call when the service hangs, so it owns what it shares.
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        SettingsOutcome outcome = SettingsOutcome::Failed;
    };
    auto shared = std::make_shared<Shared>();
    // The strings and keys are captured by value so that a detached worker never reads the
    // caller's arguments.
    std::thread worker([shared, schema, keys, checkKey] {
        SettingsOutcome outcome = SettingsOutcome::Failed;
        try {
            outcome = Write(schema, keys, checkKey);
        } catch (...) {
        }
        // finished is set under the mutex so the waiter cannot test it between the write and the
        // notify.
        const std::lock_guard lock(shared->mutex);
        shared->outcome = outcome;
        shared->finished = true;
        shared->done.notify_all();
    });
    std::unique_lock lock(shared->mutex);
    // The predicate covers spurious wakeups and a worker that finished before the wait began.
    const bool finished = shared->done.wait_for(lock, limit, [&shared] { return shared->finished; });
    lock.unlock();
    if (!finished) {
        // A std::thread destroyed while still joinable ends the program, so an unfinished worker
        // is detached.
        worker.detach();
        return SettingsOutcome::TimedOut;
    }
    worker.join();
    // join orders the worker's writes before this read, so no lock is needed.
    return shared->outcome;
}

}  // namespace zim
