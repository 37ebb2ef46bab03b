/*
 * Answers chosen host names from a process-wide map by replacing GLib's default resolver with a
 * subclass of its own run-time type. overrideNameLookups checks the entries, installs the subclass
 * and then fills the map under its mutex. Synchronous and asynchronous lookups both ask the map
 * first and go on to the parent class's code when the name is not in it. Asynchronous answers made
 * here carry a tag, by which the finish functions tell them from the parent's results.
 */
#include "host/NameOverrides.h"

#include <gio/gio.h>

#include <map>
#include <mutex>

namespace host {

namespace {

// The names and their addresses, lower case names.
std::mutex overridesMutex;
// Read and written only with overridesMutex held, as lookups may run on other threads.
std::map<std::string, std::string> overrides;

// The resolver that answers them is a subclass, made at run time, of the
// class of GLib's default resolver: names of the list are answered here,
// every other lookup by the default resolver's own code.
GResolverClass* baseClass = nullptr;
// Only its address matters, as a value no other source tag can have.
const char kTag = 0;  // marks the tasks of answers given here

// Lowers ASCII letters only, whatever the locale, so that stored and requested names compare
// alike.
std::string lower(std::string text)
{
    for (char& c : text)
        c = g_ascii_tolower(c);
    return text;
}

// The addresses of an overridden name of the families the flags ask for, in
// a list of GInetAddress; false when the name is not overridden.
bool answer(const gchar* name, GResolverNameLookupFlags flags, GList** addresses, GError** error)
{
    std::string address;
    {
        // The address is copied out so that the lock is not held during the GLib calls below.
        std::lock_guard<std::mutex> lock(overridesMutex);
        const auto found = overrides.find(lower(name));
        if (found == overrides.end())
            return false;
        address = found->second;
    }
    // Not null: overrideNameLookups stores only strings that parsed as IP addresses.
    GInetAddress* inet = g_inet_address_new_from_string(address.c_str());
    const GSocketFamily family = g_inet_address_get_family(inet);
    // An overridden name never falls through to the real resolver: "::1" asked for with IPV4_ONLY
    // gives an error and a null list, and still returns true, meaning that the lookup is settled.
    if ((flags & G_RESOLVER_NAME_LOOKUP_FLAGS_IPV4_ONLY && family != G_SOCKET_FAMILY_IPV4) ||
        (flags & G_RESOLVER_NAME_LOOKUP_FLAGS_IPV6_ONLY && family != G_SOCKET_FAMILY_IPV6)) {
        g_object_unref(inet);
        *addresses = nullptr;
        g_set_error(error, G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, "%s has no address of that family", name);
        return true;
    }
    *addresses = g_list_append(nullptr, inet);
    return true;
}

GList* lookupWithFlags(GResolver* resolver, const gchar* name, GResolverNameLookupFlags flags,
                       GCancellable* cancellable, GError** error)
{
    GList* addresses = nullptr;
    if (answer(name, flags, &addresses, error))
        return addresses;
    // A parent class may leave the slot with flags empty; the plain lookup then serves, without
    // the flags.
    if (baseClass->lookup_by_name_with_flags == nullptr)
        return baseClass->lookup_by_name(resolver, name, cancellable, error);
    return baseClass->lookup_by_name_with_flags(resolver, name, flags, cancellable, error);
}

GList* lookup(GResolver* resolver, const gchar* name, GCancellable* cancellable, GError** error)
{
    return lookupWithFlags(resolver, name, G_RESOLVER_NAME_LOOKUP_FLAGS_DEFAULT, cancellable, error);
}

void lookupWithFlagsAsync(GResolver* resolver, const gchar* name, GResolverNameLookupFlags flags,
                          GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data)
{
    GList* addresses = nullptr;
    GError* error = nullptr;
    if (!answer(name, flags, &addresses, &error)) {
        if (baseClass->lookup_by_name_with_flags_async == nullptr)
            baseClass->lookup_by_name_async(resolver, name, cancellable, callback, data);
        else
            baseClass->lookup_by_name_with_flags_async(resolver, name, flags, cancellable, callback, data);
        return;
    }
    // The callback runs later from the caller's main context, not inside this call. The task frees
    // the address list itself if nobody collects it.
    GTask* task = g_task_new(resolver, cancellable, callback, data);
    g_task_set_source_tag(task, const_cast<char*>(&kTag));
    if (error != nullptr)
        g_task_return_error(task, error);
    else
        g_task_return_pointer(task, addresses, reinterpret_cast<GDestroyNotify>(g_resolver_free_addresses));
    g_object_unref(task);
}

void lookupAsync(GResolver* resolver, const gchar* name, GCancellable* cancellable, GAsyncReadyCallback callback,
                 gpointer data)
{
    lookupWithFlagsAsync(resolver, name, G_RESOLVER_NAME_LOOKUP_FLAGS_DEFAULT, cancellable, callback, data);
}

GList* lookupFinish(GResolver* resolver, GAsyncResult* result, GError** error)
{
    // Being a GTask is not enough, since the parent's own results may be tasks too; the tag
    // decides who unpacks the result.
    if (G_IS_TASK(result) && g_task_get_source_tag(G_TASK(result)) == &kTag)
        return static_cast<GList*>(g_task_propagate_pointer(G_TASK(result), error));
    return baseClass->lookup_by_name_finish(resolver, result, error);
}

GList* lookupWithFlagsFinish(GResolver* resolver, GAsyncResult* result, GError** error)
{
    if (G_IS_TASK(result) && g_task_get_source_tag(G_TASK(result)) == &kTag)
        return static_cast<GList*>(g_task_propagate_pointer(G_TASK(result), error));
    // Mirrors the choice made at the start: without the slots for flags, the parent's plain lookup
    // was begun and must be finished by its plain counterpart.
    if (baseClass->lookup_by_name_with_flags_finish == nullptr)
        return baseClass->lookup_by_name_finish(resolver, result, error);
    return baseClass->lookup_by_name_with_flags_finish(resolver, result, error);
}

// Runs when the first instance is made, so baseClass is set before any lookup arrives. GObject has
// already copied the parent's class structure, so the slots not replaced here keep the parent's
// functions.
void initClass(gpointer klass, gpointer)
{
    baseClass = static_cast<GResolverClass*>(g_type_class_peek_parent(klass));
    auto* resolver = static_cast<GResolverClass*>(klass);
    resolver->lookup_by_name = lookup;
    resolver->lookup_by_name_async = lookupAsync;
    resolver->lookup_by_name_finish = lookupFinish;
    resolver->lookup_by_name_with_flags = lookupWithFlags;
    resolver->lookup_by_name_with_flags_async = lookupWithFlagsAsync;
    resolver->lookup_by_name_with_flags_finish = lookupWithFlagsFinish;
}

// Puts the overriding resolver in place of the default one, once.
void installResolver()
{
    static std::once_flag once;
    // A type name can be registered only once in a process, hence the call_once.
    std::call_once(once, [] {
        GResolver* standard = g_resolver_get_default();
        const GType base = G_OBJECT_TYPE(standard);
        GTypeQuery query;
        // The sizes come from the run-time type because its structures are not public; the
        // subclass adds no fields, so the parent's sizes fit exactly.
        g_type_query(base, &query);
        GTypeInfo info{};
        info.class_size = static_cast<guint16>(query.class_size);
        info.class_init = initClass;
        info.instance_size = static_cast<guint16>(query.instance_size);
        const GType type = g_type_register_static(base, "GxNameOverrides", &info, GTypeFlags(0));
        auto* resolver = static_cast<GResolver*>(g_object_new(type, nullptr));
        g_resolver_set_default(resolver);
        // g_resolver_set_default holds its own reference, so the one from g_object_new is dropped.
        g_object_unref(resolver);
        g_object_unref(standard);
    });
}

}  // namespace

bool overrideNameLookups(const std::vector<std::string>& entries)
{
    // Everything is parsed into a local map first, so a malformed entry leaves the shared one
    // untouched. The first colon splits: "example.org:::1" has it at index 11, which leaves "::1"
    // as the address. Of repeated names the last wins.
    std::map<std::string, std::string> parsed;
    for (const std::string& entry : entries) {
        const size_t colon = entry.find(':');
        if (colon == 0 || colon == std::string::npos || !g_hostname_is_ip_address(entry.c_str() + colon + 1))
            return false;
        parsed[lower(entry.substr(0, colon))] = entry.substr(colon + 1);
    }
    if (parsed.empty())
        return true;
    installResolver();
    std::lock_guard<std::mutex> lock(overridesMutex);
    // Merged into the names of earlier calls; a name given again takes the new address.
    for (auto& entry : parsed)
        overrides[entry.first] = entry.second;
    return true;
}

}  // namespace host
